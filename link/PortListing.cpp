/*
 * Turns a listed port and its optional probe into a line of text or a JSON object, and reads a
 * JSON list of such objects back. The writer leaves out fields without a value, and the reader
 * takes a missing key as the empty value. Both JSON directions walk TextFields, so a further text
 * field needs one row there to be written and read.
 */
#include "link/PortListing.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QStringList>

namespace {

// Pads to four digits, so 0x403 becomes "0403"; a missing id becomes an empty string.
QString Hex4(std::optional<quint16> id) { return id ? QString("%1").arg(*id, 4, 16, QChar('0')) : QString(); }

// A missing key, text that is not hex and a value above FFFF such as "10000" all give no id.
std::optional<quint16> FromHex4(const QJsonValue& value) {
  bool ok = false;
  const uint id = value.toString().toUInt(&ok, 16);
  if (!ok || id > 0xFFFF) return std::nullopt;
  return quint16(id);
}

// The text fields beside the path, each written only when the system gave it.
const std::pair<const char*, QString PortDescription::*> TextFields[] = {
    {"by_id", &PortDescription::byId},
    {"usb_serial", &PortDescription::usbSerial},
    {"manufacturer", &PortDescription::manufacturer},
    {"description", &PortDescription::description},
};

}  // namespace

QString PortProbe::Line() const { return IsUnit() ? "unit: firmware " + text : state + ": " + text; }

QString PortLine(const ListedPort& listed) {
  const PortDescription& p = listed.port;
  QStringList parts{p.path};
  if (p.comNumber > 0) parts << QString("COM%1").arg(p.comNumber);
  if (!p.byId.isEmpty()) parts << p.byId;
  // With only one id known the colon stays, as in "0403:", which shows which half is missing.
  if (p.vendorId || p.productId) parts << Hex4(p.vendorId) + ":" + Hex4(p.productId);
  if (!p.usbSerial.isEmpty()) parts << "serial " + p.usbSerial;
  for (const QString& quoted : {p.manufacturer, p.description})
    if (!quoted.isEmpty()) parts << "\"" + quoted + "\"";
  if (listed.probe) parts << listed.probe->Line();
  return parts.join("  ");
}

QJsonObject PortJson(const ListedPort& listed) {
  const PortDescription& p = listed.port;
  QJsonObject o{{"path", p.path}};
  if (p.comNumber > 0) o["com"] = p.comNumber;
  // Both keys are written when either id is known; the missing one is an empty string, which
  // FromHex4 reads back as no id.
  if (p.vendorId || p.productId) {
    o["vendor_id"] = Hex4(p.vendorId);
    o["product_id"] = Hex4(p.productId);
  }
  for (const auto& [key, field] : TextFields)
    if (!(p.*field).isEmpty()) o[key] = p.*field;
  if (listed.probe) {
    o["probe"] = listed.probe->state;
    o[listed.probe->IsUnit() ? "firmware" : "reason"] = listed.probe->text;
  }
  return o;
}

Result<QList<ListedPort>> ReadPortsJson(const QByteArray& json) {
  QJsonParseError error;
  const QJsonDocument document = QJsonDocument::fromJson(json, &error);
  if (error.error != QJsonParseError::NoError || !document.isArray())
    return Problem("The port list is not the JSON list quorven-cli ports --json writes.");
  QList<ListedPort> ports;
  for (const QJsonValue entry : document.array()) {
    const QJsonObject o = entry.toObject();
    ListedPort listed;
    listed.port.path = o["path"].toString();
    // An entry that is not an object ends here too, since it converts to an empty object. One such
    // entry rejects the whole list.
    if (listed.port.path.isEmpty()) return Problem("An entry of the port list has no path.");
    listed.port.comNumber = o["com"].toInt();
    listed.port.vendorId = FromHex4(o["vendor_id"]);
    listed.port.productId = FromHex4(o["product_id"]);
    for (const auto& [key, field] : TextFields) listed.port.*field = o[key].toString();
    if (o.contains("probe")) {
      // The state must be set before the text, because IsUnit() reads it to choose the key.
      listed.probe = PortProbe{o["probe"].toString(), {}};
      listed.probe->text = o[listed.probe->IsUnit() ? "firmware" : "reason"].toString();
    }
    ports << listed;
  }
  return ports;
}
