#pragma once
#include <QByteArray>
#include <QString>

// The three files that last from one run to the next, in AppPath. Each
// throws FileError when its file is missing, unreadable, ends early or holds
// an item that does not fit its variable; the globals are changed only when
// the whole file was good.
namespace modFunc {

void LoadSettings();
void SaveSettings();
void LoadCatalogue();
void LoadAuto();
void SaveAuto();

// The same readers on content already in memory; path only names the file
// in messages.
void LoadSettingsFrom(const QByteArray& content, const QString& path);
void LoadCatalogueFrom(const QByteArray& content, const QString& path);
void LoadAutoFrom(const QByteArray& content, const QString& path);

}  // namespace modFunc
