#pragma once
#include <QByteArray>
#include <QString>
#include <optional>

#include "app/Problem.h"

// Every file QUORVEN writes goes through this rule, so that a save never
// destroys what its name points at:
// - a regular file, or a name that does not exist yet, is replaced in one
//   step (temporary file beside it, then rename), so a crash or a full disk
//   leaves either the old file or the new one;
// - a symbolic link is written through to its target, by the same rule;
// - a character device, a pipe (FIFO) or a socket is opened and written
//   straight, never renamed over: /dev/null stays /dev/null;
// - a folder, or a block device, is refused.
// The problem names the path and the reason when it cannot.
MaybeProblem ReplaceFile(const QString& path, const QByteArray& content);

// Why a write to path would fail, found before anything else is done: a
// folder or block device, a folder that does not exist or does not accept a
// new file (tried with a scratch file created and removed there), a device
// or pipe that cannot be opened for writing. Nothing when it can be
// written; the problem names no path, the caller knows it.
MaybeProblem OutputFault(const QString& path);
