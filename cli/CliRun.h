#pragma once

struct CliOptions;
class StopSignals;

// Runs one command line to its end: reads the settings files, resolves the
// port and the device, loads the file, detects the programmer, runs the
// operation (once, or chip after chip with --repeat) and reports. Returns
// the exit status.
int RunCommand(const CliOptions& options, StopSignals& stop);
