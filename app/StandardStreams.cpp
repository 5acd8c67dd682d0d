/*
 * Keeps descriptors 0 to 2 occupied and turns standard input into callbacks run from the event
 * loop. On Unix a socket notifier calls Take when descriptor 0 is readable; elsewhere a timer with
 * interval 0 calls it as the loop comes round. Take hands what it read to onBytes, or stops its
 * source and calls onEnd. StandardOutputWasClosed reports what KeepStandardStreamsOpen found, so
 * it tells nothing before that call.
 */
#include "app/StandardStreams.h"

#include <QObject>

#ifdef Q_OS_UNIX
#include <QSocketNotifier>
#include <cerrno>
#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

namespace {
bool stdoutClosed = false;
}

void KeepStandardStreamsOpen() {
  for (const int fd : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}) {
    // Going upwards matters: with 0 and 1 both closed, the first open returns 0, and only then can
    // the next return 1.
    if (fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    // The lowest free descriptor: the one that is missing.
    if (open("/dev/null", O_RDWR) != fd) continue;
    if (fd == STDOUT_FILENO) stdoutClosed = true;
  }
}

bool StandardOutputWasClosed() { return stdoutClosed; }
bool StandardInputIsTerminal() { return isatty(STDIN_FILENO); }
bool StandardErrorIsTerminal() { return isatty(STDERR_FILENO); }

void DiscardTerminalInput() {
  if (isatty(STDIN_FILENO)) tcflush(STDIN_FILENO, TCIFLUSH);
}

StandardInputWatch::StandardInputWatch(std::function<void(const QByteArray&)> bytesHandler,
                                       std::function<void()> endHandler)
    : onBytes(std::move(bytesHandler)), onEnd(std::move(endHandler)) {
  auto* notifier = new QSocketNotifier(STDIN_FILENO, QSocketNotifier::Read);
  source.reset(notifier);
  QObject::connect(notifier, &QSocketNotifier::activated, [this] { Take(); });
}

void StandardInputWatch::Take() {
  char bytes[256];
  // One read for each activation is enough: the notifier fires again while bytes are left.
  const ssize_t n = read(STDIN_FILENO, bytes, sizeof bytes);
  if (n > 0) {
    onBytes(QByteArray(bytes, n));
  } else if (n == 0 || (errno != EINTR && errno != EAGAIN)) {
    // At end of file the descriptor stays readable, so an enabled notifier would call onEnd over
    // and over.
    static_cast<QSocketNotifier*>(source.get())->setEnabled(false);
    onEnd();
  }
}
#else
#include <QTimer>
#include <cstdio>
#include <cstring>

void KeepStandardStreamsOpen() {}
bool StandardOutputWasClosed() { return false; }
bool StandardInputIsTerminal() { return false; }
bool StandardErrorIsTerminal() { return false; }
void DiscardTerminalInput() {}

StandardInputWatch::StandardInputWatch(std::function<void(const QByteArray&)> bytesHandler,
                                       std::function<void()> endHandler)
    : onBytes(std::move(bytesHandler)), onEnd(std::move(endHandler)) {
  auto* timer = new QTimer;
  source.reset(timer);
  QObject::connect(timer, &QTimer::timeout, [this] { Take(); });
  timer->start(0);
}

void StandardInputWatch::Take() {
  char line[256];
  // A line longer than 255 characters reaches onBytes in several pieces.
  if (std::fgets(line, sizeof line, stdin)) {
    onBytes(QByteArray(line, qsizetype(std::strlen(line))));
  } else {
    static_cast<QTimer*>(source.get())->stop();
    onEnd();
  }
}
#endif

// Defined here because unique_ptr needs the complete QObject to delete it, and the header only
// declares the class.
StandardInputWatch::~StandardInputWatch() = default;
