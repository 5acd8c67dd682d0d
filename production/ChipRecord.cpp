/*
 * Fills in what the host, the port and the file name tell by themselves; the other fields keep
 * their defaults.
 */
#include "production/ChipRecord.h"

#include <QFileInfo>
#include <QSysInfo>
#include <QUuid>

#include "link/PortList.h"

ChipRecord NewChipRecord(const QString& port, const QString& file) {
  ChipRecord r;
  r.host = QSysInfo::machineHostName();
  r.version = QUORVEN_VERSION;
  r.port = port;
  // The listed ports are compared with this resolved path, so a symbolic link given as port still
  // finds its USB serial number. A port that does not exist resolves to an empty path.
  r.devicePath = QFileInfo(port).canonicalFilePath();
  r.byId = ByIdPathOf(port);
  for (const PortDescription& p : SystemPorts())
    if (p.path == r.devicePath) r.usbSerial = p.usbSerial;
  r.file = file;
  // "-" is standard input, whatever the working directory holds.
  if (!file.isEmpty() && file != "-") {
    r.filePath = QFileInfo(file).absoluteFilePath();
    if (QFileInfo(file).isFile()) r.fileSize = QFileInfo(file).size();
  }
  return r;
}

QString NewRunId() { return QUuid::createUuid().toString(QUuid::WithoutBraces); }
