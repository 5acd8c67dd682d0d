#pragma once
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <optional>

#include "app/Problem.h"

namespace modFunc {

// The files last loaded or saved, most recent first, and the folder the
// file dialogs last returned a file from. They last from one run to the next
// in "recent.cfg" in AppPath, a file of their own: quorven.cfg keeps its
// five items and nothing else.
class RecentFiles {
public:
  static constexpr int MaxFiles = 5;

  // Puts the file first; an earlier entry of the same file goes, and the
  // oldest beyond five. A path the item form cannot hold (a double quote or
  // a line break in it) is not remembered.
  void Add(const QString& path);
  void Remove(const QString& path);
  const QStringList& Files() const { return files; }

  // The folder of this file, for the next file dialog.
  void SetFolderOf(const QString& path);
  const QString& Folder() const { return folder; }

  // The function window's "Skip blank blocks", kept with the list.
  void SetSkipBlankBlocks(bool skip) { skipBlankBlocks = skip; }
  bool SkipBlankBlocks() const { return skipBlankBlocks; }

  // The item form of the settings files: the folder, the number of files,
  // then the files, each text item the UTF-8 bytes of the path; then 1 when
  // blank blocks are skipped. Without that last item the content is what
  // it was before the choice existed, and a reader that stops after the
  // files reads either.
  QByteArray Content() const;
  // What reads well of such content; the rest is left out, since the list
  // only saves the user some clicks.
  static RecentFiles FromContent(const QByteArray& content);

private:
  QStringList files;
  QString folder;
  bool skipBlankBlocks = false;
};

// The list in AppPath's "recent.cfg"; empty when there is none yet or it
// cannot be read.
RecentFiles LoadRecentFiles();
// Replaces "recent.cfg" in one step, or says why it cannot. Before AppPath
// is set there is no program folder, and nothing is written.
MaybeProblem SaveRecentFiles(const RecentFiles& recent);

}  // namespace modFunc
