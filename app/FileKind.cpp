#include "app/FileKind.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#include <unistd.h>
#endif

FileKind KindOfFile(const QString& path) {
#ifdef Q_OS_UNIX
  struct stat status {};
  if (stat(QFile::encodeName(path).constData(), &status) != 0) return FileKind::Missing;
  if (S_ISREG(status.st_mode)) return FileKind::Regular;
  if (S_ISDIR(status.st_mode)) return FileKind::Folder;
  if (S_ISCHR(status.st_mode)) return FileKind::CharacterDevice;
  if (S_ISBLK(status.st_mode)) return FileKind::BlockDevice;
  if (S_ISFIFO(status.st_mode)) return FileKind::Fifo;
  if (S_ISSOCK(status.st_mode)) return FileKind::Socket;
  return FileKind::Other;
#else
  // Elsewhere only what Qt tells apart; a name that is neither a file nor a
  // folder is at least never renamed over.
  const QFileInfo info(path);
  if (!info.exists()) return FileKind::Missing;
  if (info.isDir()) return FileKind::Folder;
  if (info.isFile()) return FileKind::Regular;
  return FileKind::Other;
#endif
}

namespace {

// A link that points at nothing yet: the name a write through it creates.
QString DanglingTarget(const QString& path) {
  QString name = QFileInfo(path).absoluteFilePath();
  // A bounded walk: links that point at each other lead nowhere.
  for (int hop = 0; hop < 40 && QFileInfo(name).isSymLink(); ++hop) name = QFileInfo(name).symLinkTarget();
  return name;
}

// Where a name that does not exist would be created.
QString CreatedPath(const QString& path) {
  const QFileInfo info(DanglingTarget(path));
  const QString folder = QDir(info.absolutePath()).canonicalPath();
  return QDir::cleanPath((folder.isEmpty() ? info.absolutePath() : folder) + "/" + info.fileName());
}

}  // namespace

FileIdentity IdentityOfFile(const QString& path) {
  FileIdentity identity;
#ifdef Q_OS_UNIX
  struct stat status {};
  if (stat(QFile::encodeName(path).constData(), &status) == 0) {
    identity.exists = true;
    identity.device = quint64(status.st_dev);
    identity.inode = quint64(status.st_ino);
    return identity;
  }
#else
  // Without inodes the canonical path is the nearest thing: it sees
  // through links and spellings, not hard links.
  if (const QString canonical = QFileInfo(path).canonicalFilePath(); !canonical.isEmpty()) {
    identity.exists = true;
    identity.path = canonical;
    return identity;
  }
#endif
  identity.path = CreatedPath(path);
  return identity;
}

bool MayReadAndWrite(const QString& path) {
#ifdef Q_OS_UNIX
  return access(QFile::encodeName(path).constData(), R_OK | W_OK) == 0;
#else
  const QFileInfo info(path);
  return info.exists() && info.isReadable() && info.isWritable();
#endif
}

QString FileKindName(FileKind kind) {
  switch (kind) {
    case FileKind::Missing:
      return "a name that does not exist";
    case FileKind::Regular:
      return "a regular file";
    case FileKind::Folder:
      return "a folder";
    case FileKind::CharacterDevice:
    case FileKind::BlockDevice:
      return "a device";
    case FileKind::Fifo:
      return "a pipe (FIFO)";
    case FileKind::Socket:
      return "a socket";
    case FileKind::Other:
      break;
  }
  return "not a regular file";
}
