#pragma once
#include <QString>

class QProcess;

// A worker process that the terminal's Ctrl+C does not reach by itself, the
// one stop its parent passes on, and the stop it takes when its parent is
// gone. Process groups and signals are POSIX calls and this is their one
// home: elsewhere the worker shares its parent's console, a stop asks it to
// end as the system asks a program, and a worker whose parent died finds
// out when its next event cannot be written.

// When it starts, the process leads a process group of its own and, on
// Linux, gets SIGTERM (a stop, as from kill) the moment its parent dies.
// One whose parent is already gone ends at once with orphanedExitCode, by
// default a stopped run's status as a shell counts it (128 + SIGINT).
void StartAsWorker(QProcess& process, int orphanedExitCode = 130);
// What Ctrl+C would have told the running process: SIGINT, to it alone.
void InterruptProcess(QProcess& process);
// "Killed" for 9; empty where the system has no names for its signals.
QString SignalName(int number);
