#pragma once
#include <QString>
#include <memory>
#include <optional>

#include "app/Problem.h"

// An exclusive lock that several processes contend for, held from Lock
// until the object goes. On POSIX systems an flock on a lock file: the
// system releases it when its holder dies, so a killed run blocks nobody.
// Elsewhere Qt's lock file, which a later run takes over once its holder is gone.
class FileLock {
public:
  FileLock();
  ~FileLock();
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;

  // Waits until the lock on path is held; the problem names path when it
  // cannot be.
  MaybeProblem Lock(const QString& path);

private:
  struct Held;
  std::unique_ptr<Held> held;
};

// The same exclusive lock on a file this process has open already (its
// system handle), taken at once or not at all and held until the handle is
// closed, whatever name the file was opened by: false when another process
// holds it. Where there is no such lock, the system's own exclusive open is
// all, and it is true.
bool LockOpenFile(qintptr handle);
