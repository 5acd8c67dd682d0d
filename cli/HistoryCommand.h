#pragma once

struct CliOptions;

// quorven-cli history [--history FILE] [--since DATE] [--device NAME]
// [--csv | --json | --summary]: the records of the station database.
int RunHistoryCommand(const CliOptions& options);
