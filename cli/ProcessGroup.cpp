/*
 * Keeps a worker process out of the terminal's process group and passes a stop on to it.
 */
#include "cli/ProcessGroup.h"

#include <QProcess>

#ifdef Q_OS_UNIX
#include <csignal>
#include <unistd.h>

void StartInOwnProcessGroup(QProcess& process) {
  // Runs in the child between fork and exec, where only async-signal-safe calls are allowed.
  process.setChildProcessModifier([] { setpgid(0, 0); });
}

void InterruptProcess(QProcess& process) {
  // The test for a positive id matters: kill with 0 would signal the caller's own process group.
  if (process.state() != QProcess::NotRunning && process.processId() > 0) ::kill(pid_t(process.processId()), SIGINT);
}
#else
void StartInOwnProcessGroup(QProcess&) {}

void InterruptProcess(QProcess& process) {
  if (process.state() != QProcess::NotRunning) process.terminate();
}
#endif
