#pragma once
#include <QByteArray>
#include <QList>
#include <QString>

#include "production/ChipRecord.h"

// quorven-cli history's ways of printing the records.
QString HistoryTable(const QList<ChipRecord>& records);
// A header line, then one line per chip; steps as "name=result (seconds s)" joined by "; ".
QString HistoryCsv(const QList<ChipRecord>& records);
// An array of objects, one per chip, with its steps.
QByteArray HistoryJson(const QList<ChipRecord>& records);
// passed of chips in percent, with one decimal; "-" with no chips.
QString YieldText(int passed, int chips);
// Per device and day: chips, passed, failed and the yield in percent.
QString HistorySummary(const QList<ChipRecord>& records);
