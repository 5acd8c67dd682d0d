/*
 * Sets up a worker process, interrupts a running one and turns a signal number into text.
 * StartAsWorker must be called before the process is started, since its modifier runs in the
 * child.
 */
#include "app/ProcessGroup.h"

#include <QProcess>

#ifdef Q_OS_UNIX
#include <csignal>
#include <cstring>
#include <unistd.h>
#ifdef Q_OS_LINUX
#include <sys/prctl.h>
#endif

void StartAsWorker(QProcess& process, int orphanedExitCode) {
  // Taken before the fork: a child whose getppid differs has already been handed to another
  // parent.
  const pid_t parent = getpid();
  process.setChildProcessModifier([parent, orphanedExitCode] {
    setpgid(0, 0);
#ifdef Q_OS_LINUX
    prctl(PR_SET_PDEATHSIG, SIGTERM);
    // The parent died before the call above could watch it.
    if (getppid() != parent) _exit(orphanedExitCode);
#else
    (void)parent;
    (void)orphanedExitCode;
#endif
  });
}

void InterruptProcess(QProcess& process) {
  // A pid of 0 would signal the caller's whole group.
  if (process.state() != QProcess::NotRunning && process.processId() > 0) ::kill(pid_t(process.processId()), SIGINT);
}

QString SignalName(int number) {
  const char* name = strsignal(number);
  return name ? QString::fromLocal8Bit(name) : QString();
}
#else
void StartAsWorker(QProcess&, int) {}

void InterruptProcess(QProcess& process) {
  if (process.state() != QProcess::NotRunning) process.terminate();
}

QString SignalName(int) { return {}; }
#endif
