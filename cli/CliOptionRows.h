#pragma once
#include <QString>
#include <vector>

struct CliOptions;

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
  // Takes the value (empty for a switch) into the options; the reason when
  // it is not acceptable, without the option's name.
  QString (*apply)(CliOptions& options, const QString& value);
  // Whether the option means anything for the command parsed; nullptr: for
  // every command.
  bool (*appliesTo)(const CliOptions& options) = nullptr;
  // How the refusal names the commands it applies to.
  const char* appliesToText = nullptr;
  // Another option it only refines ("serial" for --serial-be).
  const char* needs = nullptr;
};

// One command: its word, the operands after it and --help's text.
struct CliCommandRow {
  const char* name;
  // "FILE", "IN OUT" or "": one word per operand.
  const char* operands;
  const char* help;
};

const std::vector<CliOptionRow>& CliOptionRows();
const std::vector<CliCommandRow>& CliCommandRows();
