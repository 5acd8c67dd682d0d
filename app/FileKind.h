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

// "a device", "a pipe (FIFO)", ... for a message.
QString FileKindName(FileKind kind);
