#pragma once
#include <QString>

#include "app/Problem.h"

struct CliOptions;

// Joins --serial, --serial-encoding (or --serial-be), --serial-end,
// --serial-file and --serial-list into the field the run writes, once
// every option of the line has been read, whatever their order; the
// reason, naming the option, when they do not go together.
MaybeProblem ResolveSerialOptions(CliOptions& options);

// What --serial-be and --serial-encoding set; the reason when the line has
// already chosen another encoding.
MaybeProblem ChooseSerialEncoding(CliOptions& options, const QString& name);
