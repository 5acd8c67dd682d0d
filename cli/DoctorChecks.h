#pragma once
#include <QList>
#include <QString>
#include <QStringList>

// What `quorven-cli doctor` knows about this computer, gathered by
// DoctorFacts (the only part that looks at the system), so that the checks
// below can be proved on made-up facts.
struct SerialPortFacts {
  // "/dev/ttyUSB0".
  QString device;
  // The user may open it for reading and writing.
  bool accessible = true;
  // The user and the group that own the device ("root", "dialout"), and its
  // permission bits (0660); empty and -1 when unknown.
  QString owner;
  QString group;
  int mode = -1;
  // Another live process holds the port's lock file; 0: nobody.
  qint64 lockPid = 0;
  // A USB modem-class port (ttyACM), which ModemManager probes when it appears.
  bool modemClass = false;
  // An FTDI adapter's latency_timer in milliseconds; -1: none to read.
  int latencyTimerMs = -1;
  // Where latency_timer is, for the fix.
  QString latencyTimerPath;
};

struct DoctorFacts {
  QString user;
  QStringList userGroups;
  QList<SerialPortFacts> ports;
  bool modemManagerRunning = false;
  // A udev rule that tells ModemManager to leave a port alone (ID_MM_DEVICE_IGNORE).
  bool modemManagerRule = false;
  // A udev rule that sets latency_timer.
  bool latencyRule = false;
  // The folder the command line reads its files from, and those of its
  // files that are there but cannot be read.
  QString folder;
  bool folderReadable = true;
  QStringList unreadableFiles;
};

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
