#pragma once

class QProcess;

// A worker process that the terminal's Ctrl+C does not reach by itself, and
// the one stop its parent passes on. Process groups and signals are POSIX
// calls and this is their one home: elsewhere the worker shares its
// parent's console and a stop asks it to end as the system asks a program.

// Makes the process, when it starts, the leader of a process group of its own.
void StartInOwnProcessGroup(QProcess& process);
// What Ctrl+C would have told the running process: SIGINT, to it alone.
void InterruptProcess(QProcess& process);
