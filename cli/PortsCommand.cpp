/*
 * Lists the system's serial ports, or just those named with --port, as text or JSON. Each port
 * becomes a ListedPort, with ProbePort's answer added under --probe, and both forms are collected
 * before one is printed. A port that is busy or silent is a line in the list and not an error, so
 * the command still succeeds.
 */
#include "cli/PortsCommand.h"

#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <cstdio>

#include "cli/CliOptions.h"
#include "cli/LinkAttachment.h"
#include "link/Detection.h"
#include "link/PortList.h"
#include "link/PortListing.h"
#include "production/ExitCodes.h"

using namespace modFunc;

namespace {

PortProbe ProbePort(const QString& path) {
  // Closes the port and detaches the link on every return, so the next probe starts afresh.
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
      // The canonical path lets a symbolic link match the port it leads to.
      for (const PortDescription& known : ports)
        if (known.path == path || known.byId == path || known.path == QFileInfo(path).canonicalFilePath()) p = known;
      // A path the system does not list is kept with nothing but its path, so it can still be
      // shown and probed.
      if (p.path.isEmpty()) p.path = path;
      named << p;
    }
    ports = named;
  }
  QJsonArray list;
  QString text;
  for (const PortDescription& p : ports) {
    ListedPort listed{p, std::nullopt};
    if (options.probe) listed.probe = ProbePort(p.path);
    list.append(PortJson(listed));
    text += PortLine(listed) + '\n';
  }
  Print(options.json ? QJsonDocument(list).toJson(QJsonDocument::Indented) : text.toLocal8Bit());
  return ExitSucceeded;
}
