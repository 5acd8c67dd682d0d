#include "cli/CliRun.h"

#include <QCoreApplication>
#include <algorithm>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonObject>
#include <QSysInfo>

#include "app/DeviceInfo.h"
#include "app/SettingsFiles.h"
#include "app/TextItems.h"
#include "app/modFunc.h"
#include "buffer/Buffer.h"
#include "buffer/Crc32.h"
#include "buffer/HexText.h"
#include "cli/AnswerLine.h"
#include "cli/CliOptions.h"
#include "cli/CliTarget.h"
#include "cli/History.h"
#include "cli/IsoTime.h"
#include "cli/PortList.h"
#include "cli/Console.h"
#include "cli/LinkAttachment.h"
#include "cli/ConsoleView.h"
#include "cli/RunReport.h"
#include "cli/StopSignals.h"
#include "link/ComPortName.h"
#include "link/ParamTable.h"
#include "ops/DeviceOperations.h"

using namespace modFunc;

namespace {

class CommandRun {
public:
  CommandRun(const CliOptions& options, StopSignals& stop)
      : o(options), stop(stop), console(options.quiet, options.json, options.events), view(console), ops(view) {
    view.Attach(ops);
  }

  int Execute();

private:
  // Each returns an exit code to end the run with, or nothing to go on.
  std::optional<ExitCode> ReadSettingsFiles();
  std::optional<ExitCode> ChoosePort();
  std::optional<ExitCode> SelectDevice();
  std::optional<ExitCode> ChooseDevice();
  std::optional<ExitCode> PrepareFile();
  std::optional<ExitCode> PrepareSerial();

  // A file whose content plainly is another format than the one chosen would
  // program garbage: refused when only its name chose, told when --format did.
  std::optional<ExitCode> CheckContent(FileFormat format);
  ExitCode ListDevices();
  ExitCode Convert();
  ExitCode DetectOnly();
  ExitCode RunChips();
  ExitCode RunChip(int index, ChipReport& chip);
  // The chip's number is spent, or given back for the next chip.
  ExitCode SettleSerial(uint64_t number, ExitCode chipCode);
  std::optional<ExitCode> OpenHistory();
  // Its record, written when the chip has ended; the exit code to end with when it cannot be.
  std::optional<ExitCode> RecordChip(const ChipReport& chip, const QDateTime& started);
  void ReportChipEvent(const ChipReport& chip);
  enum class Answer { Next, Quit, Stopped };
  Answer AskForNextChip();

  ExitCode Fail(ExitCode code, const QString& message) {
    console.Error(message);
    if (report.error.isEmpty()) report.error = message;
    return code;
  }

  const CliOptions& o;
  StopSignals& stop;
  Console console;
  ConsoleView view;
  DeviceOperations ops;
  RunReport report;
  PortChoice port;
  std::optional<SerialSource> serials;
  // What the chip's serial number became: committed, returned or skipped.
  QString serialState;
  std::optional<int32_t> chipAddress;
  std::optional<History> history;
  bool operationRunning = false;
};

int CommandRun::Execute() {
  QElapsedTimer clock;
  clock.start();
  report.command = o.command;

  const auto run = [&]() -> ExitCode {
    if (!o.logPath.isEmpty())
      if (const QString fault = console.Log().Open(o.logPath); !fault.isEmpty()) return Fail(ExitUsage, fault);
    if (QCoreApplication::instance())
      console.Note("quorven-cli " + QCoreApplication::arguments().mid(1).join(' '));
    if (o.command == "convert") return Convert();
    if (auto end = ReadSettingsFiles()) return *end;
    InitParamTable();
    ClearBuffer();
    if (o.command == "devices") return ListDevices();
    if (auto end = ChoosePort()) return *end;
    if (o.command == "detect") return DetectOnly();
    for (auto step : {&CommandRun::ChooseDevice, &CommandRun::PrepareSerial, &CommandRun::PrepareFile,
                      &CommandRun::OpenHistory})
      if (auto end = (this->*step)()) return *end;
    if (stop.Interrupted()) return ExitStopped;
    return RunChips();
  };
  const ExitCode code = run();

  report.exitCode = code;
  report.messages = console.MessageLines();
  report.seconds = clock.nsecsElapsed() / 1e9;
  console.Note(QString("Result: %1 (exit status %2)").arg(ResultName(code)).arg(int(code)));
  if (EventStream* events = console.Events())
    events->Emit("exit", {{"exit_code", int(code)}, {"result", ResultName(code)}});
  if (o.json) {
    const QByteArray json = report.Json();
    std::fwrite(json.constData(), 1, size_t(json.size()), stdout);
    std::fflush(stdout);
  }
  return code;
}

std::optional<ExitCode> CommandRun::ReadSettingsFiles() {
  const QString folder = o.folder.isEmpty() ? QDir::currentPath() : QDir(o.folder).absolutePath();
  if (!QFileInfo(folder).isDir()) return Fail(ExitUsage, folder + ": no such folder");
  AppPath = folder;
  try {
    LoadSettings();
    LoadCatalogue();
    if (o.operation == Operation::Auto) LoadAuto();
  } catch (const FileError& e) {
    return Fail(ExitUsage, e.path + ": " + e.problem);
  }
  return std::nullopt;
}

std::optional<ExitCode> CommandRun::ChoosePort() {
  QString error;
  const auto choice = ParsePortChoice(o.port.isEmpty() ? QString::number(ComPort) : o.port, &error);
  if (!choice) return Fail(ExitUsage, error);
  port = *choice;
  if (!port.usbSerial.isEmpty()) {
    const UsbMatch match = MatchUsbSerial(SystemPorts(), port.usbSerial);
    if (!match.port) return Fail(match.fault == UsbMatch::NoPort ? ExitLinkFailed : ExitUsage, match.reason);
    port.path = match.port->path;
  }
  report.port = port.Name();
  const QString device = port.comPort > 0 ? ComPortDevice(port.comPort) : port.path;
  if (EventStream* events = console.Events()) {
    events->SetUnit(UnitName(device.isEmpty() ? port.Name() : device));
    console.Log().SetUnit(events->Unit());
  }
  return std::nullopt;
}

std::optional<ExitCode> CommandRun::SelectDevice() {
  if (!o.device.isEmpty()) {
    QString error;
    const auto index = FindDevice(o.device, &error);
    if (!index) return Fail(ExitUsage, error);
    SelectedDevice = *index;
  } else if (SelectedDevice < 1 || SelectedDevice > DeviceCount) {
    return Fail(ExitUsage, QString("%1 selects no device of the catalogue (SelectedDevice %2 of %3 records);"
                                   " name one with --device")
                               .arg(AppFile("quorven.cfg"))
                               .arg(SelectedDevice)
                               .arg(DeviceCount));
  }
  report.device = SelectedDeviceInfo().Name;
  return std::nullopt;
}

std::optional<ExitCode> CommandRun::ChooseDevice() {
  if (auto end = SelectDevice()) return *end;
  const DeviceInfo& device = SelectedDeviceInfo();
  console.Note(QString("Device %1 (%2 bytes, algorithm %3) on %4")
                   .arg(device.Name)
                   .arg(device.Size)
                   .arg(device.Algorithm)
                   .arg(port.Name()));
  // Refused before the unit is even asked who it is: nothing at all is sent.
  if (const QString fault = DesignFault(device); !fault.isEmpty())
    return Fail(ExitRefused, QString("The device \"%1\" cannot be driven: %2.").arg(device.Name, fault));
  return std::nullopt;
}

std::optional<ExitCode> CommandRun::PrepareSerial() {
  if (!o.serial) return std::nullopt;
  if (const QString fault = SerialRangeFault(*o.serial, SelectedDeviceInfo().Size); !fault.isEmpty())
    return Fail(ExitUsage, "--serial: " + fault);
  uint64_t first = o.serial->start;
  if (!o.serialFile.isEmpty()) {
    QString error;
    const auto stored = ReadSerialFile(o.serialFile, &error);
    if (!error.isEmpty()) return Fail(ExitUsage, error);
    if (stored) first = *stored;
  }
  if (const QString fault = SerialValueFault(*o.serial, first); !fault.isEmpty())
    return Fail(ExitUsage, "--serial: " + fault);
  serials.emplace(*o.serial, o.serialFile, o.serialFailed);
  return std::nullopt;
}

std::optional<ExitCode> CommandRun::PrepareFile() {
  if (o.file.isEmpty()) return std::nullopt;
  const FileFormat format = o.FileFormat();
  if (o.operation == Operation::Read) {
    const QString folder = QFileInfo(o.file).absolutePath();
    if (!QFileInfo(folder).isDir()) return Fail(ExitUsage, o.file + ": the folder " + folder + " does not exist");
    return std::nullopt;
  }
  if (auto end = CheckContent(format)) return *end;
  // Into a fresh buffer, as after Buffer > Clear: no byte of an earlier image survives.
  ClearBuffer();
  if (const auto error = LoadFileIntoBuffer(o.file, format, o.fileOffset, o.bufferOffset))
    return Fail(ExitUsage, o.file + ": " + error->Message());
  console.Note(QString("Loaded %1 as %2 (file offset %3H, buffer offset %4H)")
                   .arg(o.file, FormatName(format), HexPlain(o.fileOffset), HexPlain(o.bufferOffset)));
  return std::nullopt;
}

std::optional<ExitCode> CommandRun::CheckContent(FileFormat format) {
  const std::optional<FileFormat> shown = ContentMismatch(o.file, format);
  if (!shown) return std::nullopt;
  if (!o.format)
    return Fail(ExitUsage, QString("%1: the content of the file is %2, but its name makes it %3; give --format %4 to"
                                   " read its records, or --format %5 to load it as it is")
                               .arg(o.file, FormatName(*shown), FormatName(format), FormatFlag(*shown), FormatFlag(format)));
  console.Error(QString("Warning: the content of %1 is %2; it is loaded as %3, as --format says")
                    .arg(o.file, FormatName(*shown), FormatName(format)));
  return std::nullopt;
}

std::optional<ExitCode> CommandRun::OpenHistory() {
  if (o.historyPath.isEmpty()) return std::nullopt;
  history.emplace();
  if (const QString fault = history->Open(o.historyPath); !fault.isEmpty()) return Fail(ExitUsage, fault);
  return std::nullopt;
}

ExitCode CommandRun::ListDevices() {
  int nameWidth = 4;
  for (int k = 1; k <= DeviceCount; ++k) nameWidth = qMax(nameWidth, int(Devices[k].Name.size()));
  for (int k = 1; k <= DeviceCount; ++k) {
    const DeviceInfo& d = Devices[k];
    console.Result(QString("%1  %2  %3  %4")
                       .arg(k, 2)
                       .arg(d.Name, -nameWidth)
                       .arg(HexPlain(d.Size), 5)
                       .arg(d.Algorithm, 2));
    report.devices.append(QJsonObject{{"index", k}, {"name", d.Name}, {"size", int(d.Size)}, {"algorithm", d.Algorithm}});
  }
  return ExitSucceeded;
}

// Through the readers and writers of File > Load and File > Save and nothing
// else, so that a converted file is exactly what the window program would
// have saved after loading the same file with the same options.
ExitCode CommandRun::Convert() {
  int32_t size = 0;
  if (o.size) {
    size = *o.size;
  } else {
    if (auto end = ReadSettingsFiles()) return *end;
    if (auto end = SelectDevice()) return *end;
    size = std::clamp<int32_t>(SelectedDeviceInfo().Size, 0, BufferSize);
  }
  if (auto end = PrepareFile()) return *end;
  const FileFormat format = o.OutFileFormat();
  if (const auto error = SaveBufferToFile(o.outFile, format, size)) return Fail(ExitUsage, *error);
  report.crc32 = BufferCrc32(size);
  console.Result(QString("Converted %1 (%2) to %3 (%4): %5H bytes, CRC-32 %6")
                     .arg(o.file, FormatName(o.FileFormat()), o.outFile, FormatName(format), HexPlain(size),
                          Crc32Text(*report.crc32)));
  return ExitSucceeded;
}

ExitCode CommandRun::DetectOnly() {
  LinkAttachment link(nullptr);
  const Detection found = port.Detect();
  if (stop.Interrupted()) return ExitStopped;
  if (found.result != Detection::Found) return Fail(ExitLinkFailed, port.FailureMessage(found));
  report.firmware = found.firmware;
  console.Result("Firmware: " + found.firmware);
  return ExitSucceeded;
}

ExitCode CommandRun::RunChips() {
  int index = -1;
  for (int i = 0; i < int(Operations().size()); ++i)
    if (Operations()[i].operation == *o.operation) index = i;
  report.listChips = o.repeat || o.serial;

  LinkAttachment link([this] { console.Error("The line to the programmer was lost."); });
  // Between two exchanges: the session is closed before the run returns.
  stop.SetHandler([this] {
    if (operationRunning) ops.RequestStop();
  });

  ExitCode worst = ExitSucceeded;
  int passed = 0, failed = 0;
  for (int n = 1;; ++n) {
    ChipReport chip;
    chip.chip = n;
    const qsizetype linesBefore = console.MessageLines().size();
    const QDateTime started = QDateTime::currentDateTime();
    console.Steps().Take();
    chip.exitCode = RunChip(index, chip);
    chip.messages = console.MessageLines().mid(linesBefore);
    if (auto end = RecordChip(chip, started)) chip.exitCode = *end;
    ReportChipEvent(chip);
    report.chips << chip;
    worst = WorseExitCode(worst, chip.exitCode);
    if (chip.exitCode == ExitSucceeded)
      ++passed;
    else if (chip.exitCode != ExitStopped)
      ++failed;
    const QString serialText = chip.serial ? QString(", serial %1").arg(qulonglong(*chip.serial)) : QString();
    if (!o.repeat) {
      if (o.serial) console.Note(QString("Chip 1%1: %2").arg(serialText, ResultName(chip.exitCode)));
      break;
    }
    console.Result(QString("Chip %1%2: %3. Passed %4, failed %5.")
                       .arg(n)
                       .arg(serialText, chip.exitCode == ExitSucceeded ? "passed" : ResultName(chip.exitCode))
                       .arg(passed)
                       .arg(failed));
    // These would only come again with the next chip.
    if (chip.exitCode == ExitStopped || chip.exitCode == ExitRefused || chip.exitCode == ExitUsage) break;
    const Answer answer = AskForNextChip();
    if (answer == Answer::Stopped) worst = ExitStopped;
    if (answer != Answer::Next) break;
  }
  stop.SetHandler(nullptr);
  return worst;
}

ExitCode CommandRun::RunChip(int index, ChipReport& chip) {
  chipAddress.reset();
  serialState.clear();
  if (stop.Interrupted()) return ExitStopped;
  // Reserved before the unit is asked, so that no other run sharing the
  // serial file can take the same number while this chip is programmed.
  std::optional<uint64_t> serial;
  if (serials) {
    QString error;
    serial = serials->Reserve(&error);
    if (!serial) return Fail(ExitUsage, error);
    // The number after a run of passed chips may have outgrown its field.
    if (const QString fault = SerialValueFault(*o.serial, *serial); !fault.isEmpty()) {
      serials->Settle(*serial, false);
      return Fail(ExitUsage, "--serial: " + fault);
    }
  }
  const Detection found = port.Detect();
  if (found.result != Detection::Found || stop.Interrupted()) {
    // Nothing was programmed: the number is the next chip's.
    if (serial) serials->Settle(*serial, false);
    if (stop.Interrupted()) return ExitStopped;
    return Fail(ExitLinkFailed, port.FailureMessage(found));
  }
  report.firmware = found.firmware;
  console.Note(QString("Found the programmer on %1: firmware %2").arg(found.device, found.firmware));
  if (EventStream* events = console.Events()) events->Emit("found", {{"firmware", found.firmware}});

  if (serial) {
    WriteSerial(*o.serial, *serial);
    chip.serial = serial;
  }
  operationRunning = true;
  const OperationOutcome outcome = ops.Run(index);
  operationRunning = false;
  view.Finish();

  ExitCode code = ExitCodeFor(outcome.result);
  report.crc32 = BufferCrc32(SelectedDeviceInfo().Size);
  if (outcome.result == OperationOutcome::ChipFailure && outcome.address >= 0) {
    report.address = outcome.address;
    chipAddress = outcome.address;
  }
  if (outcome.result == OperationOutcome::Refused && !outcome.reason.isEmpty()) console.Error(outcome.reason);
  if (code == ExitSucceeded && o.operation == Operation::Read) {
    if (const auto error = SaveBufferToFile(o.file, o.FileFormat(), SelectedDeviceInfo().Size))
      code = Fail(ExitUsage, *error);
    else
      console.Note(QString("Wrote %1 as %2").arg(o.file, FormatName(o.FileFormat())));
  }
  if (serial) code = SettleSerial(*serial, code);
  // The chip's result stands (a file read is kept, a number used is spent),
  // but a stop asked for ends the run as stopped.
  return stop.Interrupted() ? ExitStopped : code;
}

ExitCode CommandRun::SettleSerial(uint64_t number, ExitCode chipCode) {
  const bool passed = chipCode == ExitSucceeded;
  serialState = passed ? "committed" : o.serialFailed == SerialFailed::Skip ? "skipped" : "returned";
  if (const QString error = serials->Settle(number, passed); !error.isEmpty())
    return Fail(ExitUsage, QString("The serial number %1 could not be %2: %3")
                               .arg(qulonglong(number))
                               .arg(passed ? "committed" : "given back", error));
  return chipCode;
}

std::optional<ExitCode> CommandRun::RecordChip(const ChipReport& chip, const QDateTime& started) {
  if (!history) return std::nullopt;
  ChipRecord r;
  r.started = IsoTimeText(started);
  r.ended = IsoTimeText(QDateTime::currentDateTime());
  r.host = QSysInfo::machineHostName();
  r.operatorText = o.operatorText;
  r.command = o.command;
  r.port = port.comPort > 0 ? ComPortDevice(port.comPort) : port.path;
  r.byId = ByIdPathOf(r.port);
  for (const PortDescription& p : SystemPorts())
    if (p.path == QFileInfo(r.port).canonicalFilePath()) r.usbSerial = p.usbSerial;
  r.firmware = report.firmware;
  r.device = report.device;
  if (!o.file.isEmpty()) {
    r.file = QFileInfo(o.file).fileName();
    if (QFileInfo(o.file).isFile()) r.fileSize = QFileInfo(o.file).size();
  }
  r.crc32 = report.crc32;
  r.serial = chip.serial;
  if (chip.serial) r.serialState = serialState;
  r.address = chipAddress;
  r.exitCode = int(chip.exitCode);
  r.result = ResultName(chip.exitCode);
  r.version = QUORVEN_VERSION;
  r.steps = console.Steps().Take();
  if (const QString fault = history->Write(r); !fault.isEmpty())
    return Fail(ExitUsage, QString("The chip's record could not be written to %1: %2").arg(o.historyPath, fault));
  return std::nullopt;
}

void CommandRun::ReportChipEvent(const ChipReport& chip) {
  EventStream* events = console.Events();
  if (!events) return;
  QJsonObject fields{{"chip", chip.chip}, {"exit_code", int(chip.exitCode)}, {"result", ResultName(chip.exitCode)}};
  if (chip.serial) {
    fields["serial"] = QString::number(qulonglong(*chip.serial));
    fields["serial_state"] = serialState;
  }
  if (chipAddress) fields["address"] = Hex4(*chipAddress);
  if (report.crc32) fields["crc32"] = Crc32Text(*report.crc32);
  events->Emit("chip", fields);
}

CommandRun::Answer CommandRun::AskForNextChip() {
  console.Prompt("Insert the next chip and press Enter (q to quit) ");
  const std::optional<QString> answer = ReadAnswerLine(stop);
  if (stop.Interrupted()) {
    console.Prompt("\n");
    return Answer::Stopped;
  }
  if (!answer) {
    console.Prompt("\n");
    return Answer::Quit;
  }
  const QString typed = answer->trimmed().toLower();
  for (const char* end : {"q", "quit", "exit", "n", "no"})
    if (typed == end) return Answer::Quit;
  return Answer::Next;
}

}  // namespace

int RunCommand(const CliOptions& options, StopSignals& stop) { return CommandRun(options, stop).Execute(); }
