#pragma once
#include <QStringList>

class StopSignals;

// quorven-cli job create|check|show|run JOB ...: the words after "job".
// Returns the exit status.
int RunJobCommand(const QStringList& arguments, StopSignals& stop);
