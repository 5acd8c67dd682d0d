#pragma once
#include <QList>
#include <QString>
#include <QStringList>

#include "app/DoctorFacts.h"

struct DoctorFinding {
  // What was found, then how to fix it.
  QString problem;
  QString fix;
};

// The group a serial port should belong to, read and write for its members.
constexpr const char* SerialGroup = "dialout";
// Where the package puts its example rules, for the fixes.
constexpr const char* ExampleUdevRules = "/usr/share/doc/quorven/examples/60-quorven.rules";
// The latency asked for: a reply of one byte then waits no longer than this.
constexpr int WantedLatencyTimerMs = 1;

QList<DoctorFinding> PortFindings(const DoctorFacts& facts);
QList<DoctorFinding> ModemManagerFindings(const DoctorFacts& facts);
QList<DoctorFinding> LatencyFindings(const DoctorFacts& facts);
QList<DoctorFinding> FolderFindings(const DoctorFacts& facts);
// All of the above, in that order; empty: nothing stands in the way.
QList<DoctorFinding> DoctorFindings(const DoctorFacts& facts);
