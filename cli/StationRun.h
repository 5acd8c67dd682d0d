#pragma once
#include <QStringList>

class StopSignals;

// quorven-cli station: one worker per unit, all running the same job at
// once, their progress drawn together; the exit status is the worst unit's.
int RunStation(const QStringList& arguments, StopSignals& stop);
