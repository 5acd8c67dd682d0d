#pragma once
#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <optional>

#include "app/Problem.h"
#include "link/PortList.h"

// What asking a port whether a unit answers found.
struct PortProbe {
  // "unit", "none" or "cannot open".
  QString state;
  // The unit's firmware text, or why no unit answered.
  QString text;

  bool IsUnit() const { return state == "unit"; }
  // "unit: firmware QUORVEN V1.0", "none: ...", "cannot open: ...".
  QString Line() const;
};

// One port as quorven-cli ports lists it, with its probe when it was asked.
struct ListedPort {
  PortDescription port;
  std::optional<PortProbe> probe;
};

// The port's line in ports' text, its entry in ports --json, and the whole
// list read back: the one place that knows the fields, for the command that
// writes them and for whoever reads its output.
QString PortLine(const ListedPort& listed);
QJsonObject PortJson(const ListedPort& listed);
Result<QList<ListedPort>> ReadPortsJson(const QByteArray& json);
