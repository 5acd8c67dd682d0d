/*
 * Checks the serial number options against each other and leaves the finished field in o.serial.
 * ChooseSerialEncoding can run while the line is being read; ResolveSerialOptions has to wait
 * until its end, since it needs the encoding, the end and the source of the numbers together. The
 * first conflict found is returned and ends the check.
 */
#include "cli/SerialOptions.h"

#include "cli/CliOptionRows.h"
#include "cli/CliOptions.h"
#include "production/History.h"

MaybeProblem ResolveSerialOptions(CliOptions& o) {
  if (!o.serialPool.isEmpty()) {
    if (o.serialText.isEmpty())
      return Problem("--serial-pool needs --serial ADDR:WIDTH:START[:STEP]: where the number goes, and the range the"
                     " pool is made with");
    if (!o.serialFile.isEmpty() || !o.serialList.isEmpty())
      return Problem("give one of --serial-file, --serial-list and --serial-pool: the place the numbers come from");
    // A job names its pool; the line database is given when the job runs.
    if (!o.makingJob && !IsLineDatabaseUrl(o.historyPath))
      return Problem("--serial-pool needs --history postgresql://USER@HOST:PORT/DBNAME: the pool is kept in the line"
                     " database");
  }
  // The pool's checks come before this return, or --serial-pool without --serial would pass
  // unnoticed.
  if (o.serialText.isEmpty()) return {};
  // With no encoding chosen the field is BinLe.
  const Result<SerialField> field = ParseSerialField(o.serialText, o.serialEncoding.value_or(SerialEncoding::BinLe));
  if (!field) return Problem(QString("--serial %1: %2").arg(o.serialText, field.Fault().text));
  o.serial = *field;
  if (!o.serialFile.isEmpty() && !o.serialList.isEmpty())
    return Problem("give --serial-file or --serial-list, not both: a number is counted or taken from the list");
  if (o.serialEnd) {
    if (!o.serialList.isEmpty()) return Problem("--serial-end ends a range counted from START, not --serial-list");
    // The end is judged against the parsed field, so o.serial has to be set by now.
    if (const auto fault = SerialEndFault(*o.serial, *o.serialEnd))
      return Problem(QString("--serial-end %1: %2").arg(*o.serialEnd).arg(fault->text));
    o.serial->end = o.serialEnd;
  }
  return {};
}

MaybeProblem ChooseSerialEncoding(CliOptions& o, const QString& name) {
  const auto encoding = SerialEncodingNamed(name);
  if (!encoding) return Problem("expected " + InWords(SerialEncodingNames(), ", ", " or "));
  // Naming the same encoding twice is accepted; only a different second one is refused.
  if (o.serialEncoding && *o.serialEncoding != *encoding)
    return Problem("--serial-be writes bin-be; give one of --serial-be and --serial-encoding");
  o.serialEncoding = encoding;
  return {};
}
