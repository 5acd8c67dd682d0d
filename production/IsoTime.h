#pragma once
#include <QDateTime>
#include <QString>

// A moment as ISO 8601 in its own time zone, with the offset from UTC ("2026-12-18T22:40:05.120+01:00"),
// so that records written on machines in different zones still order and compare.
QString IsoTimeText(const QDateTime& when);
