#include "cli/CliOptions.h"

#include <set>

#include "cli/CliOptionRows.h"
#include "cli/SerialOptions.h"

using namespace modFunc;

namespace {

std::optional<Operation> OperationOfVerb(const QString& verb) {
  for (const OperationInfo& info : Operations())
    if (info.verb == verb) return info.operation;
  return std::nullopt;
}

const CliOptionRow* OptionRow(const QString& word) {
  for (const CliOptionRow& row : CliOptionRows())
    if (word == QString("--") + row.name || (row.shortName && word == QString('-') + row.shortName)) return &row;
  return nullptr;
}

const CliOptionRow* OptionRowNamed(const char* name) {
  for (const CliOptionRow& row : CliOptionRows())
    if (qstrcmp(row.name, name) == 0) return &row;
  return nullptr;
}

// "-" alone is a file name (standard input or output), not an option.
bool IsOptionWord(const QString& word) { return word.size() > 1 && word.startsWith('-'); }

QString OptionName(const CliOptionRow& row) { return QString("--") + row.name; }

// The operands a command row names: "IN OUT" is two.
QStringList OperandNames(const CliCommandRow& row) {
  return QString(row.operands).split(' ', Qt::SkipEmptyParts);
}

// One option word as the line gave it, before the command is known.
struct GivenOption {
  const CliOptionRow* row = nullptr;
  QString value;
  // What is wrong with its form (unknown, a value missing or too many).
  MaybeProblem fault;
  // The words it took: first, and one or two.
  int firstWord = 0;
  int words = 1;
};

struct ReadLine {
  QList<GivenOption> given;
  QStringList positional;
};

// Splits the words into options and the words left, in their order.
ReadLine ReadWords(const QStringList& arguments) {
  ReadLine line;
  bool optionsEnded = false;
  for (int i = 0; i < arguments.size(); ++i) {
    const QString& word = arguments[i];
    if (optionsEnded || !IsOptionWord(word)) {
      line.positional << word;
      continue;
    }
    if (word == "--") {
      optionsEnded = true;
      continue;
    }
    // --name=value; a short letter takes its value as the next word only,
    // so that a long name typed with one dash is refused, not misread.
    QString key = word;
    std::optional<QString> attached;
    if (const qsizetype equals = word.indexOf('='); word.startsWith("--") && equals > 0) {
      key = word.left(equals);
      attached = word.mid(equals + 1);
    }
    GivenOption& option = line.given.emplace_back();
    option.firstWord = i;
    option.row = OptionRow(key);
    if (!option.row) {
      option.fault = Problem(QString("Unknown option '%1'.").arg(key.mid(key.startsWith("--") ? 2 : 1)));
      continue;
    }
    const QString name = OptionName(*option.row);
    if (option.row->value) {
      if (attached) {
        option.value = *attached;
      } else if (i + 1 < arguments.size() && !IsOptionWord(arguments[i + 1])) {
        option.value = arguments[++i];
        option.words = 2;
      } else {
        option.fault = Problem(i + 1 < arguments.size()
                                   ? QString("%1 needs a value, not the option \"%2\"").arg(name, arguments[i + 1])
                                   : QString("%1 needs a value").arg(name));
        continue;
      }
      if (option.value.isEmpty()) option.fault = Problem(QString("%1 needs a value").arg(name));
    } else if (attached) {
      option.fault = Problem(QString("%1 takes no value").arg(name));
    }
  }
  return line;
}

// "--probe applies to ports, not to erase"; "ports takes no --log; its
// options are ...".
QString NotReadBy(const CliOptionRow& row, const CliCommandRow& command) {
  if (command.reader == ForRun || command.reader == ForStation) {
    QStringList readers;
    for (const CliCommandRow& other : CliCommandRows())
      if (other.reader != ForRun && (row.readers & other.reader)) readers << other.name;
    return QString("%1 applies to %2, not to %3").arg(OptionName(row), InWords(readers, ", ", " and "), command.name);
  }
  QStringList options;
  for (const CliOptionRow& other : CliOptionRows())
    if (other.readers & command.reader) options << OptionName(other);
  return QString("%1 takes no %2; its options are %3")
      .arg(command.name, OptionName(row), InWords(options, ", ", " and "));
}

// The station's line without the word station and the station's own
// options: what each worker runs.
QStringList WorkerWords(const QStringList& arguments, const ReadLine& line) {
  QList<bool> kept(arguments.size(), true);
  kept[0] = false;
  for (const GivenOption& option : line.given)
    if (option.row && (option.row->readers & ForStation))
      for (int k = 0; k < option.words; ++k) kept[option.firstWord + k] = false;
  QStringList words;
  for (int i = 0; i < arguments.size(); ++i)
    if (kept[i]) words << arguments[i];
  return words;
}

}  // namespace

QString FormatFlag(FileFormat format) { return FormatInfo(format).Word; }

std::optional<FileFormat> FormatOfFlag(const QString& flag) { return FormatOfWord(flag); }

FileFormat CliOptions::FileFormat() const { return format ? *format : FormatFromName(file); }

FileFormat CliOptions::OutFileFormat() const { return outFormat ? *outFormat : FormatFromName(outFile); }

Result<CliOptions> ParseCliOptions(const QStringList& arguments, CliOptions* partial, const CliOptions& seed) {
  const ReadLine line = ReadWords(arguments);
  QStringList positional = line.positional;
  CliOptions o = seed;
  if (!positional.isEmpty()) o.command = positional.takeFirst();
  const CliCommandRow* command = CommandRowNamed(o.command);
  if (command) o.operation = OperationOfVerb(o.command);
  // Before the command is known to be one, its options are read as a single run's.
  const OptionReader reader = command ? command->reader : ForRun;
  const unsigned readers = command ? OptionsReadBy(*command) : ForEvery;

  MaybeProblem firstError;
  // Every word is still read after a fault, so that --json and the command
  // are known whatever the order; the first fault is the one reported.
  const auto fault = [&](const QString& why) {
    if (!firstError) firstError = Problem(why);
  };
  std::set<const CliOptionRow*> given;
  for (const GivenOption& option : line.given) {
    const CliOptionRow* row = option.row;
    if (!row) {
      fault(option.fault->text);
      continue;
    }
    if (!(row->readers & readers)) {
      fault(NotReadBy(*row, *command));
      continue;
    }
    if (!given.insert(row).second && !(row->repeatsFor & reader))
      fault(QString("%1 is given twice").arg(OptionName(*row)));
    if (option.fault) {
      fault(option.fault->text);
      continue;
    }
    if (const auto why = row->apply(o, option.value))
      fault(QString("%1 %2: %3").arg(OptionName(*row), option.value, why->text));
  }

  const QStringList operands = reader == ForRun && command ? OperandNames(*command) : QStringList();
  if (operands.size() >= 1) o.file = positional.value(0);
  if (operands.size() >= 2) o.outFile = positional.value(1);
  if (partial) *partial = o;

  // Asking for help is never wrong, whatever else the line holds.
  if (o.help || o.version) {
    CliOptions asked;
    asked.help = o.help;
    asked.version = o.version;
    return asked;
  }
  const auto fail = [](const QString& why) { return Problem(why); };
  if (firstError) return *firstError;
  if (o.command.isEmpty()) return fail("no command given");
  if (!command) return fail(QString("\"%1\" is not a command").arg(o.command));
  if (command->reader != ForRun && arguments.value(0) != o.command)
    return fail(QString("%1 comes first, before its options: quorven-cli %1 ...").arg(o.command));
  // The workers' own command line is checked when the station parses it.
  if (command->reader == ForStation) {
    o.workerArguments = WorkerWords(arguments, line);
    return o;
  }
  if (command->reader != ForRun) {
    if (!positional.isEmpty())
      return fail(QString("takes no words besides its options, not \"%1\"").arg(positional[0]));
    return o;
  }
  if (positional.size() < operands.size()) {
    if (operands.size() == 1) return fail(QString("%1 needs a %2").arg(o.command, operands[0]));
    return fail(QString("%1 takes %2 files: %3").arg(o.command).arg(operands.size()).arg(command->operands));
  }
  if (positional.size() > operands.size())
    return fail(QString("%1 takes %2, not \"%3\"")
                    .arg(o.command, operands.isEmpty()        ? QString("no FILE")
                                    : operands.size() == 1 ? QString("one FILE")
                                                           : QString(command->operands),
                         positional.last()));

  for (const CliOptionRow* row : given) {
    if (row->appliesTo && !row->appliesTo(o))
      return fail(QString("%1 applies to %2, not to %3").arg(OptionName(*row), row->appliesToText, o.command));
    if (row->needs && !given.count(OptionRowNamed(row->needs)))
      return fail(QString("%1 needs --%2").arg(OptionName(*row), row->needs));
  }
  if (o.events && o.json) return fail("--events and --json each take stdout; give one of them");
  // Standard output can carry one thing, standard input one.
  if (o.json && ((o.operation == Operation::Read && o.file == "-") || o.outFile == "-"))
    return fail("--json and a FILE of - would both write to standard output");
  if (o.repeat && o.file == "-") return fail("--repeat reads its answers from standard input; the FILE cannot be -");
  if (auto fault = ResolveSerialOptions(o)) return fail(fault->text);
  return o;
}

QString VersionText() { return QString("quorven-cli %1\n").arg(QUORVEN_VERSION); }

namespace {

// "  left  text", the text's lines in a column of their own; a left part
// too wide for the column puts the text on the lines below it.
QString HelpEntry(const QString& left, const QString& text) {
  constexpr int column = 24;
  QString entry = "  " + left;
  const QStringList lines = text.split('\n');
  for (int k = 0; k < lines.size(); ++k) {
    if (k > 0 || entry.size() > column - 2)
      entry += '\n' + QString(column, ' ');
    else
      entry += QString(column - entry.size(), ' ');
    entry += lines[k];
  }
  return entry + '\n';
}

QString OptionLeft(const CliOptionRow& row) {
  QString left = row.shortName ? QString("-%1, ").arg(row.shortName) : QString();
  left += OptionName(row);
  if (row.value) left += ' ' + OptionValueText(row);
  return left;
}

}  // namespace

QString HelpText() {
  QString text = R"(Usage: quorven-cli [OPTIONS] COMMAND [FILE]

Runs the QUORVEN programmer's operations from a shell: the same operations,
the same frames and the same message lines as the Function window.

Commands:
)";
  for (const CliCommandRow& row : CliCommandRows())
    text += HelpEntry(QString(row.name) + (*row.operands ? QString(' ') + row.operands : QString()), row.help);
  text += R"(  job create|check|show|run JOB ...
                        a production job: the image, device, steps and
                        serial scheme pinned and checked before every chip
                        (quorven-cli job --help, man quorven-cli: JOBS)

Options:
)";
  for (const CliOptionRow& row : CliOptionRows()) text += HelpEntry(OptionLeft(row), OptionHelpText(row));
  text += R"(  --                    ends the options: every word after it is a COMMAND
                        or a FILE

A value never starts with "-": "--port --json" is an error, not a port.
Addresses, sizes and offsets are hexadecimal, with or without 0x or a
trailing H (1FFF, 0x1FFF, 1FFFH); serial START and STEP are decimal unless
written with 0x. A FILE of "-" is standard input (standard output for read).
An option may be given once.

Message lines ("Programming ...   OK!", "Verify Error at 01A3") go to
stdout, one per line; progress to stderr; every failure to stderr as well.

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
  return text;
}
