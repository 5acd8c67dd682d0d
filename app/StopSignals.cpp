/*
 * Carries signals out of the signal handler into the event loop. OnSignal writes a byte into the
 * pipe, the notifier on its read end calls TakeSignal, and that runs onStop. The pipe is shared by
 * the whole file because a signal handler gets no object, so only one StopSignals may live at a
 * time.
 */
#include "app/StopSignals.h"

#include <QtGlobal>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace {

int pipeEnds[2] = {-1, -1};
constexpr int StopSignalNumbers[] = {SIGINT, SIGTERM, SIGHUP};

void OnSignal(int) {
  // The interrupted code may be about to test errno, which write can change.
  const int saved = errno;
  const char byte = 1;
  // A full pipe already holds a stop that has not been taken yet.
  [[maybe_unused]] const ssize_t written = write(pipeEnds[1], &byte, 1);
  errno = saved;
}

}  // namespace

StopSignals::StopSignals() {
  // Non-blocking at both ends: a full pipe must not hang the handler, nor an empty one the read
  // loop in TakeSignal.
  if (pipe2(pipeEnds, O_CLOEXEC | O_NONBLOCK) != 0) return;
  notifier = std::make_unique<QSocketNotifier>(pipeEnds[0], QSocketNotifier::Read);
  QObject::connect(notifier.get(), &QSocketNotifier::activated, [this] { TakeSignal(); });
  struct sigaction action {};
  action.sa_handler = OnSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  for (int number : StopSignalNumbers) sigaction(number, &action, nullptr);
  // A reader that went away must not end the program in the middle of a session.
  IgnoreBrokenPipe();
}

StopSignals::~StopSignals() {
  struct sigaction action {};
  action.sa_handler = SIG_DFL;
  sigemptyset(&action.sa_mask);
  // The handler goes before the pipe is closed, or a late signal would write to a closed or reused
  // descriptor.
  for (int number : StopSignalNumbers) sigaction(number, &action, nullptr);
  notifier.reset();
  for (int& end : pipeEnds) {
    if (end >= 0) close(end);
    end = -1;
  }
}

void StopSignals::TakeSignal() {
  char bytes[16];
  // Bytes left behind would activate the notifier again; those waiting together make one stop.
  while (read(pipeEnds[0], bytes, sizeof bytes) > 0) {
  }
  ++signalsTaken;
  interrupted = true;
  if (onStop) onStop();
}

void IgnoreBrokenPipe() { std::signal(SIGPIPE, SIG_IGN); }
#else
StopSignals::StopSignals() = default;
StopSignals::~StopSignals() = default;
void StopSignals::TakeSignal() {}
void IgnoreBrokenPipe() {}
#endif

void StopSignals::RequestStop() {
  if (interrupted) return;
  interrupted = true;
  if (onStop) onStop();
}
