/*
 * Turns the results of a run into JSON, one compact object to a line. ChipReport::Json writes a
 * single chip, RunReport::Json the whole run with its chips listed when listChips is set. Both
 * share the helpers for serial numbers, failures and images, and a value that is not known leaves
 * its key out instead of being null.
 */
#include "cli/RunReport.h"

#include <QJsonDocument>

#include "buffer/HexText.h"
#include "production/ChipRecord.h"

namespace {

QJsonValue SerialValue(uint64_t serial) {
  // JSON numbers are doubles: beyond 2^53 a serial number keeps its digits as text.
  if (serial <= (uint64_t(1) << 53)) return double(serial);
  // 9007199254740992 is still written as a number; 9007199254740993 has no exact double and
  // becomes text.
  return QString::number(qulonglong(serial));
}

void PutImage(QJsonObject& o, const std::optional<ImageCrc>& image) {
  if (!image) return;
  // Padded to eight digits, so a CRC of 1A2B is written as "00001A2B".
  o["image_crc32"] = QString("%1").arg(image->crc, 8, 16, QChar('0')).toUpper();
  o["image_size"] = image->size;
}

void PutFailure(QJsonObject& o, const ChipFailureReport& f) {
  if (!f.error.isEmpty()) o["error"] = f.error;
  // Tests whether there is a value, not what it is: address 0 is still written.
  if (f.address) o["address"] = modFunc::Hex4(*f.address);
  if (f.expected) o["expected"] = modFunc::Hex2(*f.expected);
  if (f.found) o["found"] = modFunc::Hex2(*f.found);
  if (f.differences) o["differences"] = *f.differences;
}

QByteArray Line(const QJsonObject& o) { return QJsonDocument(o).toJson(QJsonDocument::Compact) + '\n'; }

}  // namespace

// A chip that was not started is named so whatever its exit code holds.
QString ChipReport::ResultText() const { return notStarted ? QString(NotStartedResult) : ResultName(exitCode); }

QByteArray ChipReport::Json(const QString& command, const QString& port) const {
  QJsonObject o;
  o["schema"] = JsonSchema;
  o["type"] = "chip";
  o["command"] = command;
  o["port"] = port;
  o["chip"] = chip;
  if (serial) o["serial"] = SerialValue(*serial);
  o["result"] = ResultName(exitCode);
  o["exit_code"] = int(exitCode);
  o["messages"] = QJsonArray::fromStringList(messages);
  PutFailure(o, failure);
  PutImage(o, image);
  if (!job.isEmpty()) o["job"] = job;
  return Line(o);
}

QByteArray RunReport::Json() const {
  QJsonObject o;
  o["schema"] = JsonSchema;
  if (summary) o["type"] = "summary";
  o["command"] = command;
  if (!device.isEmpty()) o["device"] = device;
  if (!port.isEmpty()) o["port"] = port;
  if (!firmware.isEmpty()) o["firmware"] = firmware;
  o["result"] = ResultName(exitCode);
  o["exit_code"] = int(exitCode);
  o["messages"] = QJsonArray::fromStringList(messages);
  PutFailure(o, failure);
  // Comes after PutFailure because both use the same key: the run's own error replaces the one
  // from the failure.
  if (!error.isEmpty()) o["error"] = error;
  PutImage(o, image);
  if (!job.isEmpty()) o["job"] = job;
  // Rounded to milliseconds: 1.23456 becomes 1.235.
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
      PutFailure(c, chip.failure);
      PutImage(c, chip.image);
      list.append(c);
      // A chip stopped by a signal neither passed nor failed.
      if (chip.exitCode == ExitSucceeded)
        ++passed;
      else if (chip.exitCode != ExitStopped)
        ++failed;
    }
    o["chips"] = list;
    // With stopped chips in the list, passed and failed add up to less than its length.
    o["passed"] = passed;
    o["failed"] = failed;
  }
  return Line(o);
}
