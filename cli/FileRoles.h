#pragma once
#include <QList>
#include <QString>

#include "app/Problem.h"
#include "cli/CliOptions.h"

// One file a run reads or writes, and what it is to the run.
struct FileRole {
  QString role;
  QString path;
};

// Every file the options name, with the files kept beside them (the serial
// file's lock, the history's WAL files); standard input and output left out.
QList<FileRole> FileRolesOf(const CliOptions& options);

// Two roles on one file destroy each other (a chip image over the history,
// log lines in the serial file): the message naming the first two that
// share a file, through whatever names or links; nothing when none do.
MaybeProblem FileRoleClash(const QList<FileRole>& roles);
