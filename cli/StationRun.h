#pragma once

struct CliOptions;
class StopSignals;

// quorven-cli station: one worker per unit, all running the same job at
// once, their progress drawn together; the exit status is the worst unit's.
// line: the station's command line as parsed.
int RunStation(const CliOptions& line, StopSignals& stop);
