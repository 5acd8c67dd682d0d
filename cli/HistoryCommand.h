#pragma once

struct CliOptions;

// quorven-cli history [--history FILE] [--since DATE] [--device NAME]
// [--serial N] [--unit NAME] [--run ID] [--file SHA256-PREFIX]
// [--csv | --json | --summary [--by day|unit|operator]]: the records of the
// station database.
int RunHistoryCommand(const CliOptions& options);
