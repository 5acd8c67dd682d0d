#include "cli/CliOptions.h"

#include <set>

#include "cli/CliOptionRows.h"

using namespace modFunc;

namespace {

std::optional<Operation> OperationOfVerb(const QString& verb) {
  for (const OperationInfo& info : Operations())
    if (info.verb == verb) return info.operation;
  return std::nullopt;
}

const CliCommandRow* CommandRow(const QString& name) {
  for (const CliCommandRow& row : CliCommandRows())
    if (name == row.name) return &row;
  return nullptr;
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

std::optional<CliOptions> ParseCliOptions(const QStringList& arguments, QString* error, CliOptions* partial) {
  CliOptions o;
  QString firstError;
  // Every word is still read after a fault, so that --json and the command
  // are known whatever the order; the first fault is the one reported.
  const auto fault = [&](const QString& why) {
    if (firstError.isEmpty()) firstError = why;
  };
  QStringList positional;
  std::set<const CliOptionRow*> given;
  bool optionsEnded = false;
  for (int i = 0; i < arguments.size(); ++i) {
    const QString& word = arguments[i];
    if (optionsEnded || !IsOptionWord(word)) {
      positional << word;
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
    const CliOptionRow* row = OptionRow(key);
    if (!row) {
      fault(QString("Unknown option '%1'.").arg(key.mid(key.startsWith("--") ? 2 : 1)));
      continue;
    }
    if (!given.insert(row).second) fault(QString("%1 is given twice").arg(OptionName(*row)));
    QString value;
    if (row->value) {
      if (attached) {
        value = *attached;
      } else if (i + 1 < arguments.size() && !IsOptionWord(arguments[i + 1])) {
        value = arguments[++i];
      } else {
        fault(i + 1 < arguments.size()
                  ? QString("%1 needs a value, not the option \"%2\"").arg(OptionName(*row), arguments[i + 1])
                  : QString("%1 needs a value").arg(OptionName(*row)));
        continue;
      }
      if (value.isEmpty()) {
        fault(QString("%1 needs a value").arg(OptionName(*row)));
        continue;
      }
    } else if (attached) {
      fault(QString("%1 takes no value").arg(OptionName(*row)));
      continue;
    }
    if (const QString why = row->apply(o, value); !why.isEmpty())
      fault(QString("%1 %2: %3").arg(OptionName(*row), value, why));
  }

  if (!positional.isEmpty()) o.command = positional.takeFirst();
  const CliCommandRow* command = CommandRow(o.command);
  if (command) o.operation = OperationOfVerb(o.command);
  const QStringList operands = command ? OperandNames(*command) : QStringList();
  if (command && operands.size() >= 1) o.file = positional.value(0);
  if (command && operands.size() >= 2) o.outFile = positional.value(1);
  if (partial) *partial = o;

  // Asking for help is never wrong, whatever else the line holds.
  if (o.help || o.version) {
    CliOptions asked;
    asked.help = o.help;
    asked.version = o.version;
    return asked;
  }
  const auto fail = [&](const QString& why) {
    *error = why;
    return std::nullopt;
  };
  if (!firstError.isEmpty()) return fail(firstError);
  if (o.command.isEmpty()) return fail("no command given");
  if (!command) return fail(QString("\"%1\" is not a command").arg(o.command));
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
  if (o.serial) o.serial->bigEndian = o.serialBigEndian;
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
  if (row.value) left += QString(' ') + row.value;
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
  text += R"(
Options:
)";
  for (const CliOptionRow& row : CliOptionRows()) text += HelpEntry(OptionLeft(row), row.help);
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
