#include "app/RecentFiles.h"

#include <QDir>
#include <QFileInfo>

#include "app/OutputFile.h"
#include "app/TextItems.h"
#include "app/modFunc.h"

namespace modFunc {

namespace {

const char* const RecentFileName = "recent.cfg";

QString Normalised(const QString& path) { return QDir::cleanPath(QFileInfo(path).absoluteFilePath()); }

bool SameFile(const QString& a, const QString& b) {
#ifdef Q_OS_WIN
  return Normalised(a).compare(Normalised(b), Qt::CaseInsensitive) == 0;
#else
  return Normalised(a) == Normalised(b);
#endif
}

bool Storable(const QString& text) {
  return !text.contains('"') && !text.contains('\r') && !text.contains('\n');
}

// The item form holds Latin-1 texts; a path's UTF-8 bytes pass through it unchanged.
QString AsItem(const QString& path) { return QString::fromLatin1(path.toUtf8()); }
QString FromItem(const QString& item) { return QString::fromUtf8(item.toLatin1()); }

}  // namespace

void RecentFiles::Add(const QString& path) {
  if (path.isEmpty() || !Storable(path)) return;
  Remove(path);
  files.prepend(Normalised(path));
  while (files.size() > MaxFiles) files.removeLast();
}

void RecentFiles::Remove(const QString& path) {
  files.removeIf([&](const QString& file) { return SameFile(file, path); });
}

void RecentFiles::SetFolderOf(const QString& path) {
  const QString dir = QFileInfo(Normalised(path)).absolutePath();
  if (Storable(dir)) folder = dir;
}

QByteArray RecentFiles::Content() const {
  TextItemWriter items;
  items.Text(AsItem(folder));
  items.Number(int32_t(files.size()));
  for (const QString& file : files) items.Text(AsItem(file));
  if (skipBlankBlocks) items.Number(1);
  return items.Content();
}

RecentFiles RecentFiles::FromContent(const QByteArray& content) {
  RecentFiles recent;
  // What reads well up to the first item that does not is kept: an item
  // after that reads as empty, and an empty file is not remembered.
  TextItemReader items(content, RecentFileName);
  recent.folder = FromItem(items.Text("folder"));
  const int count = items.Number("count", 0, MaxFiles);
  for (int k = 1; k <= count; ++k) {
    const QString file = FromItem(items.Text(QString("file %1").arg(k)));
    // Appended, so that the order stays most recent first.
    if (!file.isEmpty() && Storable(file) && recent.files.size() < MaxFiles) {
      recent.Remove(file);
      recent.files.append(Normalised(file));
    }
  }
  recent.skipBlankBlocks = items.Number("skip blank blocks", 0, 1) == 1;
  return recent;
}

RecentFiles LoadRecentFiles() {
  if (AppPath.isEmpty()) return {};
  const Result<QByteArray> content = ReadWholeFile(AppFile(RecentFileName));
  if (!content) return {};
  return RecentFiles::FromContent(*content);
}

MaybeProblem SaveRecentFiles(const RecentFiles& recent) {
  if (AppPath.isEmpty()) return std::nullopt;
  return ReplaceFile(AppFile(RecentFileName), recent.Content());
}

}  // namespace modFunc
