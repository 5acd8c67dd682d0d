#include "cli/DoctorChecks.h"

QList<DoctorFinding> PortFindings(const DoctorFacts& facts) {
  QList<DoctorFinding> found;
  for (const SerialPortFacts& port : facts.ports) {
    if (!port.accessible) {
      if (!port.group.isEmpty() && !facts.userGroups.contains(port.group))
        found << DoctorFinding{
            QString("%1: %2 may not open it; it belongs to the group %3, which %2 is not in.")
                .arg(port.device, facts.user, port.group),
            QString("sudo usermod -aG %1 %2, then log out and in again.").arg(port.group, facts.user)};
      else
        found << DoctorFinding{QString("%1: %2 may not open it for reading and writing.").arg(port.device, facts.user),
                               QString("Give %1 read and write access to the device (see %2).")
                                   .arg(facts.user, ExampleUdevRules)};
    }
    if (port.lockPid > 0)
      found << DoctorFinding{QString("%1: in use; process %2 holds its lock.").arg(port.device).arg(port.lockPid),
                             QString("End that program (kill %1) or use another port.").arg(port.lockPid)};
  }
  return found;
}

QList<DoctorFinding> ModemManagerFindings(const DoctorFacts& facts) {
  if (!facts.modemManagerRunning || facts.modemManagerRule) return {};
  QStringList modems;
  for (const SerialPortFacts& port : facts.ports)
    if (port.modemClass) modems << port.device;
  if (modems.isEmpty()) return {};
  return {DoctorFinding{
      QString("ModemManager is running and probes %1 when it appears, which can swallow the first replies.")
          .arg(modems.join(", ")),
      QString("Install a udev rule with ENV{ID_MM_DEVICE_IGNORE}=\"1\" for the unit (example: %1), or stop "
              "ModemManager (sudo systemctl disable --now ModemManager).")
          .arg(ExampleUdevRules)}};
}

QList<DoctorFinding> LatencyFindings(const DoctorFacts& facts) {
  QList<DoctorFinding> found;
  for (const SerialPortFacts& port : facts.ports) {
    if (port.latencyTimerMs <= WantedLatencyTimerMs) continue;
    QString fix = QString("echo %1 | sudo tee %2").arg(WantedLatencyTimerMs).arg(port.latencyTimerPath);
    if (!facts.latencyRule) fix += QString("; to keep it, install the udev rule that sets it (example: %1)").arg(ExampleUdevRules);
    found << DoctorFinding{QString("%1: the adapter holds each reply back up to %2 ms (latency_timer), which slows "
                                   "every exchange.")
                               .arg(port.device)
                               .arg(port.latencyTimerMs),
                           fix + "."};
  }
  return found;
}

QList<DoctorFinding> FolderFindings(const DoctorFacts& facts) {
  if (!facts.folderReadable)
    return {DoctorFinding{QString("%1: the folder cannot be read.").arg(facts.folder),
                          QString("Give %1 read access to it, or name another with --folder.").arg(facts.user)}};
  QList<DoctorFinding> found;
  for (const QString& file : facts.unreadableFiles)
    found << DoctorFinding{QString("%1: cannot be read.").arg(file),
                           QString("Give %1 read access to it (chmod u+r).").arg(facts.user)};
  return found;
}

QList<DoctorFinding> DoctorFindings(const DoctorFacts& facts) {
  return PortFindings(facts) + ModemManagerFindings(facts) + LatencyFindings(facts) + FolderFindings(facts);
}
