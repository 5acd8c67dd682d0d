/*
 * Ties each column name to a ChipRecord member through a pair of plain functions, one that reads
 * the member into a QVariant and one that parses it back. The templates build the pairs for texts,
 * numbers and hexadecimal texts; fields that fit none of them are written out in the table. Apart
 * from started and ended, an empty text or an unset optional becomes a null QVariant, and a value
 * that does not parse leaves an optional member as it was. The order of the table is the order in
 * which callers walk columns and values.
 */
#include "production/ChipRecordFields.h"

namespace {

// The member is a template argument and not a captured variable: a lambda that captures nothing
// converts to the function pointers ChipRecordField holds.
template <QString ChipRecord::*member>
ChipRecordField Text(const char* name) {
  return {name, [](const ChipRecord& r) { return (r.*member).isEmpty() ? QVariant() : QVariant(r.*member); },
          [](ChipRecord& r, const QVariant& v) { r.*member = v.toString(); }};
}

template <typename T, std::optional<T> ChipRecord::*member>
ChipRecordField Number(const char* name) {
  return {name, [](const ChipRecord& r) { return r.*member ? QVariant(qint64(*(r.*member))) : QVariant(); },
          [](ChipRecord& r, const QVariant& v) {
            bool ok = false;
            const qint64 n = v.toLongLong(&ok);
            // isNull is asked besides ok, because a null QVariant that has a number type can
            // convert to 0 with ok set, and an unknown value would come back as 0.
            if (!v.isNull() && ok) r.*member = T(n);
          }};
}

// Upper-case hexadecimal of at least digits digits.
template <typename T, std::optional<T> ChipRecord::*member, int digits>
ChipRecordField Hex(const char* name) {
  return {name,
          [](const ChipRecord& r) {
            // digits is a minimum: with 4, the address 0x1F gives "001F", while 0x12345 keeps its
            // five digits.
            return r.*member ? QVariant(QString("%1").arg(qulonglong(*(r.*member)), digits, 16, QChar('0')).toUpper())
                             : QVariant();
          },
          [](ChipRecord& r, const QVariant& v) {
            bool ok = false;
            const qulonglong n = v.toString().toULongLong(&ok, 16);
            // An empty text, which a null becomes, is no number: ok is false and the member stays
            // unset.
            if (ok) r.*member = T(n);
          }};
}

}  // namespace

// Padded and in upper case like the Hex fields of 8 digits, so that one value has the same text in
// both.
QString Crc32Field(uint32_t crc) { return QString("%1").arg(crc, 8, 16, QChar('0')).toUpper(); }

const std::vector<ChipRecordField>& ChipRecordFields() {
  // Built once, at the first call. id has to stay first: History::Read takes column 0 as the key
  // for a record's steps.
  static const std::vector<ChipRecordField> fields = {
      Number<qint64, &ChipRecord::id>("id"),
      {"started", [](const ChipRecord& r) { return QVariant(r.started); },
       [](ChipRecord& r, const QVariant& v) { r.started = v.toString(); }},
      {"ended", [](const ChipRecord& r) { return QVariant(r.ended); },
       [](ChipRecord& r, const QVariant& v) { r.ended = v.toString(); }},
      Text<&ChipRecord::host>("host"),
      Text<&ChipRecord::operatorText>("operator"),
      Text<&ChipRecord::command>("command"),
      Text<&ChipRecord::port>("port"),
      Text<&ChipRecord::byId>("by_id"),
      Text<&ChipRecord::usbSerial>("usb_serial"),
      Text<&ChipRecord::firmware>("firmware"),
      Text<&ChipRecord::device>("device"),
      Text<&ChipRecord::file>("file"),
      Number<qint64, &ChipRecord::fileSize>("file_size"),
      Hex<uint32_t, &ChipRecord::chipCrc32, 8>("chip_crc32"),
      // Decimal, as the serial file has it, in a text: it may pass what a JSON number holds exactly.
      {"serial",
       [](const ChipRecord& r) { return r.serial ? QVariant(QString::number(qulonglong(*r.serial))) : QVariant(); },
       [](ChipRecord& r, const QVariant& v) {
         bool ok = false;
         // Parsed as unsigned, so the range goes up to 18446744073709551615, which the qint64 of
         // Number could not hold.
         if (const qulonglong n = v.toString().toULongLong(&ok); ok) r.serial = n;
       }},
      Text<&ChipRecord::serialState>("serial_state"),
      Hex<int32_t, &ChipRecord::address, 4>("address"),
      {"exit_code", [](const ChipRecord& r) { return QVariant(qint64(r.exitCode)); },
       [](ChipRecord& r, const QVariant& v) { r.exitCode = v.toInt(); }},
      Text<&ChipRecord::result>("result"),
      Text<&ChipRecord::version>("version"),
      Text<&ChipRecord::commandLine>("command_line"),
      Text<&ChipRecord::job>("job"),
      Text<&ChipRecord::jobDigest>("job_digest"),
      Text<&ChipRecord::filePath>("file_path"),
      Text<&ChipRecord::imageSha256>("image_sha256"),
      Hex<uint32_t, &ChipRecord::imageCrc32, 8>("image_crc32"),
      Hex<int32_t, &ChipRecord::serialAddress, 4>("serial_address"),
      Number<int, &ChipRecord::serialWidth>("serial_width"),
      Text<&ChipRecord::serialEncoding>("serial_encoding"),
      Text<&ChipRecord::serialBytes>("serial_bytes"),
      Text<&ChipRecord::runId>("run_id"),
      Number<int, &ChipRecord::round>("round"),
      Text<&ChipRecord::unit>("unit"),
      Text<&ChipRecord::devicePath>("device_path"),
  };
  return fields;
}
