#include "app/OutputFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QTemporaryFile>

#include "app/FileKind.h"

namespace {

// The name a write lands on: a symbolic link's target.
QString WrittenPath(const QString& path) {
  const QFileInfo info(path);
  if (!info.isSymLink()) return path;
  const QString canonical = info.canonicalFilePath();
  return canonical.isEmpty() ? info.symLinkTarget() : canonical;
}

bool WrittenStraight(FileKind kind) {
  return kind == FileKind::CharacterDevice || kind == FileKind::Fifo || kind == FileKind::Socket;
}

// Empty when the kind of name may be written at all.
QString RefusedKind(FileKind kind) {
  if (kind == FileKind::Folder) return "This is a folder, not a file. Name a file inside it.";
  if (kind == FileKind::BlockDevice || kind == FileKind::Other)
    return "This is " + FileKindName(kind) + " that QUORVEN does not write to.";
  return {};
}

// Errors name path, as the user gave it; target is what it points at.
void WriteStraight(const QString& path, const QString& target, const QByteArray& content) {
  QFile file(target);
  const auto fail = [&](const QString& reason) { throw FileError{path, "The file cannot be written: " + reason}; };
  if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) fail(file.errorString());
  if (file.write(content) != content.size()) fail(file.errorString());
}

void WriteByRename(const QString& path, const QString& target, const QByteArray& content) {
  QSaveFile file(target);
  const auto fail = [&](const QString& reason) { throw FileError{path, "The file cannot be written: " + reason}; };
  if (!file.open(QIODevice::WriteOnly)) fail(file.errorString());
  // Qt 6.4 can take a write cut short (a full disk, a file size limit) for a
  // whole one and commit it, so what reached the disk is measured before the
  // old file is replaced.
  if (file.write(content) != content.size() || !file.flush() || file.size() != content.size())
    fail("the disk took only part of it (is it full?)");
  if (!file.commit()) fail(file.errorString());
}

}  // namespace

void ReplaceFile(const QString& path, const QByteArray& content) {
  const QString target = WrittenPath(path);
  const FileKind kind = KindOfFile(target);
  if (const QString refused = RefusedKind(kind); !refused.isEmpty()) throw FileError{path, refused};
  if (WrittenStraight(kind))
    WriteStraight(path, target, content);
  else
    WriteByRename(path, target, content);
}

QString OutputFault(const QString& path) {
  const QString target = WrittenPath(path);
  const FileKind kind = KindOfFile(target);
  if (const QString refused = RefusedKind(kind); !refused.isEmpty()) return refused;
  if (WrittenStraight(kind)) {
    // Opening a pipe for writing waits for its reader; asking is enough.
    if (!QFileInfo(target).isWritable()) return "This is " + FileKindName(kind) + " that cannot be written to.";
    return {};
  }
  const QString folder = QFileInfo(target).absolutePath();
  if (!QFileInfo(folder).isDir()) return QString("The folder %1 does not exist.").arg(QDir::toNativeSeparators(folder));
  QTemporaryFile scratch(folder + "/.quorven-XXXXXX");
  if (!scratch.open())
    return QString("The folder %1 does not accept a new file: %2")
        .arg(QDir::toNativeSeparators(folder), scratch.errorString());
  return {};
}
