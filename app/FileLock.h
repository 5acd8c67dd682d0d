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
  [[nodiscard]] std::optional<Problem> Lock(const QString& path);

private:
  struct Held;
  std::unique_ptr<Held> held;
};
