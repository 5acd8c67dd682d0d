#include "cli/HistoryCommand.h"

#include <QDate>
#include <QFile>
#include <cstdio>

#include "cli/CommandArguments.h"
#include "cli/ExitCodes.h"
#include "cli/History.h"
#include "cli/HistoryReport.h"

namespace {

int Refuse(const QString& why) {
  std::fprintf(stderr, "quorven-cli history: %s\n", qPrintable(why));
  return ExitUsage;
}

}  // namespace

int RunHistoryCommand(const QStringList& arguments) {
  QString error;
  const auto args =
      ParseCommandArguments(arguments, {"csv", "json", "summary"}, {"history", "since", "device"}, &error);
  if (!args) return Refuse(error);
  if (!args->positional.isEmpty()) return Refuse("takes no words besides its options, not \"" + args->positional[0] + "\"");
  if (int(args->Has("csv")) + int(args->Has("json")) + int(args->Has("summary")) > 1)
    return Refuse("give one of --csv, --json and --summary");
  const QString since = args->Value("since");
  if (!since.isEmpty() && !QDate::fromString(since.left(10), Qt::ISODate).isValid())
    return Refuse(QString("--since %1: expected a day as YYYY-MM-DD").arg(since));
  const QString path = args->Has("history") ? args->Value("history") : History::DefaultPath();

  if (!QFile::exists(path)) return Refuse(path + ": no history has been written there");
  History history;
  if (const QString fault = history.Open(path); !fault.isEmpty()) return Refuse(fault);
  const QList<ChipRecord> records = history.Read({since, args->Value("device")}, &error);
  if (!error.isEmpty()) return Refuse(error);
  const QByteArray text = args->Has("json")      ? HistoryJson(records)
                          : args->Has("csv")     ? HistoryCsv(records).toUtf8()
                          : args->Has("summary") ? HistorySummary(records).toUtf8()
                                                 : HistoryTable(records).toUtf8();
  std::fwrite(text.constData(), 1, size_t(text.size()), stdout);
  std::fflush(stdout);
  return ExitSucceeded;
}
