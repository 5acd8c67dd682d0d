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
  if (by == "unit") return SummaryBy::Unit;
  if (by == "operator") return SummaryBy::Operator;
  return SummaryBy::DeviceAndDay;
}

}  // namespace

int RunHistoryCommand(const CliOptions& options) {
  if (int(options.csv) + int(options.json) + int(options.summary) > 1)
    return Refuse("give one of --csv, --json and --summary");
  if (!options.summaryBy.isEmpty() && !options.summary) return Refuse("--by needs --summary");
  const QString path = options.historyPath.isEmpty() ? History::DefaultPath() : options.historyPath;

  if (!QFile::exists(path)) return Refuse(path + ": no history has been written there");
  History history;
  if (const QString fault = history.Open(path); !fault.isEmpty()) return Refuse(fault);
  QString error;
  const QList<ChipRecord> records = history.Read(
      {options.since, options.device, options.historySerial, options.unit, options.runId, options.imageSha256}, &error);
  if (!error.isEmpty()) return Refuse(error);
  const QByteArray text = options.json      ? HistoryJson(records)
                          : options.csv     ? HistoryCsv(records).toUtf8()
                          : options.summary ? HistorySummary(records, SummaryOf(options.summaryBy)).toUtf8()
                                            : HistoryTable(records).toUtf8();
  std::fwrite(text.constData(), 1, size_t(text.size()), stdout);
  std::fflush(stdout);
  return ExitSucceeded;
}
