#pragma once

struct CliOptions;

// quorven-cli ports [--probe] [--json] [--port PATH ...]: the serial ports
// and what they are; with --probe, whether a unit answers on each.
int RunPortsCommand(const CliOptions& options);
