#include <QCoreApplication>
#include <cstdio>

#include "cli/CliOptions.h"
#include "cli/CliRun.h"
#include "cli/ExitCodes.h"
#include "cli/RunReport.h"
#include "cli/StopSignals.h"

static void Print(FILE* stream, const QString& text) {
  const QByteArray bytes = text.toLocal8Bit();
  std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stream);
  std::fflush(stream);
}

int main(int argc, char* argv[]) {
  QCoreApplication app(argc, argv);
  const QStringList arguments = app.arguments().mid(1);
  QString error;
  CliOptions partial;
  const std::optional<CliOptions> options = ParseCliOptions(arguments, &error, &partial);
  if (!options) {
    Print(stderr, "quorven-cli: " + error + "\nquorven-cli --help lists the commands and options.\n");
    if (partial.json) {
      RunReport report;
      report.command = partial.command;
      report.exitCode = ExitUsage;
      report.error = error;
      Print(stdout, QString::fromUtf8(report.Json()));
    }
    return ExitUsage;
  }
  if (options->help) {
    Print(stdout, HelpText());
    return ExitSucceeded;
  }
  if (options->version) {
    Print(stdout, VersionText());
    return ExitSucceeded;
  }
  StopSignals stop;
  return RunCommand(*options, stop);
}
