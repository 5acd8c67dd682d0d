#include "cli/PortsCommand.h"

#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <cstdio>

#include "cli/CliOptions.h"
#include "cli/LinkAttachment.h"
#include "link/Detection.h"
#include "link/PortList.h"
#include "production/ExitCodes.h"

using namespace modFunc;

namespace {

struct Probe {
  // "unit", "none" or "cannot open".
  QString state;
  QString text;
};

Probe ProbePort(const QString& path) {
  LinkAttachment link(nullptr);
  // Detection opens without waiting: a port that is busy or refuses says so at once.
  const Detection found = DetectProgrammerOn(path);
  switch (found.result) {
    case Detection::Found:
      return {"unit", found.firmware};
    case Detection::NotFound:
      return {"none", "no QUORVEN unit answered"};
    case Detection::CannotOpen:
      break;
  }
  return {"cannot open", found.reason};
}

QString Hex4(std::optional<quint16> id) { return id ? QString("%1").arg(*id, 4, 16, QChar('0')) : QString(); }

void Print(const QByteArray& bytes) {
  std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout);
  std::fflush(stdout);
}

}  // namespace

int RunPortsCommand(const CliOptions& options) {
  QList<PortDescription> ports = SystemPorts();
  if (!options.ports.isEmpty()) {
    QList<PortDescription> named;
    for (const QString& path : options.ports) {
      PortDescription p;
      for (const PortDescription& known : ports)
        if (known.path == path || known.byId == path || known.path == QFileInfo(path).canonicalFilePath()) p = known;
      if (p.path.isEmpty()) p.path = path;
      named << p;
    }
    ports = named;
  }
  QJsonArray list;
  QString text;
  for (const PortDescription& p : ports) {
    QJsonObject o{{"path", p.path}};
    QStringList parts{p.path};
    if (p.comNumber > 0) {
      o["com"] = p.comNumber;
      parts << QString("COM%1").arg(p.comNumber);
    }
    if (!p.byId.isEmpty()) {
      o["by_id"] = p.byId;
      parts << p.byId;
    }
    if (p.vendorId || p.productId) {
      o["vendor_id"] = Hex4(p.vendorId);
      o["product_id"] = Hex4(p.productId);
      parts << Hex4(p.vendorId) + ":" + Hex4(p.productId);
    }
    for (const auto& [key, value] : {std::pair{"usb_serial", p.usbSerial}, std::pair{"manufacturer", p.manufacturer},
                                     std::pair{"description", p.description}}) {
      if (value.isEmpty()) continue;
      o[key] = value;
      parts << (QString(key) == "usb_serial" ? "serial " + value : "\"" + value + "\"");
    }
    if (options.probe) {
      const Probe found = ProbePort(p.path);
      o["probe"] = found.state;
      o[found.state == "unit" ? "firmware" : "reason"] = found.text;
      parts << (found.state == "unit" ? "unit: firmware " + found.text : found.state + ": " + found.text);
    }
    list.append(o);
    text += parts.join("  ") + '\n';
  }
  Print(options.json ? QJsonDocument(list).toJson(QJsonDocument::Indented) : text.toLocal8Bit());
  return ExitSucceeded;
}
