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

// Nothing when the kind of name may be written at all.
MaybeProblem RefusedKind(FileKind kind) {
  if (kind == FileKind::Folder) return Problem{"This is a folder, not a file. Name a file inside it."};
  if (kind == FileKind::BlockDevice || kind == FileKind::Other)
    return Problem{"This is " + FileKindName(kind) + " that QUORVEN does not write to."};
  return std::nullopt;
}

// Errors name path, as the user gave it; target is what it points at.
Problem WriteFailure(const QString& path, const QString& reason) {
  return Problem::InFile(path, "The file cannot be written: " + reason);
}

MaybeProblem WriteStraight(const QString& path, const QString& target, const QByteArray& content) {
  QFile file(target);
  if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) return WriteFailure(path, file.errorString());
  if (file.write(content) != content.size()) return WriteFailure(path, file.errorString());
  return std::nullopt;
}

MaybeProblem WriteByRename(const QString& path, const QString& target, const QByteArray& content) {
  QSaveFile file(target);
  if (!file.open(QIODevice::WriteOnly)) return WriteFailure(path, file.errorString());
  // Qt 6.4 can take a write cut short (a full disk, a file size limit) for a
  // whole one and commit it, so what reached the disk is measured before the
  // old file is replaced.
  if (file.write(content) != content.size() || !file.flush() || file.size() != content.size())
    return WriteFailure(path, "the disk took only part of it (is it full?)");
  if (!file.commit()) return WriteFailure(path, file.errorString());
  return std::nullopt;
}

}  // namespace

MaybeProblem ReplaceFile(const QString& path, const QByteArray& content) {
  const QString target = WrittenPath(path);
  const FileKind kind = KindOfFile(target);
  if (const auto refused = RefusedKind(kind)) return Problem::InFile(path, refused->text);
  if (WrittenStraight(kind)) return WriteStraight(path, target, content);
  return WriteByRename(path, target, content);
}

MaybeProblem OutputFault(const QString& path) {
  const QString target = WrittenPath(path);
  const FileKind kind = KindOfFile(target);
  if (auto refused = RefusedKind(kind)) return refused;
  if (WrittenStraight(kind)) {
    // Opening a pipe for writing waits for its reader; asking is enough.
    if (!QFileInfo(target).isWritable()) return Problem{"This is " + FileKindName(kind) + " that cannot be written to."};
    return std::nullopt;
  }
  const QString folder = QFileInfo(target).absolutePath();
  if (!QFileInfo(folder).isDir())
    return Problem{QString("The folder %1 does not exist.").arg(QDir::toNativeSeparators(folder))};
  QTemporaryFile scratch(folder + "/.quorven-XXXXXX");
  if (!scratch.open())
    return Problem{QString("The folder %1 does not accept a new file: %2")
                       .arg(QDir::toNativeSeparators(folder), scratch.errorString())};
  return std::nullopt;
}
