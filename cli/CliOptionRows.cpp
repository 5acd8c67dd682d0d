/*
 * Holds the command line's grammar as two tables, one of commands and one of options, with the
 * lookups and text helpers that serve them. An option row ties a name to its help, the commands
 * that read it, a setter that checks the value and stores it in CliOptions, and often a predicate
 * saying when the option makes sense. A setter reports a bad value by returning a Problem. The
 * setter of --serial picks its field by o.command, so the command must be known before the options
 * are applied. Format names in help and errors come from FileFormats().
 */
#include "cli/CliOptionRows.h"

#include <QDate>
#include <QRegularExpression>

#include "buffer/Buffer.h"
#include "buffer/HexText.h"
#include "cli/CliOptions.h"
#include "cli/SerialOptions.h"
#include "production/History.h"
#include "production/NumberText.h"

using namespace modFunc;

namespace {

bool LoadsFile(Operation op) { return OperationInfoOf(op).file == FileUse::LoadsBuffer; }

bool TakesSerial(Operation op) { return OperationInfoOf(op).serialApplies; }

bool TakesRepeat(Operation op) { return OperationInfoOf(op).repeatApplies; }

// The predicates from here on fill the condition column of CliOptionRows. They answer from what o
// holds at that moment, so command, operation and file must be set before one is asked. convert
// and selftest are recognised by their command word, the others by operation, file or makingJob.
bool IsConvert(const CliOptions& o) { return o.command == "convert"; }
bool HasFile(const CliOptions& o) { return !o.file.isEmpty(); }
bool LoadsAFile(const CliOptions& o) { return IsConvert(o) || (o.operation && LoadsFile(*o.operation)); }
bool WritesSerials(const CliOptions& o) { return o.operation && TakesSerial(*o.operation); }
bool Repeats(const CliOptions& o) { return o.operation && TakesRepeat(*o.operation); }
// An empty optional equals no Operation value, so this comparison needs no has_value() test first,
// unlike the predicates above that dereference operation.
bool IsVerify(const CliOptions& o) { return o.operation == Operation::Verify; }
bool HasOperation(const CliOptions& o) { return o.operation.has_value(); }
bool IsSelfTest(const CliOptions& o) { return o.command == "selftest"; }

bool MakesJob(const CliOptions& o) { return o.makingJob; }

// For fields where leaving an option out must differ from giving it an empty value: the optional
// is filled even by an empty string, whereas a plain QString set by Text would be empty in both
// cases.
MaybeProblem Given(std::optional<QString>& field, const QString& value) {
  field = value;
  return std::nullopt;
}
// The commands that run a Program step.
bool Programs(const CliOptions& o) {
  return o.operation == Operation::Program || o.operation == Operation::Auto;
}

// Accepts any value unchecked. When the option is given twice, the later value replaces the
// earlier one.
MaybeProblem Text(QString& field, const QString& value) {
  field = value;
  return std::nullopt;
}

MaybeProblem Switch(bool& field) {
  field = true;
  return std::nullopt;
}

// The formats' words as the help and the errors list them: "hex, bin or
// srec", "hex|bin|srec".
QString ListOfWords(const QString& separator, const QString& last) {
  // The words are collected from FileFormats() on each call, so a format added there appears in
  // the help and in the error of Format without a change here.
  QStringList words;
  for (const FileFormatInfo& info : FileFormats()) words << info.Word;
  return InWords(words, separator, last);
}

QString FormatWords() { return ListOfWords("|", "|"); }

// Breaks text into lines of at most width characters, at its spaces.
QString Wrapped(const QString& text, int width) {
  QStringList lines{QString()};
  for (const QString& word : text.split(' ', Qt::SkipEmptyParts)) {
    // The 1 counts the joining space. At width 54 a line of 50 characters still takes a word of 3
    // (50 + 1 + 3 = 54), while a word of 4 would make 55 and starts a new line. The isEmpty test
    // keeps an overlong word from leaving an empty line before it: such a word is never split and
    // stands on a line of its own, wider than the limit.
    if (!lines.last().isEmpty() && lines.last().size() + 1 + word.size() > width) lines << QString();
    lines.last() += (lines.last().isEmpty() ? "" : " ") + word;
  }
  return lines.join('\n');
}

QString FormatHelp() {
  QStringList names, nameRules;
  for (const FileFormatInfo& info : FileFormats()) {
    names << info.Name;
    // Binary gets no name rule because it is the fallback: the text below names it after "else",
    // for names that match none of the rules.
    if (info.Format == FileFormat::Binary) continue;
    QStringList extensions;
    for (const QString& extension : info.Extensions) extensions << "." + extension;
    // A rule text marks with %1 where its extensions go; two extensions a and b are put in as ".a
    // or .b". The replacement works on a fresh QString, so the text in the format table stays as
    // it is.
    nameRules << QString(info.NameRuleText).replace("%1", InWords(extensions, ", ", " or "));
  }
  return Wrapped("file format: " + InWords(names, ", ", " or ") +
                     "; default: from the name as the window program has it (" + nameRules.join(", ") + ", else " +
                     FormatInfo(FileFormat::Binary).Name +
                     "; from the content for -). A file whose content plainly is another format than its name"
                     " says is refused (exit 3) unless --format is given.",
                 54);
}

MaybeProblem Format(std::optional<FileFormat>& field, const QString& value) {
  // The field is assigned before the test, so an unknown word leaves it empty even if an earlier
  // --format had set it; the returned Problem is what tells the caller that the value was refused.
  field = FormatOfFlag(value);
  if (field) return std::nullopt;
  return Problem("expected " + ListOfWords(", ", " or "));
}

// A hexadecimal number of at most limit.
MaybeProblem Hex(int64_t& field, const QString& value, uint64_t limit, const QString& expected) {
  // Text that is no number and a number above limit give the same message, and field then keeps
  // its old value. The callers' limits are at most FFFFFFFF, so the cast to int64_t cannot turn a
  // number negative: FFFFFFFF is stored as 4294967295, and 100000000 is refused by Offset.
  const auto number = HexTextValue(value);
  if (!number || *number > limit) return Problem("expected " + expected);
  field = int64_t(*number);
  return std::nullopt;
}

// A decimal number without sign.
MaybeProblem Decimal(std::optional<uint64_t>& field, const QString& value) {
  bool ok = false;
  // Base 10 is given explicitly, so 010 is ten and 0x10 is refused. The conversion clears ok for a
  // minus sign and for numbers above 2^64 - 1, but it would accept a leading plus, which is why
  // that is tested separately. The field is written only after both tests pass.
  const qulonglong number = value.toULongLong(&ok, 10);
  if (!ok || value.startsWith('+')) return Problem("expected a decimal number");
  field = number;
  return {};
}

MaybeProblem Offset(int64_t& field, const QString& value) {
  return Hex(field, value, 0xFFFFFFFFu, "a hexadecimal number of at most 8 digits");
}

}  // namespace

const std::vector<CliCommandRow>& CliCommandRows() {
  // Built on the first call and kept until the program ends, so the pointers CommandRowNamed hands
  // out stay valid. A row holds the command word, its arguments, its help and the reader whose
  // options it takes; rows without a fourth value get the default of CliCommandRow.
  static const std::vector<CliCommandRow> rows = {
      {"detect", "", "identify the unit; print its firmware text"},
      {"devices", "", "list the catalogue: index, name, size (hex),\nalgorithm code"},
      {"read", "FILE", "read the chip's range into FILE (written only when\nthe whole read succeeded)"},
      {"erase", "", "erase the chip"},
      {"blank", "", "blank-check the chip"},
      {"lock", "", "lock the chip"},
      {"program", "FILE", "load FILE into a fresh 0xFF buffer and program it"},
      {"verify", "FILE", "load FILE and verify the chip against it"},
      {"auto", "FILE", "load FILE and run the stored Auto sequence (auto.cfg)"},
      {"ports", "[--probe] [--json] [--port PATH ...]",
       "list the serial ports with their by-id names, USB\nids, serial numbers and COM numbers; --probe asks\n"
       "each one whether a unit answers",
       ForPorts},
      {"station", "--port P1 --port P2 ... COMMAND [FILE]",
       "run COMMAND on every unit at once, one worker per\nunit, with a single run's options; also --repeat,\n"
       "--json, --quiet, --history FILE, --no-history;\n--job JOB runs a job's sequence (man quorven-cli)",
       ForStation},
      {"history",
       "[--history FILE] [--since DATE] [--device NAME] [--serial N] [--unit NAME] [--run ID]"
       " [--file SHA256-PREFIX] [--csv|--json|--summary [--by day|unit|operator]|--copy-to URL]",
       "print the station database's records, or per device\nand day (unit, operator) the chips, passed, failed\n"
       "and yield; or copy them into the line database",
       ForHistory},
      {"doctor", "",
       "check what keeps a unit unreachable or slow here: access\nto each serial port, ModemManager, an adapter's latency\n"
       "timer, the folder's files; say how to fix each; exit 0\nwhen nothing was found"},
      {"selftest", "",
       "with --erase-ok: erase (where the device has it), blank-check,\nprogram a random image, verify, and read it back;\n"
       "one line per step with its time beside what the line\nallows; exit 0 when every step passed"},
      {"convert", "IN OUT",
       "load IN as File > Load would and write it to OUT\nas File > Save would; nothing is sent to the unit,\n"
       "and OUT is written only when IN loaded"},
  };
  return rows;
}

const std::vector<CliOptionRow>& CliOptionRows() {
  // Columns in order: name, one-letter form or 0, value placeholder, help, the readers as a bit
  // mask, the setter, the condition, the words describing it, the option it goes with, then
  // functions that compute the placeholder and the help, and a second reader mask. Trailing
  // columns may be left out. A null placeholder marks a switch, whose setter ignores its value
  // argument; an empty one is filled by the function. Since the columns are positional, a value
  // for a late column needs nullptr in each unused one before it, as in the port row.
  static const std::vector<CliOptionRow> rows = {
      {"port", 'p', "N|COMn|PATH",
       "COM number 1 to 16 (mapped as in the window program;\nQUORVEN_COM<n> names its device) or a device path;\n"
       "default: the port in quorven.cfg. ports and station:\nonce for each port",
       ForRun | ForPorts | ForStation,
       [](CliOptions& o, const QString& v) {
         // Both fields are filled: ports collects each occurrence in order, while port keeps the
         // last one. After -p 1 -p 2, ports holds 1 and 2, and port holds 2.
         o.ports << v;
         return Text(o.port, v);
       },
       nullptr, nullptr, nullptr, nullptr, nullptr, ForPorts | ForStation},
      {"device", 'd', "NAME|INDEX",
       "catalogue record by name (case-insensitive; a name\nwins over an index) or index; default: the selected\n"
       "device in quorven.cfg. history: that device's records",
       ForRun | ForHistory, [](CliOptions& o, const QString& v) { return Text(o.device, v); }},
      {"folder", 0, "DIR",
       "where quorven.cfg, quorven.dev and auto.cfg are;\ndefault: the working directory when it holds\n"
       "quorven.cfg, else the window program's folder\n($XDG_DATA_HOME/quorven). They are only read.",
       ForRun, [](CliOptions& o, const QString& v) { return Text(o.folder, v); }},
      {"format", 'f', "", "", ForRun, [](CliOptions& o, const QString& v) { return Format(o.format, v); }, HasFile,
       "a FILE", nullptr, FormatWords, FormatHelp},
      {"out-format", 0, "", "convert: the format of OUT; default: from its name",
       ForRun, [](CliOptions& o, const QString& v) { return Format(o.outFormat, v); }, IsConvert, "convert", nullptr,
       FormatWords},
      {"size", 0, "HEX",
       "convert: how many bytes of the buffer OUT holds;\ndefault: up to the highest byte IN holds",
       ForRun, [](CliOptions& o, const QString& v) {
         // Hex writes a 64-bit field and o.size is narrower, hence the local variable. The limit
         // of BufferSize is checked before the cast. On a refused value Hex leaves the local at 0,
         // so o.size becomes 0 and the fault returned must be heeded.
         int64_t size = 0;
         const MaybeProblem fault =
             Hex(size, v, uint64_t(BufferSize), "a hexadecimal number of at most " + HexPlain(BufferSize));
         o.size = int32_t(size);
         return fault;
       },
       IsConvert, "convert"},
      {"file-offset", 0, "HEX", "the lowest file address loaded (as the load dialog)",
       ForRun, [](CliOptions& o, const QString& v) { return Offset(o.fileOffset, v); }, LoadsAFile,
       "loading a FILE (program, verify, auto, convert)"},
      {"buffer-offset", 0, "HEX", "added to each file address to give its buffer address",
       ForRun, [](CliOptions& o, const QString& v) { return Offset(o.bufferOffset, v); }, LoadsAFile,
       "loading a FILE (program, verify, auto, convert)"},
      {"allow-outside", 0, nullptr,
       "program, verify, auto, convert: accept a FILE with\n"
       "data beyond the chip's last address (or --size);\nthose bytes are left out",
       ForRun, [](CliOptions& o, const QString&) { return Switch(o.allowOutside); }, LoadsAFile,
       "loading a FILE (program, verify, auto, convert)"},
      {"all", 0, nullptr,
       "verify: go on to the chip's end after a difference and\ncount the bytes that differ",
       ForRun, [](CliOptions& o, const QString&) { return Switch(o.verifyAll); }, IsVerify, "verify"},
      {"skip-blank", 0, nullptr,
       "program and auto: leave out the blocks of the image\nthat are all FF. For an erased chip only: erase first,\n"
       "or run an Auto sequence with Erase before Program\nand Verify after it.",
       ForRun, [](CliOptions& o, const QString&) { return Switch(o.skipBlank); }, Programs,
       "program and auto"},
      {"erase-ok", 0, nullptr, "selftest: the chip in the socket may be erased and\noverwritten",
       ForRun, [](CliOptions& o, const QString&) { return Switch(o.eraseOk); }, IsSelfTest, "selftest"},
      {"log", 0, "FILE", "append a time-stamped line per step and result",
       ForRun, [](CliOptions& o, const QString& v) { return Text(o.logPath, v); }},
      {"json", 0, nullptr,
       "one JSON object on stdout at the end (with --repeat:\none per chip and a summary); nothing else on stdout.\n"
       "ports and history: an array; station: its table",
       ForEvery, [](CliOptions& o, const QString&) { return Switch(o.json); }},
      {"quiet", 'q', nullptr,
       "no progress and no success lines; failures, and the\nresults of devices, detect and convert, still.\n"
       "station: no table at the end",
       ForRun | ForStation, [](CliOptions& o, const QString&) { return Switch(o.quiet); }},
      {"serial", 0, "ADDR:WIDTH[:START[:STEP]]",
       "program and auto: before each chip write a serial\nnumber into the buffer at ADDR as WIDTH bytes\n"
       "(decimal, 1 to 8), little-endian unless\n--serial-encoding; START and STEP are decimal, or\nhexadecimal after 0x (default 1 and 1).\n"
       "The field must lie inside the chip's range.\nhistory: the records of serial number N (decimal)",
       ForRun | ForHistory, [](CliOptions& o, const QString& v) {
         // The same option means two things. For history the value is one decimal number to look
         // up and is checked at once; for the other commands it is a specification such as
         // 100:4:1:1 (address, width, start, step), kept here as plain text without looking at its
         // parts.
         if (o.command == "history") return Decimal(o.historySerial, v);
         return Text(o.serialText, v);
       },
       WritesSerials, "program and auto"},
      {"serial-be", 0, nullptr, "write the serial number big-endian (--serial-encoding\nbin-be)",
       ForRun, [](CliOptions& o, const QString&) { return ChooseSerialEncoding(o, "bin-be"); }, WritesSerials,
       "program and auto", "serial"},
      {"serial-encoding", 0, "NAME",
       "how the serial number's WIDTH bytes hold it: bin-le\n(the default), bin-be, bcd (two digits a byte, WIDTH\n"
       "up to 10), ascii-dec (WIDTH up to 20) or ascii-hex\n(upper case, up to 16), the digits zero-padded to WIDTH",
       ForRun, [](CliOptions& o, const QString& v) { return ChooseSerialEncoding(o, v); }, WritesSerials,
       "program and auto", "serial"},
      {"serial-end", 0, "N",
       "the last serial number to hand out: a chip whose number\nwould pass it is not started (exit 3)",
       ForRun, [](CliOptions& o, const QString& v) -> MaybeProblem {
         // Unlike Decimal, this also takes hexadecimal after 0x, the same notation as START and
         // STEP of --serial. A refused value leaves serialEnd empty.
         o.serialEnd = DecimalOrHexValue(v);
         if (!o.serialEnd) return Problem("expected a decimal number, or a hexadecimal one after 0x");
         return {};
       },
       WritesSerials, "program and auto", "serial"},
      {"serial-file", 0, "FILE",
       "take the next serial number from FILE (START when it\ndoes not exist) and store the one after it there,\n"
       "only when the chip passed",
       ForRun, [](CliOptions& o, const QString& v) { return Text(o.serialFile, v); }, WritesSerials, "program and auto",
       "serial"},
      {"serial-list", 0, "FILE",
       "take the serial numbers from FILE in its order, one a\nline (CSV serial[,status]), and write each line's status\n"
       "there: reserved, used or failed",
       ForRun, [](CliOptions& o, const QString& v) { return Text(o.serialList, v); }, WritesSerials, "program and auto",
       "serial"},
      {"serial-pool", 0, "NAME",
       "take the serial numbers from the pool NAME of the line\ndatabase --history URL names, which every station of\n"
       "the line shares; made with the range of --serial and\n--serial-end when it is not there",
       ForRun, [](CliOptions& o, const QString& v) { return Text(o.serialPool, v); }, WritesSerials, "program and auto",
       "serial"},
      {"repeat", 0, nullptr,
       "after each chip ask for the next one (Enter runs it;\nq, quit, exit, n, no or the end of input ends the run)\n"
       "and print the tally. station: after each round",
       ForRun | ForStation, [](CliOptions& o, const QString&) { return Switch(o.repeat); }, Repeats,
       "erase, blank, lock, program, verify and auto"},
      {"serial-failed", 0, "reuse|skip",
       "what a failed chip's serial number becomes: reuse\n(the default) gives it to the next chip unless a\n"
       "frame already carried a byte of it (then it is spent),\nskip never uses it again",
       ForRun, [](CliOptions& o, const QString& v) -> MaybeProblem {
         // Only these two exact lower-case words pass, so the choice below can treat everything
         // that is not skip as reuse.
         if (v != "reuse" && v != "skip") return Problem("expected reuse or skip");
         o.serialFailed = v == "skip" ? SerialFailed::Skip : SerialFailed::Reuse;
         return std::nullopt;
       },
       WritesSerials, "program and auto", "serial"},
      {"events", 0, nullptr,
       "JSON Lines on stdout, one object per event (run, step,\nprogress, message, chip, exit, ...) with the unit's\nname and a time stamp; nothing else on stdout",
       ForRun, [](CliOptions& o, const QString&) { return Switch(o.events); }},
      {"history", 0, "FILE",
       "add a record of every chip to the station database\nFILE (SQLite), or to the line database\n"
       "postgresql://USER@HOST:PORT/DBNAME. history and\nstation: the database; "
       "default: $XDG_DATA_HOME/quorven/history.db",
       ForRun | ForHistory | ForStation, [](CliOptions& o, const QString& v) -> MaybeProblem {
         // The place is checked before it is stored, so a refused value leaves historyPath as it
         // was and the user sees the reason CheckWhere gives.
         if (auto problem = History::CheckWhere(v)) return problem;
         return Text(o.historyPath, v);
       },
       HasOperation, "the operations"},
      {"no-history", 0, nullptr, "station: keep no record of the chips", ForStation,
       [](CliOptions& o, const QString&) { return Switch(o.noHistory); }},
      {"steps", 0, "LIST",
       "job create: the job's steps, from erase, blank,\nprogram, verify and lock; default: auto.cfg's",
       ForRun, [](CliOptions& o, const QString& v) { return Given(o.jobSteps, v); }, MakesJob, "job create"},
      {"name", 0, "NAME", "job create: the job's name; default: the job file's\nname without .qjob",
       ForRun, [](CliOptions& o, const QString& v) { return Given(o.jobName, v); }, MakesJob, "job create"},
      {"units", 0, "PORTS", "job create: the units the job runs on, separated by\ncommas (usb:SERIAL or a path)",
       ForRun, [](CliOptions& o, const QString& v) { return Given(o.jobUnits, v); }, MakesJob, "job create"},
      {"operator-required", 0, nullptr, "job create: the job runs only with --operator",
       ForRun, [](CliOptions& o, const QString&) { return Switch(o.jobOperatorRequired); }, MakesJob, "job create"},
      {"job", 0, "JOB",
       "station: run the job file JOB on every unit (its units\nwhen no --port is given), checked before every chip",
       ForStation, [](CliOptions& o, const QString& v) { return Text(o.jobPath, v); }},
      {"operator", 0, "TEXT", "who runs the chips, for the history's records",
       ForRun, [](CliOptions& o, const QString& v) { return Text(o.operatorText, v); }, HasOperation, "the operations"},
      {"run", 0, "ID",
       "the run's id in the records; default: a new one\n(a station gives its workers its own).\n"
       "history: that run's records",
       ForRun | ForHistory, [](CliOptions& o, const QString& v) { return Text(o.runId, v); }, HasOperation,
       "the operations"},
      {"round", 0, "N", "the round of the run's first chip in the records;\ndefault 1 (a station gives each round's)",
       ForRun, [](CliOptions& o, const QString& v) -> MaybeProblem {
         std::optional<uint64_t> round;
         // Decimal returns a Problem on failure, which counts as true, so the tests after it
         // dereference round only when it was filled. The upper bound keeps the cast to int exact,
         // as 1000000000 is below 2147483647. The text of Decimal's own Problem is dropped for the
         // one given here, which also fits 0.
         if (Decimal(round, v) || *round < 1 || *round > 1000000000) return Problem("expected a round from 1");
         o.round = int(*round);
         return {};
       },
       HasOperation, "the operations"},
      {"unit", 0, "NAME", "the unit's name in the records (a station names\neach worker's). history: that unit's records",
       ForRun | ForHistory, [](CliOptions& o, const QString& v) { return Text(o.unit, v); }, HasOperation,
       "the operations"},
      {"probe", 0, nullptr, "ports: ask each port whether a unit answers", ForPorts,
       [](CliOptions& o, const QString&) { return Switch(o.probe); }},
      {"since", 0, "DATE", "history: the records started on DATE (YYYY-MM-DD)\nor later", ForHistory,
       [](CliOptions& o, const QString& v) -> MaybeProblem {
         // Only the first ten characters must form a day, and it must exist in the calendar, so a
         // thirtieth of February is refused. A time may follow the day, since the whole value is
         // stored.
         if (!QDate::fromString(v.left(10), Qt::ISODate).isValid()) return Problem("expected a day as YYYY-MM-DD");
         return Text(o.since, v);
       }},
      {"file", 0, "SHA256-PREFIX",
       "history: the records of the image whose SHA-256\nbegins with these hexadecimal digits", ForHistory,
       [](CliOptions& o, const QString& v) -> MaybeProblem {
         // Compiled once, on first use. 64 digits are a complete SHA-256, 32 bytes at two digits
         // each; a single digit is already a usable prefix. The digits are stored in the case they
         // were typed.
         static const QRegularExpression hex("^[0-9A-Fa-f]{1,64}$");
         if (!hex.match(v).hasMatch()) return Problem("expected 1 to 64 hexadecimal digits");
         return Text(o.imageSha256, v);
       }},
      {"csv", 0, nullptr, "history: a header line and one line per chip, with\nits steps", ForHistory,
       [](CliOptions& o, const QString&) { return Switch(o.csv); }},
      {"summary", 0, nullptr, "history: per device and day the chips, passed,\nfailed and yield", ForHistory,
       [](CliOptions& o, const QString&) { return Switch(o.summary); }},
      {"by", 0, "day|unit|operator", "history --summary: per device and day (the default),\nper unit or per operator",
       ForHistory, [](CliOptions& o, const QString& v) -> MaybeProblem {
         if (v != "day" && v != "unit" && v != "operator") return Problem("expected day, unit or operator");
         return Text(o.summaryBy, v);
       },
       nullptr, nullptr, "summary"},
      {"copy-to", 0, "URL",
       "history: copy the records into the line database URL,\neach one once however often it is run",
       ForHistory, [](CliOptions& o, const QString& v) -> MaybeProblem {
         // The form is tested first, so a plain file name, which --history would take for a
         // station database, gets the message that names the expected URL. Only a value of the
         // right form goes on to CheckWhere.
         if (!IsLineDatabaseUrl(v)) return Problem("expected a line database, postgresql://USER@HOST:PORT/DBNAME");
         if (auto problem = History::CheckWhere(v)) return problem;
         return Text(o.copyTo, v);
       }},
      {"help", 'h', nullptr, "this text", ForEvery,
       [](CliOptions& o, const QString&) { return Switch(o.help); }},
      {"version", 'V', nullptr, "the program's version",
       ForEvery, [](CliOptions& o, const QString&) { return Switch(o.version); }},
  };
  return rows;
}

// Compares the whole name with case, so Read or rea finds nothing. The result is nullptr for an
// unknown word and must be tested before it is passed on to OptionsReadBy, which takes a
// reference.
const CliCommandRow* CommandRowNamed(const QString& name) {
  for (const CliCommandRow& row : CliCommandRows())
    if (name == row.name) return &row;
  return nullptr;
}

unsigned OptionsReadBy(const CliCommandRow& command) {
  // A station runs an ordinary command on each unit, so it takes the options of a single run as
  // well as its own: skip-blank, marked ForRun alone, is open to station too. Every other command
  // reads only the rows carrying its own reader bit.
  return command.reader == ForStation ? ForStation | ForRun : unsigned(command.reader);
}

QString InWords(const QStringList& items, const QString& separator, const QString& last) {
  // Returning early for fewer than two items gives an empty text or the lone item, and keeps
  // constLast off an empty list. With ", " and " or ", the items hex, bin, srec become "hex, bin
  // or srec"; two items are joined by last alone, as in "hex or bin".
  if (items.size() < 2) return items.join(separator);
  return items.mid(0, items.size() - 1).join(separator) + last + items.constLast();
}

// A function in the row wins over the fixed text; the two format options need one because their
// words come from FileFormats(). A switch has neither, and its null value becomes an empty string.
QString OptionValueText(const CliOptionRow& row) { return row.valueText ? row.valueText() : QString(row.value); }

QString OptionHelpText(const CliOptionRow& row) { return row.helpText ? row.helpText() : QString(row.help); }
