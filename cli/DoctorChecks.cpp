/*
 * Turns the gathered facts into findings, each a problem with the fix to show for it. Nothing is
 * changed or run here; the commands are only text for the user. DoctorFindings joins four checks
 * that do not depend on one another, and a check with nothing to say adds an empty list. For a
 * port that cannot be opened, NoAccess picks one of three fixes, with GroupOpens as the deciding
 * test.
 */
#include "cli/DoctorChecks.h"

namespace {

// Joining the port's group lets the user in only when that group may read
// and write it; joining root would hand out far more than the port.
bool GroupOpens(const SerialPortFacts& port) {
  // A negative mode is unknown and gets the benefit of the doubt. Mode 0660 masked with 060 leaves
  // 060 and passes; 0640 leaves 040, read without write, and fails.
  const bool groupReadWrite = port.mode < 0 || (port.mode & 060) == 060;
  return !port.group.isEmpty() && port.group != "root" && groupReadWrite;
}

// "; it belongs to root:root with mode 0600", when that is known.
QString Ownership(const SerialPortFacts& port) {
  // The text names all three together, so one unknown drops the whole clause. The mode is written
  // in octal, padded to four digits.
  if (port.owner.isEmpty() || port.group.isEmpty() || port.mode < 0) return {};
  return QString("; it belongs to %1:%2 with mode %3").arg(port.owner, port.group).arg(port.mode, 4, 8, QChar('0'));
}

// The order of the cases matters: first a group that would help but lacks the user, then one the
// user is already in, last a port whose group or mode must change before membership is of any use.
DoctorFinding NoAccess(const SerialPortFacts& port, const DoctorFacts& facts) {
  if (GroupOpens(port) && !facts.userGroups.contains(port.group))
    return {QString("%1: %2 may not open it; it belongs to the group %3, which %2 is not in.")
                .arg(port.device, facts.user, port.group),
            QString("sudo usermod -aG %1 %2, then log out and in again.").arg(port.group, facts.user)};
  const QString problem =
      QString("%1: %2 may not open it for reading and writing%3.").arg(port.device, facts.user, Ownership(port));
  // The user is in the group already, so joining it cannot be the fix; access to the device itself
  // has to be given.
  if (GroupOpens(port))
    return {problem, QString("Give %1 read and write access to the device (see %2).").arg(facts.user, ExampleUdevRules)};
  QString fix = QString("The port needs the group %1 with read and write for it (mode 0660), which the udev rule in "
                        "%2 gives: install it and plug the unit in again")
                    .arg(SerialGroup, ExampleUdevRules);
  // Membership is only asked for when it is missing, and comes after the rule that makes it count.
  if (!facts.userGroups.contains(SerialGroup))
    fix += QString("; then sudo usermod -aG %1 %2, and log out and in again").arg(SerialGroup, facts.user);
  return {problem, fix + "."};
}

}  // namespace

QList<DoctorFinding> PortFindings(const DoctorFacts& facts) {
  QList<DoctorFinding> found;
  for (const SerialPortFacts& port : facts.ports) {
    if (!port.accessible) found << NoAccess(port, facts);
    // Independent of the access test, so one port can give two findings.
    if (port.lockPid > 0)
      found << DoctorFinding{QString("%1: in use; process %2 holds its lock.").arg(port.device).arg(port.lockPid),
                             QString("End that program (kill %1) or use another port.").arg(port.lockPid)};
  }
  return found;
}

QList<DoctorFinding> ModemManagerFindings(const DoctorFacts& facts) {
  // A rule that is already there settles the matter, even while ModemManager runs.
  if (!facts.modemManagerRunning || facts.modemManagerRule) return {};
  QStringList modems;
  for (const SerialPortFacts& port : facts.ports)
    if (port.modemClass) modems << port.device;
  // Without a port of the modem class there is nothing to name in the finding.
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
    // A port at 1 ms passes, and so does a value below it; one at 16 ms is reported.
    if (port.latencyTimerMs <= WantedLatencyTimerMs) continue;
    QString fix = QString("echo %1 | sudo tee %2").arg(WantedLatencyTimerMs).arg(port.latencyTimerPath);
    // The value written by echo is lost when the adapter is plugged in again, so a rule is
    // suggested unless one exists.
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
  // An unreadable folder is reported alone, without going on to its files.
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
