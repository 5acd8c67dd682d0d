#pragma once
#include <QByteArray>
#include <QString>
#include <optional>

#include "app/Problem.h"

// The three files that last from one run to the next, in AppPath. Each
// gives the problem, naming the file, when its file is missing, unreadable,
// ends early or holds an item that does not fit its variable, or cannot be
// written; the globals are changed only when the whole file was good.
namespace modFunc {

MaybeProblem LoadSettings();
MaybeProblem SaveSettings();
MaybeProblem LoadCatalogue();
MaybeProblem LoadAuto();
MaybeProblem SaveAuto();

// quorven.cfg, then the catalogue records it counts, then (withAuto)
// auto.cfg; the first problem ends it.
MaybeProblem LoadSettingsFiles(bool withAuto);

// The same readers on content already in memory; path only names the file
// in messages.
MaybeProblem LoadSettingsFrom(const QByteArray& content, const QString& path);
MaybeProblem LoadCatalogueFrom(const QByteArray& content, const QString& path);
MaybeProblem LoadAutoFrom(const QByteArray& content, const QString& path);

}  // namespace modFunc
