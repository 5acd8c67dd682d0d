/*
 * Checks the parts of the command line by calling their functions directly, without a rig or a
 * simulated unit: option parsing, serial numbers, port and device choice, progress text, exit
 * codes and the JSON report. Most tests are tables in which a leading "!" marks the expected
 * result as part of an error message. Others compare the option rows with the man page and --help,
 * so that an option added in one place and forgotten in another fails here. Buffer, Devices and
 * DeviceCount are shared by the whole process, so a test that uses them sets them first.
 */
#include <QtTest/QtTest>
#include <cstdio>

#include "app/modFunc.h"
#include "buffer/Buffer.h"
#include "cli/CliOptionRows.h"
#include "cli/CliOptions.h"
#include "cli/CliTarget.h"
#include "cli/ProgressMeter.h"
#include "cli/RunReport.h"
#include "ops/RunClock.h"
#include "production/ExitCodes.h"
#include "production/SerialNumber.h"

using namespace modFunc;

namespace {

// What a parse gave, in one line that a table row can state.
QString Summary(const CliOptions& o) {
  QStringList parts;
  if (!o.command.isEmpty()) parts << o.command;
  // The format is shown only with a FILE, since it may come from the file's name.
  if (!o.file.isEmpty()) parts << "file=" + o.file << FormatFlag(o.FileFormat());
  if (!o.port.isEmpty()) parts << "port=" + o.port;
  if (!o.device.isEmpty()) parts << "device=" + o.device;
  if (!o.folder.isEmpty()) parts << "folder=" + o.folder;
  // Both offsets appear as soon as one is set, and in decimal although they are typed in
  // hexadecimal: 100 shows as 256.
  if (o.fileOffset || o.bufferOffset) parts << QString("offsets=%1,%2").arg(o.fileOffset).arg(o.bufferOffset);
  // The address prints in hexadecimal and the other numbers in decimal, so 7FF0:4:0x10:2 becomes
  // 7ff0:4:16:2 followed by the encoding's name.
  if (o.serial)
    parts << QString("serial=%1:%2:%3:%4:%5")
                 .arg(o.serial->address, 0, 16)
                 .arg(o.serial->width)
                 .arg(o.serial->start)
                 .arg(o.serial->step)
                 .arg(SerialEncodingName(o.serial->encoding));
  if (o.serial && o.serial->end) parts << QString("serial-end=%1").arg(*o.serial->end);
  if (!o.serialFile.isEmpty()) parts << "serial-file=" + o.serialFile;
  if (!o.serialList.isEmpty()) parts << "serial-list=" + o.serialList;
  if (o.repeat) parts << "repeat";
  if (o.json) parts << "json";
  if (o.quiet) parts << "quiet";
  if (o.allowOutside) parts << "allow-outside";
  if (o.verifyAll) parts << "all";
  if (!o.logPath.isEmpty()) parts << "log=" + o.logPath;
  // The list is shown only for more than one port, as a single one already stands under port=.
  // When --port is repeated, port= holds the last of them and ports= holds them all in order.
  if (o.ports.size() > 1) parts << "ports=" + o.ports.join(',');
  if (o.probe) parts << "probe";
  if (!o.historyPath.isEmpty()) parts << "history=" + o.historyPath;
  if (o.noHistory) parts << "no-history";
  if (!o.since.isEmpty()) parts << "since=" + o.since;
  if (o.csv) parts << "csv";
  if (o.summary) parts << "summary";
  // These are the words a station hands on to its workers. They come near the end because they can
  // contain spaces, which separate the parts.
  if (!o.workerArguments.isEmpty()) parts << "workers: " + o.workerArguments.join(' ');
  if (o.help) parts << "help";
  if (o.version) parts << "version";
  return parts.join(' ');
}

// The option names ("--probe" as "probe") a text holds.
QSet<QString> OptionWords(const QString& text) {
  QSet<QString> words;
  // At least one letter must follow the two dashes, so the bare "--" that ends the options is not
  // taken for a name. The match stops at the first character that is neither a small letter nor a
  // dash, such as "=".
  const QRegularExpression word("--([a-z][a-z-]*)");
  // A set keeps a name once, however often the text mentions it.
  for (auto m = word.globalMatch(text); m.hasNext();) words << m.next().captured(1);
  return words;
}

QString ReadBack(FILE* file) {
  // Going back to the start also allows the switch from writing to reading, which a C stream does
  // not permit without repositioning or flushing.
  std::rewind(file);
  QByteArray text;
  char chunk[512];
  size_t n;
  while ((n = std::fread(chunk, 1, sizeof chunk, file)) > 0) text.append(chunk, qsizetype(n));
  return QString::fromLocal8Bit(text);
}

}  // namespace

// The command line's own pieces, without a unit: what the arguments mean,
// the serial-number arithmetic, the progress text, the JSON and the exit codes.
class CliPiecesTest : public QObject {
  Q_OBJECT

private slots:
  // Each row gives the arguments without the program's name and either the exact Summary of the
  // parse or a piece of the error. A change to Summary's wording or order therefore affects every
  // accepting row.
  void parsesCommandLines_data() {
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("summary");  // or, starting with "!", part of the error
    QTest::newRow("detect") << QStringList{"detect"} << "detect";
    QTest::newRow("devices") << QStringList{"devices"} << "devices";
    QTest::newRow("format from the name: hex") << QStringList{"read", "a.hex"} << "read file=a.hex hex";
    QTest::newRow("format from the name: HEX") << QStringList{"verify", "A.HEX"} << "verify file=A.HEX hex";
    // The suffix is matched in small or in capital letters; a mixture is not recognised as hex and
    // falls back to bin.
    QTest::newRow("format from the name: .Hex is binary") << QStringList{"verify", "a.Hex"} << "verify file=a.Hex bin";
    QTest::newRow("format from the name: S-records") << QStringList{"program", "a.S19"} << "program file=a.S19 srec";
    QTest::newRow("format given") << QStringList{"program", "a.dat", "--format", "hex"} << "program file=a.dat hex";
    QTest::newRow("format given: srec") << QStringList{"program", "a.hex", "--format", "SREC"} << "program file=a.hex srec";
    // Shows the bases side by side: --file-offset 100 is hexadecimal and gives 256, 0x8000 gives
    // 32768, and a START of 0x10 gives 16.
    QTest::newRow("every option") << QStringList{"--port", "COM3", "--device", "27c64", "--folder", "/x", "program",
                                                 "img.bin", "--file-offset", "100", "--buffer-offset", "0x8000",
                                                 "--serial", "7FF0:4:0x10:2", "--serial-be", "--serial-file", "n.txt",
                                                 "--repeat", "--json", "--quiet", "--log", "l.txt"}
                                  << "program file=img.bin bin port=COM3 device=27c64 folder=/x offsets=256,32768 "
                                     "serial=7ff0:4:16:2:bin-be serial-file=n.txt repeat json quiet log=l.txt";
    // START and STEP may be left out and are then both 1, in the encoding bin-le.
    QTest::newRow("serial defaults") << QStringList{"auto", "a.hex", "--serial", "10:2"}
                                     << "auto file=a.hex hex serial=10:2:1:1:bin-le";
    QTest::newRow("option=value") << QStringList{"--port=/dev/ttyACM0", "erase"} << "erase port=/dev/ttyACM0";
    // Help is given even when the command is unknown, so a user who mistyped it still gets the
    // text asked for.
    QTest::newRow("help wins") << QStringList{"frob", "--help"} << "help";
    QTest::newRow("version") << QStringList{"--version"} << "version";
    QTest::newRow("no command") << QStringList{} << "!no command";
    QTest::newRow("unknown command") << QStringList{"burn"} << "!\"burn\" is not a command";
    QTest::newRow("unknown option") << QStringList{"erase", "--fast"} << "!fast";
    QTest::newRow("missing FILE") << QStringList{"program"} << "!program needs a FILE";
    QTest::newRow("FILE where none is taken") << QStringList{"erase", "a.bin"} << "!erase takes no FILE";
    QTest::newRow("two FILEs") << QStringList{"read", "a.bin", "b.bin"} << "!read takes one FILE";
    QTest::newRow("bad format") << QStringList{"read", "a.bin", "--format", "s19"} << "!expected hex, bin or srec";
    QTest::newRow("format without a FILE") << QStringList{"lock", "--format", "hex"} << "!--format applies to a FILE";
    QTest::newRow("offset not hex") << QStringList{"verify", "a.bin", "--file-offset", "12G"}
                                    << "!--file-offset 12G: expected a hexadecimal number";
    // The value has nine digits, one more than allowed, and is refused for its length.
    QTest::newRow("offset over 8 digits") << QStringList{"verify", "a.bin", "--buffer-offset", "100000000"}
                                          << "!at most 8 digits";
    QTest::newRow("offsets do not apply to read") << QStringList{"read", "a.bin", "--buffer-offset", "10"}
                                                  << "!applies to loading a FILE";
    QTest::newRow("serial for verify") << QStringList{"verify", "a.bin", "--serial", "0:1"}
                                       << "!--serial applies to program and auto";
    QTest::newRow("serial-be alone") << QStringList{"program", "a.bin", "--serial-be"} << "!--serial-be needs --serial";
    QTest::newRow("serial-file alone") << QStringList{"program", "a.bin", "--serial-file", "n"}
                                       << "!--serial-file needs --serial";
    // The field is judged only after all options are read, so the encoding may come before or
    // after it. The end has twelve digits, exactly what a field of 12 ASCII bytes can hold.
    QTest::newRow("serial encoding before the field")
        << QStringList{"program", "a.bin", "--serial-encoding", "ascii-dec", "--serial", "10:12:7", "--serial-end",
                       "999999999999"}
        << "program file=a.bin bin serial=10:12:7:1:ascii-dec serial-end=999999999999";
    // Saying the same thing twice is accepted; the row below shows that --serial-be with a
    // different encoding is not.
    QTest::newRow("serial-be is bin-be") << QStringList{"program", "a.bin", "--serial", "10:2", "--serial-be",
                                                        "--serial-encoding", "bin-be"}
                                         << "program file=a.bin bin serial=10:2:1:1:bin-be";
    QTest::newRow("serial-be against another encoding")
        << QStringList{"program", "a.bin", "--serial", "10:2", "--serial-encoding", "bcd", "--serial-be"}
        << "!--serial-be writes bin-be";
    QTest::newRow("unknown encoding") << QStringList{"program", "a.bin", "--serial", "10:2", "--serial-encoding", "hex"}
                                      << "!expected bin-le, bin-be, bcd, ascii-dec or ascii-hex";
    // BCD packs two digits into a byte. The largest 64-bit number has 20 digits, so 10 bytes are
    // the widest field that makes sense and 11 are refused.
    QTest::newRow("a width beyond the encoding's") << QStringList{"program", "a.bin", "--serial", "10:11",
                                                                  "--serial-encoding", "bcd"}
                                                   << "!--serial 10:11: WIDTH must be a decimal number of bytes from 1"
                                                      " to 10 as bcd";
    // ASCII takes one byte per digit, so 100 needs three bytes although its binary form would fit
    // in one.
    QTest::newRow("a START the encoding cannot write")
        << QStringList{"auto", "a.bin", "--serial", "10:2:100", "--serial-encoding", "ascii-dec"}
        << "!the serial number 100 does not fit in 2 bytes as ascii-dec";
    QTest::newRow("serial-end below START") << QStringList{"program", "a.bin", "--serial", "10:2:50", "--serial-end", "49"}
                                            << "!--serial-end 49: the range's end 49 lies below its START 50";
    // One binary byte ends at 255, so a range up to 256 could never be finished and is refused at
    // once.
    QTest::newRow("serial-end past the field")
        << QStringList{"program", "a.bin", "--serial", "10:1", "--serial-end", "256"}
        << "!--serial-end 256: the serial number 256 does not fit in 1 byte, so the range cannot reach it";
    QTest::newRow("serial-end alone") << QStringList{"program", "a.bin", "--serial-end", "9"}
                                      << "!--serial-end needs --serial";
    QTest::newRow("serial list") << QStringList{"program", "a.bin", "--serial", "10:4", "--serial-list", "l.csv"}
                                 << "program file=a.bin bin serial=10:4:1:1:bin-le serial-list=l.csv";
    QTest::newRow("serial list and file")
        << QStringList{"program", "a.bin", "--serial", "10:4", "--serial-list", "l.csv", "--serial-file", "n"}
        << "!give --serial-file or --serial-list, not both";
    // A list brings its own end, and --serial-end would contradict it.
    QTest::newRow("serial list and an end")
        << QStringList{"program", "a.bin", "--serial", "10:4", "--serial-list", "l.csv", "--serial-end", "9"}
        << "!--serial-end ends a range counted from START, not --serial-list";
    QTest::newRow("repeat for read") << QStringList{"read", "a.bin", "--repeat"} << "!--repeat applies to";
    QTest::newRow("empty port") << QStringList{"--port=", "detect"} << "!--port needs a value";
    // A word that looks like an option is not swallowed as a value. Otherwise a forgotten port
    // name would silently take --json away.
    QTest::newRow("a value is never an option") << QStringList{"--port", "--json", "detect"}
                                                << "!--port needs a value, not the option \"--json\"";
    QTest::newRow("value missing at the end") << QStringList{"detect", "--device"} << "!--device needs a value";
    // The short and the long form count as one option, so giving both is a repetition.
    QTest::newRow("an option twice") << QStringList{"-p", "1", "detect", "--port", "2"} << "!--port is given twice";
    QTest::newRow("a switch twice") << QStringList{"-q", "erase", "--quiet"} << "!--quiet is given twice";
    QTest::newRow("a switch takes no value") << QStringList{"--json=1", "erase"} << "!--json takes no value";
    QTest::newRow("short forms") << QStringList{"-p", "3", "-d", "2", "-f", "hex", "-q", "program", "x"}
                                 << "program file=x hex port=3 device=2 quiet";
    QTest::newRow("-h") << QStringList{"-h"} << "help";
    QTest::newRow("-V") << QStringList{"-V"} << "version";
    QTest::newRow("a long name with one dash") << QStringList{"-port", "3", "detect"} << "!Unknown option 'port'";
    // After the bare dashes a word that starts with a dash is taken as the FILE.
    QTest::newRow("-- ends the options") << QStringList{"--json", "read", "--", "-odd.bin"}
                                         << "read file=-odd.bin bin json";
    QTest::newRow("- is a file") << QStringList{"program", "-", "--format", "hex"} << "program file=- hex";
    QTest::newRow("hexadecimal with H") << QStringList{"verify", "a.bin", "--file-offset", "100H", "--buffer-offset",
                                                       "0x20"}
                                        << "verify file=a.bin bin offsets=256,32";
    // Either mark of a hexadecimal number is accepted, but not both on the same number.
    QTest::newRow("0x and H at once") << QStringList{"verify", "a.bin", "--file-offset", "0x100H"}
                                      << "!expected a hexadecimal number";
    QTest::newRow("serial address with H") << QStringList{"auto", "a.hex", "--serial", "7FF0H:2:10"}
                                           << "auto file=a.hex hex serial=7ff0:2:10:1:bin-le";
    QTest::newRow("all for read") << QStringList{"read", "a.bin", "--all"} << "!--all applies to verify, not to read";
    QTest::newRow("allow-outside for erase") << QStringList{"erase", "--allow-outside"} << "!--allow-outside applies to";

    // ports, history and station read the same rows, each its own of them.
    QTest::newRow("ports: every option") << QStringList{"ports", "--probe", "--json", "-p", "a", "--port", "b"}
                                         << "ports port=b json ports=a,b probe";
    QTest::newRow("ports: a word") << QStringList{"ports", "--probe", "x"}
                                   << "!takes no words besides its options, not \"x\"";
    QTest::newRow("ports: a single run's option")
        << QStringList{"ports", "--log", "l.txt"} << "!ports takes no --log; its options are --port, --json, --probe";
    QTest::newRow("ports: a switch twice") << QStringList{"ports", "--probe", "--probe"} << "!--probe is given twice";
    // Help wins over an unknown option too, just as it does for a single run.
    QTest::newRow("ports: help") << QStringList{"ports", "--fast", "--help"} << "help";
    // ports has its own reader for its options, which is chosen by the first word, so nothing may
    // stand before it.
    QTest::newRow("ports after an option") << QStringList{"--json", "ports"} << "!ports comes first";
    QTest::newRow("history: every option")
        << QStringList{"history", "--history=h.db", "--since", "2026-12-18", "-d", "AT89C52", "--summary"}
        << "history device=AT89C52 history=h.db since=2026-12-18 summary";
    QTest::newRow("history: since with a time") << QStringList{"history", "--since", "2026-12-18T10:00", "--csv"}
                                                << "history since=2026-12-18T10:00 csv";
    // The shape is right but there is no month 13: the value has to be a real day.
    QTest::newRow("history: since not a day") << QStringList{"history", "--since", "2026-13-01"}
                                              << "!--since 2026-13-01: expected a day as YYYY-MM-DD";
    QTest::newRow("history: a port") << QStringList{"history", "--port", "1"} << "!history takes no --port";
    QTest::newRow("history: a value is never an option") << QStringList{"history", "--device", "--json"}
                                                         << "!--device needs a value, not the option \"--json\"";
    // The station keeps the ports, -q, --repeat, --json and the history for itself. The rest goes
    // to the workers in the order given, including the bare dashes, without which a worker would
    // take -odd for an option.
    QTest::newRow("station: its own options and its workers'")
        << QStringList{"station", "-p", "a", "--port=b", "-q", "--repeat", "--json", "--history", "h.db", "-d", "X",
                       "program", "f.hex", "--log", "l.txt", "--", "-odd"}
        << "station port=b device=X repeat json quiet log=l.txt ports=a,b history=h.db "
           "workers: -d X program f.hex --log l.txt -- -odd";
    QTest::newRow("station: no history") << QStringList{"station", "--port", "a", "--no-history", "erase"}
                                         << "station port=a no-history workers: erase";
    QTest::newRow("station: an option of ports") << QStringList{"station", "--port", "a", "--probe", "erase"}
                                                 << "!--probe applies to ports, not to station";
    // Options meant for the workers are still checked by the station, so the mistake shows once
    // and not in every worker.
    QTest::newRow("station: a worker's option twice")
        << QStringList{"station", "--port", "a", "-d", "1", "erase", "--device", "2"} << "!--device is given twice";
    // An option that belongs to another command gets an error naming that command, not the one for
    // unknown options.
    QTest::newRow("ports' option for a single run") << QStringList{"erase", "--probe"}
                                                    << "!--probe applies to ports, not to erase";
    QTest::newRow("history's option for a single run") << QStringList{"read", "a.bin", "--since", "2026-12-18"}
                                                       << "!--since applies to history, not to read";
    QTest::newRow("station's option for a single run") << QStringList{"program", "a.bin", "--no-history"}
                                                       << "!--no-history applies to station, not to program";
  }
  void parsesCommandLines() {
    QFETCH(QStringList, args);
    QFETCH(QString, summary);
    const Result<CliOptions> options = ParseCliOptions(args);
    // The fault is asked for only when the parse failed; an accepted parse has none to give.
    const QString error = options ? QString() : options.Fault().text;
    if (summary.startsWith('!')) {
      // If the arguments were accepted by mistake, the failure message shows what was understood.
      QVERIFY2(!options, qPrintable("accepted: " + (options ? Summary(*options) : QString())));
      QVERIFY2(error.contains(summary.mid(1)), qPrintable(error));
    } else {
      QVERIFY2(options, qPrintable(error));
      // Accepted rows are compared as a whole, so an option that is set without being asked for
      // fails as well, as long as Summary shows it.
      QCOMPARE(Summary(*options), summary);
    }
  }

  // The man page's option list names exactly the options the parser knows.
  void manPageListsEveryOption() {
    QFile page(QUORVEN_SOURCE_DIR "/cli/quorven-cli.1");
    QVERIFY(page.open(QIODevice::ReadOnly));
    // Man pages write an option's dashes as \-, which has to be undone before OptionWords can find
    // the names.
    const QString text = QString::fromUtf8(page.readAll()).replace("\\-", "-");
    const qsizetype from = text.indexOf(".SH OPTIONS");
    QVERIFY(from >= 0);
    // Cuts the section at the next .SH heading, so options that are mentioned in later sections do
    // not count as listed.
    const QString section = text.mid(from, text.indexOf("\n.SH ", from + 1) - from);
    QSet<QString> listed;
    const QStringList lines = section.split('\n');
    // In this section the line after .TP is the tag that names the option. Looking only there
    // leaves out names that the descriptions mention, and starting at 1 makes sure there is a line
    // before.
    for (int k = 1; k < lines.size(); ++k) {
      if (lines[k - 1] == ".TP") listed += OptionWords(lines[k]);
    }
    QSet<QString> known;
    for (const CliOptionRow& row : CliOptionRows()) {
      known << row.name;
      QVERIFY2(HelpText().contains(QString("--") + row.name), row.name);
    }
    // Comparing the sets for equality catches both directions: an option without an entry and an
    // entry for an option that is gone.
    QCOMPARE(listed, known);
  }

  // ports, history and station: the man page's part for each and the
  // command's line in --help name the options the rows give it.
  void ownCommandsNameTheirOptions_data() {
    QTest::addColumn<QString>("command");
    for (const char* command : {"ports", "history", "station"}) QTest::newRow(command) << command;
  }
  void ownCommandsNameTheirOptions() {
    QFETCH(QString, command);
    const CliCommandRow* row = CommandRowNamed(command);
    // The command must exist and have a reader of its own. The null check comes first because the
    // name is looked up in a table.
    QVERIFY(row && row->reader != ForRun);
    // Its own options, and all it takes: a station hands a single run's on.
    QSet<QString> own, taken;
    for (const CliOptionRow& option : CliOptionRows()) {
      // readers is a set of bits, one option being open to several commands. help and version are
      // left out, as the command's own line is not expected to name them.
      if ((option.readers & row->reader) && QByteArray("help version").split(' ').indexOf(option.name) < 0)
        own << option.name;
      if (option.readers & OptionsReadBy(*row)) taken << option.name;
    }
    // The line in --help has to name exactly the command's own options, no fewer and no more.
    QCOMPARE(OptionWords(QString(row->operands) + ' ' + row->help), own);

    QFile page(QUORVEN_SOURCE_DIR "/cli/quorven-cli.1");
    QVERIFY(page.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(page.readAll()).replace("\\-", "-");
    // The newline after the name keeps a longer heading that starts with the same word from
    // matching.
    const qsizetype from = text.indexOf(".SS " + command + "\n");
    QVERIFY(from >= 0);
    const QSet<QString> named = OptionWords(text.mid(from, text.indexOf("\n.SS ", from + 1) - from));
    // The man page has more freedom than --help: it must name at least the command's own options
    // and may add others, as long as the command accepts them. A failure prints the names that are
    // missing.
    QVERIFY2(named.contains(own), qPrintable(QStringList((own - named).values()).join(' ')));
    // The opposite check: a name in the text that the command would refuse is printed as the
    // failure.
    QVERIFY2(taken.contains(named), qPrintable(QStringList((named - taken).values()).join(' ')));
  }

  // troff drops a line that starts with a dot or an apostrophe it takes for
  // a request ("...", "'s"), and says so only as a warning.
  void manPagesFormatWithoutWarnings_data() {
    QTest::addColumn<QString>("page");
    for (const char* page : {"cli/quorven-cli.1", "sim/quorven-sim.1", "packaging/quorven.1"}) QTest::newRow(page) << page;
  }
  void manPagesFormatWithoutWarnings() {
    QFETCH(QString, page);
    // A missing groff fails the test instead of skipping it, so the pages cannot go unchecked
    // without notice.
    QVERIFY2(!QStandardPaths::findExecutable("groff").isEmpty(), "groff is missing; scripts/install-deps.sh installs it");
    QProcess groff;
    // The option -ww turns on all warnings and -z suppresses the formatted page, which leaves only
    // the complaints on standard error.
    groff.start("groff", {"-man", "-ww", "-z", QUORVEN_SOURCE_DIR "/" + page});
    QVERIFY(groff.waitForFinished(30000));
    QCOMPARE(groff.exitCode(), 0);
    // Warnings alone do not change the exit code, so the error stream has to be empty as well.
    QCOMPARE(QString::fromUtf8(groff.readAllStandardError()), QString());
  }

  void everyVerbNamesItsOperation() {
    for (const char* verb : {"read", "erase", "blank", "program", "verify", "lock", "auto"}) {
      // Verbs that need a FILE get one, since the parser refuses them without it and the others
      // with it. The search in one string works because erase, blank and lock do not occur within
      // it.
      const bool takesFile = QByteArray("read program verify auto").contains(verb);
      const auto options = ParseCliOptions(takesFile ? QStringList{verb, "f.bin"} : QStringList{verb});
      QVERIFY2(options && options->operation, qPrintable(QString(verb) + ": " + (options ? "" : options.Fault().text)));
    }
  }

  // A good row states the field as address, width, start and step, with the address in hexadecimal
  // and the others in decimal.
  void parsesSerialSpecs_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("field");  // address:width:start:step, or "!" and part of the error
    QTest::newRow("defaults") << "7FF0:4" << "7ff0:4:1:1";
    // START is decimal unless it carries 0x, so 100 stays 100, while the address is hexadecimal
    // with or without the prefix.
    QTest::newRow("0x address") << "0x7ff0:2:100" << "7ff0:2:100:1";
    // With the prefix FF becomes 255 and 10 becomes 16.
    QTest::newRow("hex start and step") << "0:8:0xFF:0x10" << "0:8:255:16";
    QTest::newRow("width 0") << "0:0" << "!WIDTH";
    QTest::newRow("width 9") << "0:9" << "!WIDTH";
    QTest::newRow("address not hex") << "ZZ:1" << "!ADDR";
    QTest::newRow("address past the buffer") << "11171:1" << "!ADDR";
    QTest::newRow("start not a number") << "0:2:12a" << "!START";
    // With a step of 0 every chip would get the same number.
    QTest::newRow("step 0") << "0:2:1:0" << "!STEP";
    // The first number that one byte cannot hold; START is checked when it is parsed, before a
    // chip is involved.
    QTest::newRow("start does not fit the width") << "0:1:256" << "!does not fit in 1 byte";
    QTest::newRow("too few parts") << "7FF0" << "!expected ADDR:WIDTH";
    QTest::newRow("too many parts") << "0:1:1:1:1" << "!expected ADDR:WIDTH";
  }
  void parsesSerialSpecs() {
    QFETCH(QString, text);
    QFETCH(QString, field);
    const Result<SerialField> parsed = ParseSerialField(text);
    if (field.startsWith('!')) {
      QVERIFY(!parsed);
      QVERIFY2(parsed.Fault().text.contains(field.mid(1)), qPrintable(parsed.Fault().text));
      return;
    }
    // As in parsesCommandLines, Fault is asked for only if there is one.
    QVERIFY2(parsed, qPrintable(parsed ? QString() : parsed.Fault().text));
    QCOMPARE(QString("%1:%2:%3:%4").arg(parsed->address, 0, 16).arg(parsed->width).arg(parsed->start).arg(parsed->step),
             field);
  }

  // Each encoding is tried at its largest value and just beyond it. For bcd in 2 bytes those are
  // 9999 and 10000, as each byte holds two digits.
  void writesSerialNumbersInTheirEncoding_data() {
    QTest::addColumn<int>("width");
    QTest::addColumn<QString>("encoding");
    QTest::addColumn<qulonglong>("value");
    QTest::addColumn<QByteArray>("bytes");  // empty: does not fit
    QTest::newRow("1 byte") << 1 << "bin-le" << 0xABull << QByteArray::fromHex("AB");
    QTest::newRow("4 bytes little-endian") << 4 << "bin-le" << 0x12345678ull << QByteArray::fromHex("78563412");
    QTest::newRow("4 bytes big-endian") << 4 << "bin-be" << 0x12345678ull << QByteArray::fromHex("12345678");
    QTest::newRow("3 bytes big-endian") << 3 << "bin-be" << 0x0A0B0Cull << QByteArray::fromHex("0A0B0C");
    QTest::newRow("8 bytes") << 8 << "bin-le" << 0x0102030405060708ull << QByteArray::fromHex("0807060504030201");
    QTest::newRow("8 bytes, the largest") << 8 << "bin-be" << qulonglong(UINT64_MAX) << QByteArray(8, char(0xFF));
    QTest::newRow("binary past its width") << 2 << "bin-be" << 0x10000ull << QByteArray();
    // Three bytes make six digits, so 12345 gets a leading zero and becomes 01 23 45, the highest
    // digits first.
    QTest::newRow("bcd") << 3 << "bcd" << 12345ull << QByteArray::fromHex("012345");
    QTest::newRow("bcd zero") << 2 << "bcd" << 0ull << QByteArray::fromHex("0000");
    QTest::newRow("bcd full") << 2 << "bcd" << 9999ull << QByteArray::fromHex("9999");
    QTest::newRow("bcd past its width") << 2 << "bcd" << 10000ull << QByteArray();
    // The largest 64-bit number has 20 digits and fills the 10 bytes exactly; the same number
    // needs 20 bytes as ASCII further down.
    QTest::newRow("bcd, every 64-bit number") << 10 << "bcd" << qulonglong(UINT64_MAX)
                                              << QByteArray::fromHex("18446744073709551615");
    // The text is filled up on the left with the character 0, not with blanks or zero bytes.
    QTest::newRow("ascii-dec padded") << 6 << "ascii-dec" << 42ull << QByteArray("000042");
    QTest::newRow("ascii-dec full") << 3 << "ascii-dec" << 999ull << QByteArray("999");
    QTest::newRow("ascii-dec past its width") << 3 << "ascii-dec" << 1000ull << QByteArray();
    QTest::newRow("ascii-dec, every 64-bit number") << 20 << "ascii-dec" << qulonglong(UINT64_MAX)
                                                    << QByteArray("18446744073709551615");
    QTest::newRow("ascii-hex upper case") << 4 << "ascii-hex" << 0xBEEull << QByteArray("0BEE");
    QTest::newRow("ascii-hex past its width") << 2 << "ascii-hex" << 0x100ull << QByteArray();
  }
  void writesSerialNumbersInTheirEncoding() {
    QFETCH(int, width);
    QFETCH(QString, encoding);
    QFETCH(qulonglong, value);
    QFETCH(QByteArray, bytes);
    // Brings the whole buffer to FF, so that the neighbour checks at the end can tell whether a
    // byte outside the field was written.
    ClearBuffer();
    SerialField field;
    field.address = 0x100;
    field.width = width;
    field.encoding = *SerialEncodingNamed(encoding);
    // The two negations make both sides plain truths: there must be no fault exactly when the row
    // expects bytes.
    QCOMPARE(!SerialValueFault(field, value), !bytes.isEmpty());
    if (bytes.isEmpty()) return;
    WriteSerial(field, value);
    QCOMPARE(QByteArray(reinterpret_cast<const char*>(&Buffer[0x100]), width), bytes);
    // The bytes just before and just after the field must still be FF, which catches a write that
    // starts too early or runs too long.
    QCOMPARE(Buffer[0xFF], uint8_t(0xFF));
    QCOMPARE(Buffer[0x100 + width], uint8_t(0xFF));
  }

  void checksTheSerialFieldAndItsValue() {
    SerialField field;
    // The field starts two bytes before the end of a chip of 2000H bytes: with width 2 it ends at
    // 1FFFH and fits, with width 3 it would reach 2000H.
    field.address = 0x1FFE;
    field.width = 2;
    QVERIFY(!SerialRangeFault(field, 0x2000));
    field.width = 3;
    QVERIFY(SerialRangeFault(field, 0x2000)->text.contains("do not lie inside the chip's range 0H to 1FFFH"));
    field.width = 2;
    QVERIFY(!SerialValueFault(field, 0xFFFF));
    QVERIFY(SerialValueFault(field, 0x10000)->text.contains("does not fit in 2 bytes"));
    // Eight bytes hold every 64-bit number, so the check must not compute its limit with a shift
    // by the full 64 bits.
    field.width = 8;
    QVERIFY(!SerialValueFault(field, UINT64_MAX));
    field.step = 5;
    QCOMPARE(NextSerial(field, 10), std::optional<uint64_t>(15));
    // Adding 5 to a number 2 below the maximum would wrap round to 2. The empty result ends the
    // sequence, so small numbers are not handed out a second time.
    QCOMPARE(NextSerial(field, UINT64_MAX - 2), std::optional<uint64_t>());
  }

  void keepsTheNextSerialNumberInItsFile() {
    QTemporaryDir dir;
    const QString path = dir.filePath("serial.txt");
    const Result<std::optional<uint64_t>> missing = ReadSerialFile(path);
    QVERIFY2(missing, "a missing file starts at START");
    // Success without a value means that no number was stored yet. It has to stay distinct from a
    // file that exists but cannot be understood, which is an error.
    QVERIFY(!missing->has_value());
    // The function returns a problem or nothing, so the negation means that the number was stored.
    QVERIFY(!StoreSerialFile(path, 1234));
    QCOMPARE(*ReadSerialFile(path), std::optional<uint64_t>(1234));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    // A file edited by hand may hold blanks, a 0x prefix and Windows line ends; 20H is read as 32.
    file.write(" 0x20\r\n");
    file.close();
    QCOMPARE(*ReadSerialFile(path), std::optional<uint64_t>(32));
    // Opening with WriteOnly empties the file, so nothing of the previous number is left behind
    // the new text.
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("twelve");
    file.close();
    const Result<std::optional<uint64_t>> twelve = ReadSerialFile(path);
    QVERIFY(!twelve);
    // Unreadable content is reported, not treated as a fresh start: beginning again at START would
    // repeat numbers already used.
    QVERIFY2(twelve.Fault().OneLine().contains("holds \"twelve\", not the next serial number"),
             qPrintable(twelve.Fault().OneLine()));
    // The missing folders are not created; the caller gets the problem back.
    const MaybeProblem unwritable = StoreSerialFile(dir.filePath("no/such/folder/n.txt"), 1);
    QVERIFY(unwritable && unwritable->OneLine().contains("cannot be written"));
  }

  // A bare number and a COM name in small or capital letters lead to the same form, COMn, with n
  // from 1 to 16. A path is kept as it is and has the COM number 0.
  void choosesThePort_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("name");  // or "!" and part of the error
    QTest::addColumn<int>("comPort");
    QTest::newRow("number") << "3" << "COM3" << 3;
    QTest::newRow("COM name") << "COM16" << "COM16" << 16;
    QTest::newRow("lower case") << "com1" << "COM1" << 1;
    QTest::newRow("path") << "/dev/ttyACM0" << "/dev/ttyACM0" << 0;
    QTest::newRow("COM0") << "COM0" << "!1 to 16" << 0;
    QTest::newRow("17") << "17" << "!1 to 16" << 0;
  }
  void choosesThePort() {
    QFETCH(QString, text);
    QFETCH(QString, name);
    QFETCH(int, comPort);
    const auto choice = ParsePortChoice(text);
    const QString error = choice ? QString() : choice.Fault().text;
    if (name.startsWith('!')) {
      QVERIFY(!choice);
      QVERIFY2(error.contains(name.mid(1)), qPrintable(error));
      return;
    }
    QVERIFY2(choice, qPrintable(error));
    QCOMPARE(choice->Name(), name);
    QCOMPARE(int(choice->comPort), comPort);
  }

  void findsTheDeviceByNameOrIndex() {
    // The device list counts from 1, and DeviceCount limits the search. The second entry has a
    // name that is also a number, to set names against indexes.
    Devices = {};
    Devices[1].Name = "AT89C51";
    Devices[2].Name = "2";
    Devices[3].Name = "27C512";
    DeviceCount = 3;
    QString error;
    // Turns the result into an optional that QCOMPARE can take, and keeps the last error text for
    // the check further down.
    const auto find = [&](const QString& text) -> std::optional<int16_t> {
      const Result<int16_t> found = FindDevice(text);
      if (found) return *found;
      error = found.Fault().text;
      return std::nullopt;
    };
    QCOMPARE(find("at89c51"), std::optional<int16_t>(1));
    // No device is called "3" at this point, so the text counts as an index.
    QCOMPARE(find("3"), std::optional<int16_t>(3));
    QCOMPARE(find("2"), std::optional<int16_t>(2));
    Devices[1].Name = "3";
    QCOMPARE(find("3"), std::optional<int16_t>(1));  // a name wins over an index
    // The index lies just past DeviceCount. It has to be refused even if the array itself has room
    // for more entries.
    QCOMPARE(find("4"), std::optional<int16_t>());
    QVERIFY(error.contains("has no device of that name or index"));
    QCOMPARE(find("0"), std::optional<int16_t>());
    QCOMPARE(find("27C64"), std::optional<int16_t>());
  }

  void drawsTheProgressBar() {
    // The closing OK! is dropped, so the bar keeps the same label while the operation runs and
    // when it ends. A message that does not end this way is left alone.
    QCOMPARE(ProgressMeter::Label("Programming ...   OK!"), QString("Programming ..."));
    QCOMPARE(ProgressMeter::Label("Verify Error at 01A3"), QString("Verify Error at 01A3"));
    // Milliseconds are cut off, not rounded: 59999 still shows as 0:59. Hours appear only when
    // needed, as with 3723 seconds, which are 1 hour, 2 minutes and 3 seconds.
    QCOMPARE(RunClock::ClockText(59999), QString("0:59"));
    QCOMPARE(RunClock::ClockText(61000), QString("1:01"));
    QCOMPARE(RunClock::ClockText(3723000), QString("1:02:03"));
    // At 0 percent there is nothing to estimate from, so the time left stays open.
    QCOMPARE(ProgressMeter::BarLine("Reading ...", 0, 500), QString("Reading ... [------------------------]   0%  0:00 elapsed, -:-- left"));
    // The bar has 24 cells, so 25 percent fills 6. A quarter took 10 seconds, which makes 40 in
    // all and leaves 30.
    QCOMPARE(ProgressMeter::BarLine("Reading ...", 25, 10000),
             QString("Reading ... [######------------------]  25%  0:10 elapsed, 0:30 left"));
    QCOMPARE(ProgressMeter::BarLine("Reading ...", 100, 42000),
             QString("Reading ... [########################] 100%  0:42 elapsed, 0:00 left"));
  }

  void reportsProgressEveryTenthIntoAPipe() {
    FILE* out = std::tmpfile();
    QVERIFY(out);
    {
      // The inner block ends the meter's life before the file is read back, so anything it does on
      // destruction is included in the text.
      ProgressMeter meter(ProgressMeter::Steps, out);
      // A line is written when a new tenth is reached. So 0, 4 and 9 print nothing, 10 prints, 11
      // and 19 stay in the same tenth, and 25, 99 and 100 print again.
      for (int p : {0, 0, 4, 9, 10, 11, 19, 25, 99, 100}) meter.Show("Programming ...", p);
      // Lock's passes start over: each counts again.
      for (int run = 0; run < 2; ++run)
        for (int p : {33, 66, 100}) meter.Show("Locking ...   OK!", p);
    }
    // The second pass of Lock falls from 100 back to 33 under the same label and is reported in
    // full once more.
    QCOMPARE(ReadBack(out), QString("Programming ... 10%\nProgramming ... 25%\nProgramming ... 99%\nProgramming ... 100%\n"
                                    "Locking ... 33%\nLocking ... 66%\nLocking ... 100%\n"
                                    "Locking ... 33%\nLocking ... 66%\nLocking ... 100%\n"));
    std::fclose(out);
    FILE* none = std::tmpfile();
    // With Off the meter must write nothing at all, whatever it is shown.
    ProgressMeter(ProgressMeter::Off, none).Show("Reading ...", 50);
    QCOMPARE(ReadBack(none), QString());
    std::fclose(none);
  }

  void mapsOutcomesToExitCodes() {
    QCOMPARE(ExitCodeFor(OperationOutcome::Succeeded), ExitSucceeded);
    QCOMPARE(ExitCodeFor(OperationOutcome::ChipFailure), ExitChipFailed);
    QCOMPARE(ExitCodeFor(OperationOutcome::CommunicationFailure), ExitLinkFailed);
    QCOMPARE(ExitCodeFor(OperationOutcome::Refused), ExitRefused);
    QCOMPARE(ExitCodeFor(OperationOutcome::Stopped), ExitStopped);
    // The values are compared as plain numbers because scripts see nothing else; renumbering the
    // constants would pass the checks above but fail here.
    QCOMPARE(int(ExitChipFailed), 1);
    QCOMPARE(int(ExitLinkFailed), 2);
    QCOMPARE(int(ExitUsage), 3);
    QCOMPARE(int(ExitRefused), 4);
    QCOMPARE(int(ExitStopped), 130);
    // For several chips the worse code stands for the whole run. A link failure outweighs a chip
    // failure in either order of the arguments, and a stop outweighs a link failure.
    QCOMPARE(WorseExitCode(ExitChipFailed, ExitSucceeded), ExitChipFailed);
    QCOMPARE(WorseExitCode(ExitChipFailed, ExitLinkFailed), ExitLinkFailed);
    QCOMPARE(WorseExitCode(ExitLinkFailed, ExitChipFailed), ExitLinkFailed);
    QCOMPARE(WorseExitCode(ExitRefused, ExitChipFailed), ExitRefused);
    QCOMPARE(WorseExitCode(ExitLinkFailed, ExitStopped), ExitStopped);
  }

  void writesOneJsonObject() {
    RunReport report;
    report.command = "verify";
    report.device = "27C64";
    report.port = "COM1";
    report.exitCode = ExitChipFailed;
    report.messages = {"Verifying ...", "Verify Error at 01A3"};
    // Leaves only the final message, the one the JSON below must contain.
    report.messages.removeFirst();
    // The fields are the text, the address, the expected and the found byte, and a last one left
    // empty. The JSON gives the numbers as hexadecimal strings, the address with four digits.
    report.failure = {"Verify Error at 01A3: expected 5A, found FF", 0x1A3, 0x5A, 0xFF, std::nullopt};
    report.image = ImageCrc{0xCBF43926, 0x800};
    // The report rounds to three decimals, so 1.23456 appears as 1.235.
    report.seconds = 1.23456;
    // QJsonObject writes its keys in alphabetical order, which makes the output the same every
    // time and lets the test compare whole bytes. The object takes one line and ends with a
    // newline.
    QCOMPARE(report.Json(),
             QByteArray(R"({"address":"01A3","command":"verify","device":"27C64",)"
                        R"("error":"Verify Error at 01A3: expected 5A, found FF","exit_code":1,"expected":"5A",)"
                        R"("found":"FF","image_crc32":"CBF43926","image_size":2048,)"
                        R"("messages":["Verify Error at 01A3"],"port":"COM1",)"
                        R"("result":"chip failure","schema":2,"seconds":1.235})"
                        "\n"));
    RunReport chips;
    chips.command = "program";
    chips.listChips = true;
    // Three chips with one outcome each: passed with serial number 5, failed with 6, and stopped
    // before a number was given.
    chips.chips = {{1, 5, ExitSucceeded, {"Programming ...   OK!"}, {}, {}},
                   {2, 6, ExitChipFailed, {}, {}, {}},
                   {3, std::nullopt, ExitStopped, {}, {}, {}}};
    const QJsonObject o = QJsonDocument::fromJson(chips.Json()).object();
    QCOMPARE(o["passed"].toInt(), 1);
    // The stopped chip counts neither as passed nor as failed, so the two totals add up to 2 for
    // three chips.
    QCOMPARE(o["failed"].toInt(), 1);
    QCOMPARE(o["chips"].toArray()[1].toObject()["serial"].toInt(), 6);
    // A chip without a number has no serial key at all, so a reader cannot mistake a 0 for a real
    // number.
    QVERIFY(!o["chips"].toArray()[2].toObject().contains("serial"));
  }

  void linksNeitherWidgetsNorGui() {
    // The names of the shared libraries a program needs are stored as plain text in its file, so a
    // search through the bytes finds them without any tool.
    QFile program(QUORVEN_CLI_PATH);
    QVERIFY2(program.open(QIODevice::ReadOnly), QUORVEN_CLI_PATH);
    const QByteArray image = program.readAll();
    // The two libraries that must be there show that the search works and that Qt is linked
    // dynamically. Without them the two negative checks below would prove nothing.
    QVERIFY(image.contains("libQt6Core.so"));
    QVERIFY(image.contains("libQt6SerialPort.so"));
    QVERIFY(!image.contains("libQt6Widgets.so"));
    QVERIFY(!image.contains("libQt6Gui.so"));
  }
};

QTEST_GUILESS_MAIN(CliPiecesTest)
#include "tst_cli_pieces.moc"
