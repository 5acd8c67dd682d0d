#pragma once
#include <QString>

// What a name on disk is, a symbolic link followed to its target. Writers
// and readers need to tell a device or a pipe from a file before they open
// it: renaming over a device node destroys it, reading a pipe may never end.
enum class FileKind { Missing, Regular, Folder, CharacterDevice, BlockDevice, Fifo, Socket, Other };

FileKind KindOfFile(const QString& path);

// Whether this process may both read and write what the name points at, by
// the rights the system gives it: a device it may open.
bool MayReadAndWrite(const QString& path);

// Which file a name stands for, so that two spellings of one file (a link,
// "./x" and "x", another folder path) compare equal: the device and inode
// the name leads to where it exists, else the canonical path of its folder
// with its name, which is where a write would create it.
struct FileIdentity {
  bool exists = false;
  quint64 device = 0;
  quint64 inode = 0;
  QString path;
  bool operator==(const FileIdentity& other) const {
    return exists == other.exists && device == other.device && inode == other.inode && path == other.path;
  }
  bool operator!=(const FileIdentity& other) const { return !(*this == other); }
};

FileIdentity IdentityOfFile(const QString& path);

// "a device", "a pipe (FIFO)", ... for a message.
QString FileKindName(FileKind kind);
