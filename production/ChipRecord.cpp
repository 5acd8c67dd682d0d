#include "production/ChipRecord.h"

#include <QFileInfo>
#include <QSysInfo>

#include "link/PortList.h"

ChipRecord NewChipRecord(const QString& port, const QString& file) {
  ChipRecord r;
  r.host = QSysInfo::machineHostName();
  r.version = QUORVEN_VERSION;
  r.port = port;
  r.byId = ByIdPathOf(port);
  for (const PortDescription& p : SystemPorts())
    if (p.path == QFileInfo(port).canonicalFilePath()) r.usbSerial = p.usbSerial;
  if (!file.isEmpty()) {
    // "-" is standard input, whatever the working directory holds.
    r.file = file == "-" ? file : QFileInfo(file).fileName();
    if (QFileInfo(file).isFile()) r.fileSize = QFileInfo(file).size();
  }
  return r;
}
