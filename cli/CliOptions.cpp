#include "cli/CliOptions.h"

#include <QCommandLineParser>

#include "buffer/Buffer.h"
#include "buffer/HexText.h"
#include "cli/NumberText.h"

using namespace modFunc;

namespace {

bool TakesFile(Operation op) {
  return op == Operation::Read || op == Operation::Program || op == Operation::Verify || op == Operation::Auto;
}

bool LoadsFile(Operation op) { return op == Operation::Program || op == Operation::Verify || op == Operation::Auto; }

bool TakesSerial(Operation op) { return op == Operation::Program || op == Operation::Auto; }

std::optional<Operation> OperationOfVerb(const QString& verb) {
  for (const OperationInfo& info : Operations())
    if (info.verb == verb) return info.operation;
  return std::nullopt;
}

}  // namespace

namespace {
const std::pair<FileFormat, const char*> FormatFlags[] = {
    {FileFormat::IntelHex, "hex"}, {FileFormat::Binary, "bin"}, {FileFormat::SRecord, "srec"}};
}  // namespace

QString FormatFlag(FileFormat format) {
  for (const auto& [f, flag] : FormatFlags)
    if (f == format) return flag;
  return {};
}

std::optional<FileFormat> FormatOfFlag(const QString& flag) {
  for (const auto& [f, name] : FormatFlags)
    if (flag.compare(name, Qt::CaseInsensitive) == 0) return f;
  return std::nullopt;
}

FileFormat CliOptions::FileFormat() const { return format ? *format : FormatFromName(file); }

FileFormat CliOptions::OutFileFormat() const { return outFormat ? *outFormat : FormatFromName(outFile); }

std::optional<CliOptions> ParseCliOptions(const QStringList& arguments, QString* error) {
  QCommandLineParser parser;
  parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
  const QCommandLineOption port("port", "", "N|COMn|PATH");
  const QCommandLineOption device("device", "", "NAME|INDEX");
  const QCommandLineOption folder("folder", "", "DIR");
  const QCommandLineOption format("format", "", "hex|bin|srec");
  const QCommandLineOption outFormat("out-format", "", "hex|bin|srec");
  const QCommandLineOption size("size", "", "HEX");
  const QCommandLineOption fileOffset("file-offset", "", "HEX");
  const QCommandLineOption bufferOffset("buffer-offset", "", "HEX");
  const QCommandLineOption log("log", "", "FILE");
  const QCommandLineOption json("json");
  const QCommandLineOption quiet("quiet");
  const QCommandLineOption serial("serial", "", "ADDR:WIDTH[:START[:STEP]]");
  const QCommandLineOption serialBe("serial-be");
  const QCommandLineOption serialFile("serial-file", "", "FILE");
  const QCommandLineOption repeat("repeat");
  const QCommandLineOption serialFailed("serial-failed", "", "reuse|skip");
  const QCommandLineOption events("events");
  const QCommandLineOption history("history", "", "FILE");
  const QCommandLineOption operatorText("operator", "", "TEXT");
  const QCommandLineOption help(QStringList{"h", "help"});
  const QCommandLineOption version("version");
  parser.addOptions({port, device, folder, format, outFormat, size, fileOffset, bufferOffset, log, json, quiet, serial, serialBe,
                     serialFile, repeat, help, version});
  parser.addOptions({serialFailed, events, history, operatorText});

  const auto fail = [&](const QString& why) {
    *error = why;
    return std::nullopt;
  };
  if (!parser.parse(QStringList{"quorven-cli"} + arguments)) return fail(parser.errorText());

  CliOptions o;
  o.help = parser.isSet(help);
  o.version = parser.isSet(version);
  if (o.help || o.version) return o;

  const QStringList positional = parser.positionalArguments();
  if (positional.isEmpty()) return fail("no command given");
  o.command = positional[0];
  const bool convert = o.command == "convert";
  if (o.command != "detect" && o.command != "devices" && !convert) {
    o.operation = OperationOfVerb(o.command);
    if (!o.operation) return fail(QString("\"%1\" is not a command").arg(o.command));
  }
  if (convert) {
    if (positional.size() != 3) return fail("convert takes two files: IN OUT");
    o.file = positional[1];
    o.outFile = positional[2];
  }
  const bool takesFile = convert || (o.operation && TakesFile(*o.operation));
  if (!convert) {
    if (takesFile && positional.size() < 2) return fail(QString("%1 needs a FILE").arg(o.command));
    if (positional.size() > (takesFile ? 2 : 1))
      return fail(
          QString("%1 takes %2, not \"%3\"").arg(o.command, takesFile ? "one FILE" : "no FILE", positional.last()));
    if (takesFile) o.file = positional[1];
  }

  o.port = parser.value(port);
  o.device = parser.value(device);
  o.folder = parser.value(folder);
  o.logPath = parser.value(log);
  o.json = parser.isSet(json);
  o.quiet = parser.isSet(quiet);
  o.repeat = parser.isSet(repeat);
  o.events = parser.isSet(events);
  o.historyPath = parser.value(history);
  o.operatorText = parser.value(operatorText);
  if (o.events && o.json) return fail("--events and --json each take stdout; give one of them");
  for (const QCommandLineOption* given : {&port, &device, &folder, &log, &serialFile, &history})
    if (parser.isSet(*given) && parser.value(*given).isEmpty())
      return fail(QString("--%1 needs a value").arg(given->names().constFirst()));

  if (parser.isSet(format)) {
    if (!takesFile) return fail(QString("--format applies to a FILE, and %1 takes none").arg(o.command));
    o.format = FormatOfFlag(parser.value(format));
    if (!o.format) return fail(QString("--format %1: expected hex, bin or srec").arg(parser.value(format)));
  }

  for (const auto& [option, target] : {std::pair{&outFormat, &o.outFormat}}) {
    if (!parser.isSet(*option)) continue;
    if (!convert) return fail("--out-format applies to convert");
    *target = FormatOfFlag(parser.value(*option));
    if (!*target) return fail(QString("--out-format %1: expected hex, bin or srec").arg(parser.value(*option)));
  }
  if (parser.isSet(size)) {
    if (!convert) return fail("--size applies to convert");
    const auto value = HexTextValue(parser.value(size));
    if (!value || *value > uint64_t(BufferSize))
      return fail(QString("--size %1: expected a hexadecimal number of at most %2").arg(parser.value(size),
                                                                                        HexPlain(BufferSize)));
    o.size = int32_t(*value);
  }

  const bool loads = convert || (o.operation && LoadsFile(*o.operation));
  for (const auto& [option, target] : {std::pair{&fileOffset, &o.fileOffset}, std::pair{&bufferOffset, &o.bufferOffset}}) {
    if (!parser.isSet(*option)) continue;
    const QString name = option->names().constFirst();
    if (!loads) return fail(QString("--%1 applies to loading a FILE (program, verify, auto, convert)").arg(name));
    const auto value = HexTextValue(parser.value(*option));
    if (!value || *value > 0xFFFFFFFFu)
      return fail(QString("--%1 %2: expected a hexadecimal number of at most 8 digits").arg(name, parser.value(*option)));
    *target = int64_t(*value);
  }

  const bool serialAllowed = o.operation && TakesSerial(*o.operation);
  if (parser.isSet(serial)) {
    if (!serialAllowed) return fail("--serial applies to program and auto");
    o.serial = ParseSerialField(parser.value(serial), error);
    if (!o.serial) return std::nullopt;
    o.serial->bigEndian = parser.isSet(serialBe);
    o.serialFile = parser.value(serialFile);
    if (parser.isSet(serialFailed)) {
      const QString value = parser.value(serialFailed);
      if (value != "reuse" && value != "skip") return fail(QString("--serial-failed %1: expected reuse or skip").arg(value));
      o.serialFailed = value == "skip" ? SerialFailed::Skip : SerialFailed::Reuse;
    }
  } else if (parser.isSet(serialBe) || parser.isSet(serialFile) || parser.isSet(serialFailed)) {
    return fail(QString("--%1 needs --serial")
                    .arg(parser.isSet(serialBe) ? "serial-be" : parser.isSet(serialFile) ? "serial-file" : "serial-failed"));
  }

  if (o.repeat && (!o.operation || *o.operation == Operation::Read))
    return fail(QString("--repeat applies to erase, blank, lock, program, verify and auto, not to %1").arg(o.command));
  return o;
}

QString VersionText() { return QString("quorven-cli %1\n").arg(QUORVEN_VERSION); }

QString HelpText() {
  return R"(Usage: quorven-cli [OPTIONS] COMMAND [FILE]

Runs the QUORVEN programmer's operations from a shell: the same operations,
the same frames and the same message lines as the Function window.

Commands:
  detect                identify the unit; print its firmware text
  devices               list the catalogue: index, name, size (hex),
                        algorithm code
  read FILE             read the chip's range into FILE (written only when
                        the whole read succeeded)
  erase | blank | lock  erase, blank-check or lock the chip
  program FILE          load FILE into a fresh 0xFF buffer and program it
  verify FILE           load FILE and verify the chip against it
  auto FILE             load FILE and run the stored Auto sequence (auto.cfg)
  convert IN OUT        load IN as File > Load would and write the range of
                        the buffer to OUT as File > Save would; nothing is
                        sent to the unit, and OUT is written only when IN
                        loaded

Options:
  --port N|COMn|PATH    COM number 1 to 16 (mapped as in the window program;
                        QUORVEN_COM<n> names its device) or a device path;
                        default: the port in quorven.cfg
  --device NAME|INDEX   catalogue record by name (case-insensitive; a name
                        wins over an index) or index; default: the selected
                        device in quorven.cfg
  --folder DIR          where quorven.cfg, quorven.dev and auto.cfg are;
                        default: the working directory. They are only read.
  --format hex|bin|srec file format: Intel HEX, binary or Motorola S-records;
                        default: from the name as the window program has it
                        (Intel HEX for a name ending in "hex" or "HEX",
                        S-records for .s19, .s28, .s37, .srec or .mot, else
                        binary). A file whose content plainly is another
                        format than its name says is refused (exit 3) unless
                        --format is given.
  --out-format hex|bin|srec
                        convert: the format of OUT; default: from its name
  --size HEX            convert: how many bytes of the buffer OUT holds;
                        default: the size of the selected device
  --file-offset HEX     the lowest file address loaded (as the load dialog)
  --buffer-offset HEX   added to each file address to give its buffer address
  --log FILE            append a time-stamped line per step and result
  --json                one JSON object on stdout at the end: command,
                        device, result, exit_code, messages, address (of a
                        failure), crc32, seconds; nothing else on stdout
  --quiet               only errors
  --serial ADDR:WIDTH[:START[:STEP]]
                        program and auto: before each chip write a serial
                        number into the buffer at ADDR (hexadecimal) as WIDTH
                        bytes (decimal, 1 to 8), little-endian; START and
                        STEP are decimal, or hexadecimal after 0x (default 1
                        and 1). The field must lie inside the chip's range.
  --serial-be           write the serial number big-endian
  --serial-file FILE    take the next serial number from FILE (START when it
                        does not exist) and store the one after it there,
                        only when the chip passed
  --repeat              after each chip ask for the next one on the terminal
                        (Enter runs it, q or the end of input quits) and
                        print the tally
  -h, --help            this text
  --version             the program's version

Message lines ("Programming ...   OK!", "Verify Error at 01A3") go to
stdout, one per line; progress and errors to stderr.

Exit status:
  0    success (with --repeat: every chip passed)
  1    the chip failed: blank, program or verify error, a failing Auto step
  2    communication failure: no unit, the port cannot be opened, no reply,
       the line was lost
  3    usage, file or catalogue error; nothing was sent to the unit
  4    the device was refused: outside the design, or the operation is not
       supported for its algorithm code
  130  stopped by Ctrl+C (SIGINT), SIGTERM or SIGHUP; the session was closed
With --repeat the worst chip decides, in the order 130, 2, 3, 4, 1.
)";
}
