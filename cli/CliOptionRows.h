#pragma once
#include <QString>
#include <QStringList>
#include <vector>

#include "app/Problem.h"

struct CliOptions;

// The command lines that read options: a single run's (every command but
// the three below), and those of ports, history and station, which come
// first on their line. A station line also takes a single run's options,
// for its workers.
enum OptionReader : unsigned {
  ForRun = 1,
  ForPorts = 2,
  ForHistory = 4,
  ForStation = 8,
  ForEvery = ForRun | ForPorts | ForHistory | ForStation,
};

// One option of the command line: the parser, --help and the man page's
// list all come from these rows, so that they cannot disagree.
struct CliOptionRow {
  // The long word without its dashes, and the short letter (0: none).
  const char* name;
  char shortName;
  // What the value looks like in --help ("HEX"); nullptr for a switch.
  const char* value;
  // --help's text, lines joined by '\n'.
  const char* help;
  // The command lines that read it (OptionReader bits). On a station line an
  // option for ForStation is the station's own; one for ForRun alone goes on
  // to the workers.
  unsigned readers;
  // Takes the value (empty for a switch) into the options; the reason when
  // it is not acceptable, without the option's name.
  MaybeProblem (*apply)(CliOptions& options, const QString& value);
  // Whether the option means anything for the single run's command parsed;
  // nullptr: for every command.
  bool (*appliesTo)(const CliOptions& options) = nullptr;
  // How the refusal names the commands it applies to.
  const char* appliesToText = nullptr;
  // Another option it only refines ("serial" for --serial-be).
  const char* needs = nullptr;
  // In place of value and help, for an option whose words come from a table
  // that can grow (the file formats).
  QString (*valueText)() = nullptr;
  QString (*helpText)() = nullptr;
  // The command lines on which it may be given again, each time adding a
  // value (OptionReader bits).
  unsigned repeatsFor = 0;
};

// "a, b or c", "a|b|c": the items with separator between them, last before
// the last one.
QString InWords(const QStringList& items, const QString& separator, const QString& last);

// What --help and the errors show of a row.
QString OptionValueText(const CliOptionRow& row);
QString OptionHelpText(const CliOptionRow& row);

// One command: its word, the operands after it and --help's text.
struct CliCommandRow {
  const char* name;
  // "FILE", "IN OUT" or "": one word per operand. For the commands that
  // read options of their own, what --help shows after the word.
  const char* operands;
  const char* help;
  // Whose options it reads (one OptionReader bit).
  OptionReader reader = ForRun;
};

const std::vector<CliOptionRow>& CliOptionRows();
const std::vector<CliCommandRow>& CliCommandRows();
// Which options a command's line reads (OptionReader bits): a station's line
// also carries a single run's, for its workers.
unsigned OptionsReadBy(const CliCommandRow& command);
// The row of the command word, or nothing.
const CliCommandRow* CommandRowNamed(const QString& name);
