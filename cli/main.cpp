/*
 * Starts the command line program, picks the command and returns its exit status. The job and
 * admin-password commands take their arguments before the general parser; other lines go through
 * ParseCliOptions, and a refused one is reported on standard error and, where asked for, in the
 * log and as JSON. The streams, the broken pipe and the argument encoding are dealt with before a
 * command can run.
 */
#include <QCoreApplication>
#include <QFile>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "app/StandardStreams.h"
#include "app/StopSignals.h"
#include "cli/AdminPasswordCommand.h"
#include "cli/CliOptionRows.h"
#include "cli/CliOptions.h"
#include "cli/CliRun.h"
#include "cli/FileRoles.h"
#include "cli/HistoryCommand.h"
#include "cli/JobCommand.h"
#include "cli/PortsCommand.h"
#include "cli/RawArguments.h"
#include "cli/RunLog.h"
#include "cli/RunReport.h"
#include "cli/StationRun.h"
#include "production/ExitCodes.h"
#include "production/History.h"
#include "production/ShellQuote.h"

// False when the stream did not take it all (a full disk, a closed pipe).
static bool Print(FILE* stream, const QString& text) {
  // Setting errno here gives Printed a reason to show, as no write has failed to set one.
  if (stream == stdout && StandardOutputWasClosed()) {
    errno = EBADF;
    return false;
  }
  const QByteArray bytes = text.toLocal8Bit();
  // fwrite may leave the text in the stream's buffer, so a full disk can first show at the flush;
  // both have to succeed.
  return std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stream) == size_t(bytes.size()) &&
         std::fflush(stream) == 0;
}

// Help or version text that cannot be written ends in ExitUsage, so a script does not take missing
// output for success.
static int Printed(const QString& text) {
  if (Print(stdout, text)) return ExitSucceeded;
  Print(stderr, QString("quorven-cli: standard output cannot be written: %1\n").arg(std::strerror(errno)));
  return ExitUsage;
}

int main(int argc, char* argv[]) {
  KeepStandardStreamsOpen();
  QCoreApplication app(argc, argv);
  // With the signal ignored, writing to a closed pipe fails with an error that Print can report,
  // instead of ending the process.
  IgnoreBrokenPipe();
  if (const std::optional<int> undecodable = FirstUndecodableArgument(argc, argv)) {
    Print(stderr, QString("quorven-cli: argument %1 (%2) is not valid UTF-8; file names are read and written as"
                          " UTF-8, so it would name another file. Nothing was done.\n")
                      .arg(*undecodable)
                      .arg(QFile::decodeName(argv[*undecodable])));
    return ExitUsage;
  }
  const QStringList arguments = app.arguments().mid(1);
  if (arguments.value(0) == "job") {
    StopSignals stop;
    return RunJobCommand(arguments.mid(1), stop);
  }
  if (arguments.value(0) == "admin-password") return RunAdminPasswordCommand(arguments.mid(1));
  // When parsing is refused, options holds a fault and no values, so the log path, the JSON switch
  // and the command name are read from partial.
  CliOptions partial;
  const Result<CliOptions> options = ParseCliOptions(arguments, &partial);
  if (!options) {
    // A password given in a line database's URL is refused, and not repeated anywhere.
    const QString error = WithoutPasswords(options.Fault().text);
    // ports, history and station, given first, refuse in their own name.
    const CliCommandRow* first = CommandRowNamed(arguments.value(0));
    // This returns before the log and the JSON report below, so a refusal of these commands goes
    // to standard error alone.
    if (first && first->reader != ForRun) {
      Print(stderr, QString("quorven-cli %1: %2\n").arg(first->name, error) +
                        (first->reader == ForStation ? "quorven-cli --help lists the commands and options.\n" : ""));
      return ExitUsage;
    }
    Print(stderr, "quorven-cli: " + error + "\nquorven-cli --help lists the commands and options.\n");
    // A station's log keeps the refused line too: a script that went wrong
    // shows there, unless the log is a file another option names.
    RunLog log;
    // The order matters: the clash is tested before Open, so a log path that another option also
    // names is not opened.
    if (!partial.logPath.isEmpty() && !FileRoleClash(FileRolesOf(partial)) && !log.Open(partial.logPath)) {
      // The whole command line is logged, so it goes through WithoutPasswords just as the error
      // text did.
      log.Line(WithoutPasswords("quorven-cli " + ShellQuoted(arguments)));
      log.Line(error);
      log.Line(QString("Result: %1 (exit status %2)").arg(ResultName(ExitUsage)).arg(int(ExitUsage)));
    }
    if (partial.json) {
      RunReport report;
      report.command = partial.command;
      report.exitCode = ExitUsage;
      report.error = error;
      Print(stdout, QString::fromUtf8(report.Json()));
    }
    return ExitUsage;
  }
  if (options->help) return Printed(HelpText());
  if (options->version) return Printed(VersionText());
  if (options->command == "ports") return RunPortsCommand(*options);
  if (options->command == "history") return RunHistoryCommand(*options);
  // Declared after app, so it is destroyed before it, and it outlives the command that uses it.
  // The ports and history commands have returned by now and run without it.
  StopSignals stop;
  if (options->command == "station") return RunStation(*options, stop);
  return RunCommand(*options, stop);
}
