#pragma once
#include <QString>
#include <QStringList>
#include <cstdint>
#include <optional>

#include "cli/SerialNumber.h"
#include "files/FileLoad.h"
#include "ops/OperationTable.h"

// Everything the command line was asked, checked for form; what needs the
// settings files (the default port and device, names in the catalogue) is
// resolved later.
struct CliOptions {
  // "detect", "devices", "convert", or an operation's verb.
  QString command;
  // The operation the verb names; nothing for detect and devices.
  std::optional<Operation> operation;
  QString file;
  // convert: the file written, its format (else from its name) and the
  // range of the buffer it holds (else the selected device's size).
  QString outFile;
  std::optional<modFunc::FileFormat> outFormat;
  std::optional<int32_t> size;

  QString port;
  QString device;
  QString folder;
  std::optional<modFunc::FileFormat> format;
  int64_t fileOffset = 0;
  int64_t bufferOffset = 0;
  QString logPath;
  bool json = false;
  bool quiet = false;
  std::optional<SerialField> serial;
  QString serialFile;
  SerialFailed serialFailed = SerialFailed::Reuse;
  bool repeat = false;
  // --events: JSON Lines on stdout instead of the words.
  bool events = false;
  // --history FILE: a record of every chip in that database.
  QString historyPath;
  QString operatorText;

  bool help = false;
  bool version = false;

  // The file's format: as given, else from its name by the load dialog's rule.
  modFunc::FileFormat FileFormat() const;
  modFunc::FileFormat OutFileFormat() const;
};

// Parses the arguments after the program name. Nothing, with the reason in
// error, when they do not form a command.
std::optional<CliOptions> ParseCliOptions(const QStringList& arguments, QString* error);

// --format's words: hex, bin, srec.
QString FormatFlag(modFunc::FileFormat format);
std::optional<modFunc::FileFormat> FormatOfFlag(const QString& flag);

QString HelpText();
QString VersionText();
