/*
 * Reads the chip records that match the options and either prints them in one format or copies
 * them to the line database. RunHistoryCommand refuses conflicting options before it opens
 * anything, then opens, reads and chooses the output. Errors go to stderr through Refuse, whose
 * return value serves as the exit status.
 */
#include "cli/HistoryCommand.h"

#include <QFile>
#include <cstdio>

#include "cli/CliOptions.h"
#include "cli/HistoryReport.h"
#include "production/ExitCodes.h"
#include "production/History.h"

namespace {

int Refuse(const QString& why) {
  std::fprintf(stderr, "quorven-cli history: %s\n", qPrintable(why));
  return ExitUsage;
}

SummaryBy SummaryOf(const QString& by) {
  // Any other text, an empty one included, falls to the summary by device and day.
  if (by == "unit") return SummaryBy::Unit;
  if (by == "operator") return SummaryBy::Operator;
  return SummaryBy::DeviceAndDay;
}

// Into the line database, each record once: a station that worked alone joins a line.
int CopyRecords(const QList<ChipRecord>& records, const QString& to) {
  History line;
  // An unreachable database gets its own exit status: the comma prints the message through Refuse
  // and drops the usage status it returns.
  if (const auto problem = line.Open(to)) return line.Unreachable() ? (Refuse(problem->text), ExitLinkFailed) : Refuse(problem->text);
  int copied = 0;
  for (const ChipRecord& r : records) {
    const Result<bool> written = line.WriteOnce(r);
    if (!written)
      return Refuse(QString("%1 (%2 of %3 records copied before)").arg(written.Fault().text).arg(copied).arg(records.size()));
    // Only records newly written count: of 10 with 4 already present, the report says 6 of 10.
    copied += *written ? 1 : 0;
  }
  std::printf("Copied %d of %lld records to the line database at %s; the others were there already.\n", copied,
              qlonglong(records.size()), qPrintable(line.Where()));
  std::fflush(stdout);
  return ExitSucceeded;
}

}  // namespace

int RunHistoryCommand(const CliOptions& options) {
  if (int(options.csv) + int(options.json) + int(options.summary) > 1)
    return Refuse("give one of --csv, --json and --summary");
  if (!options.summaryBy.isEmpty() && !options.summary) return Refuse("--by needs --summary");
  const QString path = options.historyPath.isEmpty() ? History::DefaultPath() : options.historyPath;

  // A database URL is no file to look for, so only a path is tested for existence.
  if (!IsLineDatabaseUrl(path) && !QFile::exists(path)) return Refuse(path + ": no history has been written there");
  History history;
  if (const auto problem = history.Open(path)) return Refuse(problem->text);
  // The filter is filled by position, so these values must stay in the order its type declares.
  const Result<QList<ChipRecord>> read = history.Read(
      {options.since, options.device, options.historySerial, options.unit, options.runId, options.imageSha256});
  if (!read) return Refuse(read.Fault().text);
  const QList<ChipRecord>& records = *read;
  // Copying comes before the formats: the same filters apply, but no report is printed.
  if (!options.copyTo.isEmpty()) return CopyRecords(records, options.copyTo);
  const QByteArray text = options.json      ? HistoryJson(records)
                          : options.csv     ? HistoryCsv(records).toUtf8()
                          : options.summary ? HistorySummary(records, SummaryOf(options.summaryBy)).toUtf8()
                                            : HistoryTable(records).toUtf8();
  std::fwrite(text.constData(), 1, size_t(text.size()), stdout);
  std::fflush(stdout);
  return ExitSucceeded;
}
