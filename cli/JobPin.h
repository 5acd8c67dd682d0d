#pragma once
#include <QString>

#include "app/Problem.h"
#include "cli/CliOptions.h"

struct Job;

// Reads the settings folder's files (and auto.cfg only when withAuto), as a
// run of the job does before its first check.
MaybeProblem LoadJobFolder(const QString& folder, bool withAuto);

// What a run of the job adds to the options its words make: its sequence,
// its check before every chip and its stamp on every chip.
PinnedJob PinJob(const Job& job, const QString& jobPath);
