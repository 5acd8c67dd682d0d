#pragma once
#include <QList>
#include <QString>
#include <QStringList>

// What `quorven-cli doctor` knows about this computer, gathered here (the
// only part that looks at the system), so that its checks can be proved on
// made-up facts.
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

// Where the facts are looked up; a test points these at a made-up tree.
struct DoctorPlaces {
  QString sys = "/sys";
  QString proc = "/proc";
  QStringList lockDirs{"/var/lock", "/run/lock"};
  QStringList ruleDirs{"/etc/udev/rules.d", "/run/udev/rules.d", "/usr/lib/udev/rules.d", "/lib/udev/rules.d"};
};

// The facts about this computer: the serial ports given, the running user
// and the folder the command line reads.
DoctorFacts GatherDoctorFacts(const QString& folder, const QStringList& devices, const DoctorPlaces& places = {});
