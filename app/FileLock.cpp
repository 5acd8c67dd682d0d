/*
 * Takes an exclusive lock and ties it to the life of a Held object. Lock builds that object
 * locally and hands it to the member only once the lock is taken, so a failure frees what was
 * opened and leaves an earlier lock in place.
 */
#include "app/FileLock.h"

#include <QFile>
#include <QtGlobal>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

struct FileLock::Held {
  int fd = -1;
  ~Held() {
    if (fd >= 0) close(fd);  // releases the flock
  }
};

MaybeProblem FileLock::Lock(const QString& path) {
  auto h = std::make_unique<Held>();
  h->fd = open(QFile::encodeName(path).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
  const auto failure = [&](const char* what) {
    return Problem::InFile(path, QString("the lock cannot be %1: %2").arg(what, QString::fromLocal8Bit(strerror(errno))));
  };
  if (h->fd < 0) return failure("opened");
  // A signal can interrupt the wait without the lock being taken, so EINTR waits again.
  while (flock(h->fd, LOCK_EX) != 0)
    if (errno != EINTR) return failure("taken");
  held = std::move(h);
  return std::nullopt;
}

bool LockOpenFile(qintptr handle) { return flock(int(handle), LOCK_EX | LOCK_NB) == 0; }
#else
#include <QLockFile>

struct FileLock::Held {
  explicit Held(const QString& path) : file(path) {}
  QLockFile file;
};

MaybeProblem FileLock::Lock(const QString& path) {
  auto h = std::make_unique<Held>(path);
  // Age alone never makes the lock stale, however long it is held.
  h->file.setStaleLockTime(0);
  if (!h->file.lock()) return Problem::InFile(path, "the lock cannot be taken");
  held = std::move(h);
  return std::nullopt;
}

bool LockOpenFile(qintptr) { return true; }
#endif

FileLock::FileLock() = default;
FileLock::~FileLock() = default;
