#include "cli/RunReport.h"

#include <QJsonDocument>
#include <QJsonObject>

#include "buffer/HexText.h"

static QJsonValue SerialValue(uint64_t serial) {
  // JSON numbers are doubles: beyond 2^53 a serial number keeps its digits as text.
  if (serial <= (uint64_t(1) << 53)) return double(serial);
  return QString::number(qulonglong(serial));
}

QByteArray RunReport::Json() const {
  QJsonObject o;
  o["command"] = command;
  if (!device.isEmpty()) o["device"] = device;
  if (!port.isEmpty()) o["port"] = port;
  if (!firmware.isEmpty()) o["firmware"] = firmware;
  o["result"] = ResultName(exitCode);
  o["exit_code"] = int(exitCode);
  o["messages"] = QJsonArray::fromStringList(messages);
  if (!error.isEmpty()) o["error"] = error;
  if (address) o["address"] = modFunc::Hex4(*address);
  if (crc32) o["crc32"] = QString("%1").arg(*crc32, 8, 16, QChar('0')).toUpper();
  o["seconds"] = qRound64(seconds * 1000) / 1000.0;
  if (!devices.isEmpty()) o["devices"] = devices;
  if (listChips) {
    QJsonArray list;
    int passed = 0, failed = 0;
    for (const ChipReport& chip : chips) {
      QJsonObject c;
      c["chip"] = chip.chip;
      if (chip.serial) c["serial"] = SerialValue(*chip.serial);
      c["result"] = ResultName(chip.exitCode);
      c["exit_code"] = int(chip.exitCode);
      c["messages"] = QJsonArray::fromStringList(chip.messages);
      list.append(c);
      // A chip stopped by a signal neither passed nor failed.
      if (chip.exitCode == ExitSucceeded)
        ++passed;
      else if (chip.exitCode != ExitStopped)
        ++failed;
    }
    o["chips"] = list;
    o["passed"] = passed;
    o["failed"] = failed;
  }
  return QJsonDocument(o).toJson(QJsonDocument::Compact) + '\n';
}
