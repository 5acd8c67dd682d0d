#pragma once
#include <QByteArray>
#include <QList>
#include <QString>

#include "production/ChipRecord.h"
#include "production/ChipTally.h"

// quorven-cli history's ways of printing the records.
QString HistoryTable(const QList<ChipRecord>& records);
// A header line, then one line per chip, its record's id first; an unknown
// value is empty; steps last, as "name=result (seconds s)" joined by "; ".
QString HistoryCsv(const QList<ChipRecord>& records);
// An array of objects, one per chip, with its id and steps; an unknown value is null.
QByteArray HistoryJson(const QList<ChipRecord>& records);
// What history --summary counts the chips by.
enum class SummaryBy { DeviceAndDay, Unit, Operator };
// Per device and day, unit or operator: chips, passed, failed, not started
// (when there are any) and the yield in percent.
QString HistorySummary(const QList<ChipRecord>& records, SummaryBy by = SummaryBy::DeviceAndDay);
