#include "cli/CliRun.h"

#include <QCoreApplication>
#include <algorithm>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonObject>
#include <QSerialPort>
#include <QTimer>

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
#include "cli/Console.h"
#include "cli/ConsoleView.h"
#include "cli/DoctorFacts.h"
#include "cli/RunReport.h"
#include "cli/SelfTest.h"
#include "cli/StopSignals.h"
#include "link/ParamTable.h"
#include "link/Transport.h"
#include "ops/DeviceOperations.h"

using namespace modFunc;

namespace {

// The port and the time base the link borrows, for as long as the run needs them.
class AttachedPort {
public:
  explicit AttachedPort(std::function<void()> onLineLost) {
    AttachLink(&cm, &totmr);
    ConfigurePort();
    SetLinkLostHandler(std::move(onLineLost));
  }
  ~AttachedPort() {
    SetLinkLostHandler(nullptr);
    if (cm.isOpen()) cm.close();
    DetachLink();
  }

private:
  QSerialPort cm;
  QTimer totmr;
};

// The operation's row of the function window's list.
int ListIndex(Operation operation) {
  int index = -1;
  for (int i = 0; i < int(Operations().size()); ++i)
    if (Operations()[i].operation == operation) index = i;
  return index;
}

class CommandRun {
public:
  CommandRun(const CliOptions& options, StopSignals& stop)
      : o(options), stop(stop), console(options.quiet, options.json), view(console), ops(view) {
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
  ExitCode Doctor();
  ExitCode RunChips();
  ExitCode RunSelfTest();
  ExitCode RunChip(int index, ChipReport& chip);
  // After a chip that passed: the number it used is spent.
  ExitCode SpendSerial();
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
  uint64_t serial = 0;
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
    if (o.command == "doctor") return Doctor();
    if (o.command == "selftest" && !o.eraseOk)
      return Fail(ExitUsage, "selftest erases the chip in the socket and writes random data into it; "
                             "add --erase-ok to go ahead");
    if (auto end = ReadSettingsFiles()) return *end;
    InitParamTable();
    ClearBuffer();
    if (o.command == "devices") return ListDevices();
    if (auto end = ChoosePort()) return *end;
    if (o.command == "detect") return DetectOnly();
    for (auto step : {&CommandRun::ChooseDevice, &CommandRun::PrepareSerial, &CommandRun::PrepareFile})
      if (auto end = (this->*step)()) return *end;
    if (stop.Interrupted()) return ExitStopped;
    return o.command == "selftest" ? RunSelfTest() : RunChips();
  };
  const ExitCode code = run();

  report.exitCode = code;
  report.messages = console.MessageLines();
  report.seconds = clock.nsecsElapsed() / 1e9;
  console.Note(QString("Result: %1 (exit status %2)").arg(ResultName(code)).arg(int(code)));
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
  report.port = port.Name();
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
  serial = o.serial->start;
  if (!o.serialFile.isEmpty()) {
    QString error;
    const auto stored = ReadSerialFile(o.serialFile, &error);
    if (!error.isEmpty()) return Fail(ExitUsage, error);
    if (stored) serial = *stored;
  }
  if (const QString fault = SerialValueFault(*o.serial, serial); !fault.isEmpty())
    return Fail(ExitUsage, "--serial: " + fault);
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
  AttachedPort link(nullptr);
  const Detection found = port.Detect();
  if (stop.Interrupted()) return ExitStopped;
  if (found.result != Detection::Found) return Fail(ExitLinkFailed, port.FailureMessage(found));
  report.firmware = found.firmware;
  console.Result("Firmware: " + found.firmware);
  return ExitSucceeded;
}

ExitCode CommandRun::Doctor() {
  const QString folder = o.folder.isEmpty() ? QDir::currentPath() : QDir(o.folder).absolutePath();
  const QList<DoctorFinding> findings = DoctorFindings(GatherDoctorFacts(folder));
  for (const DoctorFinding& finding : findings) {
    console.Result(finding.problem);
    console.Result("  Fix: " + finding.fix);
  }
  if (findings.isEmpty()) console.Result("Nothing found that keeps a unit unreachable or slow.");
  return findings.isEmpty() ? ExitSucceeded : ExitLinkFailed;
}

ExitCode CommandRun::RunSelfTest() {
  AttachedPort link([this] { console.Error("The line to the programmer was lost."); });
  stop.SetHandler([this] {
    if (operationRunning) ops.RequestStop();
  });
  const Detection found = port.Detect();
  if (found.result != Detection::Found) return Fail(ExitLinkFailed, port.FailureMessage(found));
  console.Note(QString("Found the programmer on %1: firmware %2").arg(found.device, found.firmware));

  const int size = SelectedDeviceInfo().Size;
  const QByteArray image = SelfTest::RandomImage(size);
  bool erased = true;
  ExitCode code = ExitSucceeded;
  for (const Operation step : SelfTest::Steps()) {
    const int index = ListIndex(step);
    if (index < 0) continue;
    const OperationInfo& info = Operations()[size_t(index)];
    // Without an Erase the chip holds what it held, which says nothing of the unit.
    if (step == Operation::Blank && !erased) {
      console.Result(info.caption + ": skipped, the device has no Erase");
      continue;
    }
    if (step == Operation::Program) {
      ClearBuffer();
      std::copy(image.begin(), image.end(), Buffer.begin());
    }
    QElapsedTimer clock;
    clock.start();
    operationRunning = true;
    const OperationOutcome outcome = ops.Run(index);
    operationRunning = false;
    view.Finish();
    const double seconds = clock.nsecsElapsed() / 1e9;
    const double limit = ops.LineUsed().LimitSeconds(SelfTest::Baud);
    if (step == Operation::Erase && outcome.result == OperationOutcome::Refused) {
      erased = false;
      console.Result(info.caption + ": not offered by this device");
      continue;
    }
    QString verdict = outcome.Ok() ? "passed" : "FAILED";
    if (outcome.Ok() && step == Operation::Read) {
      const int at = SelfTest::FirstDifference(image, QByteArray(reinterpret_cast<const char*>(Buffer.data()), size));
      if (at >= 0) {
        verdict = "FAILED, the chip differs from the image at " + Hex4(at);
        code = ExitChipFailed;
      }
    }
    console.Result(SelfTest::StepLine(info.caption, verdict, seconds, limit));
    if (stop.Interrupted()) return ExitStopped;
    if (!outcome.Ok()) return WorseExitCode(code, ExitCodeFor(outcome.result));
  }
  return code;
}

ExitCode CommandRun::RunChips() {
  const int index = ListIndex(*o.operation);
  report.listChips = o.repeat || o.serial;

  AttachedPort link([this] { console.Error("The line to the programmer was lost."); });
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
    chip.exitCode = RunChip(index, chip);
    chip.messages = console.MessageLines().mid(linesBefore);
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
  if (stop.Interrupted()) return ExitStopped;
  // The number after a run of passed chips may have outgrown its field.
  if (o.serial)
    if (const QString fault = SerialValueFault(*o.serial, serial); !fault.isEmpty())
      return Fail(ExitUsage, "--serial: " + fault);
  const Detection found = port.Detect();
  if (stop.Interrupted()) return ExitStopped;
  if (found.result != Detection::Found) return Fail(ExitLinkFailed, port.FailureMessage(found));
  report.firmware = found.firmware;
  console.Note(QString("Found the programmer on %1: firmware %2").arg(found.device, found.firmware));

  if (o.serial) {
    WriteSerial(*o.serial, serial);
    chip.serial = serial;
  }
  operationRunning = true;
  ops.SkipBlankBlocks = o.skipBlank;
  const OperationOutcome outcome = ops.Run(index);
  operationRunning = false;
  view.Finish();
  if (o.skipBlank) console.Result(QString("Blank blocks skipped: %1").arg(ops.BlocksSkipped()));

  ExitCode code = ExitCodeFor(outcome.result);
  report.crc32 = BufferCrc32(SelectedDeviceInfo().Size);
  if (outcome.result == OperationOutcome::ChipFailure && outcome.address >= 0) report.address = outcome.address;
  if (outcome.result == OperationOutcome::Refused && !outcome.reason.isEmpty()) console.Error(outcome.reason);
  if (code == ExitSucceeded && o.operation == Operation::Read) {
    if (const auto error = SaveBufferToFile(o.file, o.FileFormat(), SelectedDeviceInfo().Size))
      code = Fail(ExitUsage, *error);
    else
      console.Note(QString("Wrote %1 as %2").arg(o.file, FormatName(o.FileFormat())));
  }
  if (code == ExitSucceeded && o.serial) code = SpendSerial();
  // The chip's result stands (a file read is kept, a number used is spent),
  // but a stop asked for ends the run as stopped.
  return stop.Interrupted() ? ExitStopped : code;
}

ExitCode CommandRun::SpendSerial() {
  const auto next = NextSerial(*o.serial, serial);
  if (!next) return Fail(ExitUsage, QString("--serial: no serial number follows %1").arg(qulonglong(serial)));
  if (!o.serialFile.isEmpty())
    if (const QString error = StoreSerialFile(o.serialFile, *next); !error.isEmpty()) return Fail(ExitUsage, error);
  serial = *next;
  return ExitSucceeded;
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
