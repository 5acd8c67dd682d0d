/*
 * Takes an exclusive lock on a file, with flock on Unix and QLockFile elsewhere, waiting until it
 * is free. Lock returns an empty text on success and the reason otherwise.
 */
#include "cli/FileLock.h"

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

QString FileLock::Lock(const QString& path) {
  auto h = std::make_unique<Held>();
  h->fd = open(QFile::encodeName(path).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
  if (h->fd < 0) return QString("%1: the lock cannot be opened: %2").arg(path, QString::fromLocal8Bit(strerror(errno)));
  // A signal can interrupt the wait, which is then resumed; on another error Held closes the
  // descriptor.
  while (flock(h->fd, LOCK_EX) != 0)
    if (errno != EINTR) return QString("%1: the lock cannot be taken: %2").arg(path, QString::fromLocal8Bit(strerror(errno)));
  held = std::move(h);
  return {};
}
#else
#include <QLockFile>

struct FileLock::Held {
  explicit Held(const QString& path) : file(path) {}
  QLockFile file;
};

QString FileLock::Lock(const QString& path) {
  auto h = std::make_unique<Held>(path);
  // Zero switches off the age limit, so a lock held for long is not taken for abandoned.
  h->file.setStaleLockTime(0);
  if (!h->file.lock()) return path + ": the lock cannot be taken";
  held = std::move(h);
  return {};
}
#endif

// Defined here, where Held is a complete type.
FileLock::FileLock() = default;
FileLock::~FileLock() = default;
