#include "cli/CliRun.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonObject>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "app/DeviceInfo.h"
#include "app/DoctorFacts.h"
#include "app/OutputFile.h"
#include "app/SettingsFiles.h"
#include "app/StandardStreams.h"
#include "app/StopSignals.h"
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
#include "cli/DoctorChecks.h"
#include "cli/FileRoles.h"
#include "cli/LinkAttachment.h"
#include "cli/RunReport.h"
#include "cli/SelfTest.h"
#include "cli/SettingsFolder.h"
#include "cli/VerifyTally.h"
#include "files/FormatSniff.h"
#include "link/ComPortName.h"
#include "link/ParamTable.h"
#include "link/PortList.h"
#include "link/Transport.h"
#include "ops/DeviceOperations.h"
#include "ops/DeviceRefusal.h"
#include "production/ChipRecord.h"
#include "production/History.h"
#include "production/IsoTime.h"
#include "production/SerialPool.h"
#include "production/Sha256.h"
#include "production/ShellQuote.h"

using namespace modFunc;

namespace {

// read: the FILE is where the chip's content goes, not what goes into it.
bool SavesChip(const CliOptions& o) { return o.operation && OperationInfoOf(*o.operation).file == FileUse::SavesChip; }

// How long a run may take to end after a stop was asked for: an exchange
// waits at most a second, and closing a session that answers takes half
// of one. Past that the unit is not answering.
constexpr int StopGraceMs = 1500;

bool IsStandardStream(const QString& file) { return file == "-"; }


// Standard input to its end, as a file's content; the reason when it cannot
// be. A pipe gives what its writer has written so far, so one read may be a
// part of the image.
Result<QByteArray> ReadStandardInput() {
  QFile in;
  if (!in.open(stdin, QIODevice::ReadOnly | QIODevice::Unbuffered))
    return Problem("standard input cannot be read: " + in.errorString());
  QByteArray content;
  char piece[1 << 16];
  for (;;) {
    const qint64 got = in.read(piece, sizeof piece);
    if (got < 0) return Problem("standard input cannot be read: " + in.errorString());
    if (got == 0) return content;
    content.append(piece, got);
    if (content.size() > MaxLoadFileSize)
      return Problem(
          QString("standard input holds more than %1 bytes (64 MiB); it is not loaded").arg(MaxLoadFileSize));
  }
}

class CommandRun {
public:
  CommandRun(const CliOptions& options, StopSignals& stop)
      : o(options), stop(stop), console(options.quiet, options.json, options.events), view(console), ops(view) {
    view.Attach(ops);
    if (EventStream* events = console.Events()) events->SetFaultHandler([this] { this->stop.RequestStop(); });
  }

  int Execute();

private:
  // Each returns an exit code to end the run with, or nothing to go on.
  std::optional<ExitCode> OpenLog();
  // Everything written at the end must be writable before the first frame.
  std::optional<ExitCode> CheckOutputs();
  std::optional<ExitCode> ReadSettingsFiles();
  std::optional<ExitCode> ChoosePort();
  std::optional<ExitCode> SelectDevice();
  std::optional<ExitCode> ChooseDevice();
  std::optional<ExitCode> LoadFile();
  std::optional<ExitCode> PrepareFile();
  std::optional<ExitCode> PrepareSerial();
  std::optional<ExitCode> PrepareSerialList();
  std::optional<ExitCode> CheckJob() {
    if (const auto problem = o.job->check()) return Fail(ExitUsage, problem->OneLine() + " Nothing was sent.");
    return std::nullopt;
  }

  // A file whose content plainly is another format than the one chosen would
  // program garbage: refused when only its name chose, told when --format did.
  std::optional<ExitCode> CheckContent(FileFormat format);
  // A file that would be cut, or that holds nothing, is almost always a mistake.
  std::optional<ExitCode> CheckFileFits(int32_t size, const QString& what, const QString& allowed);
  ExitCode ListDevices();
  ExitCode Convert();
  ExitCode DetectOnly();
  ExitCode Doctor();
  ExitCode RunChips();
  ExitCode RunSelfTest();
  // The steps of selftest; endedAt names the last one begun.
  ExitCode RunSelfTestSteps(QString& endedAt);
  ExitCode RunChip(int index, ChipReport& chip);
  // The image written at the end of a run: FILE of read, OUT of convert.
  std::optional<ExitCode> WriteImage(const QString& file, FileFormat format, int32_t size);
  // The chip's number is used up, or given back for the next chip.
  ExitCode SettleSerial(uint64_t number, ExitCode chipCode);
  // The chip ended before a byte of its number was sent: the number goes
  // back, or is skipped, as --serial-failed says.
  void SettleUnsent(uint64_t number);
  std::optional<ExitCode> OpenHistory();
  // Its record, written when the chip has ended; the exit code to end with when it cannot be.
  std::optional<ExitCode> RecordChip(const ChipReport& chip, const QDateTime& started);
  // What the run event says before the device is chosen and the file read.
  void TellRun(EventStream& events) const;
  void ReportChipEvent(const ChipReport& chip);
  enum class Answer { Next, Quit, Stopped };
  Answer AskForNextChip();
  // A second stop, or a unit that does not let the first one end the run.
  [[noreturn]] void EndAtOnce(LinkAttachment& link, const QString& why);
  void Finish(ExitCode code);
  // A run whose output did not arrive did not succeed, nor did one that
  // stopped itself because its events had no reader.
  bool StdoutLost(ExitCode code) const {
    return console.StdoutFault() &&
           (code == ExitSucceeded || (code == ExitStopped && stop.SignalsTaken() == 0));
  }

  ExitCode Fail(ExitCode code, const QString& message) {
    console.Error(message);
    if (report.error.isEmpty()) report.error = message;
    return code;
  }
  // Read, program, verify and auto: an image goes to or comes from the chip.
  bool TakesImage() const {
    return o.operation && *o.operation != Operation::Erase && *o.operation != Operation::Blank &&
           *o.operation != Operation::Lock;
  }

  const CliOptions& o;
  StopSignals& stop;
  Console console;
  ConsoleView view;
  DeviceOperations ops;
  RunReport report;
  PortChoice port;
  QElapsedTimer clock;
  std::optional<SerialSource> serials;
  // What the chip's serial number became: committed, returned, skipped or spent.
  QString serialState;
  // The bytes the number became in the buffer, as the chip received them.
  QByteArray serialBytes;
  // What every record of this run names: the run, how it was asked for, and
  // the image (the file's bytes as read or written, the chip's range of
  // them before a serial number went in).
  QString runId;
  QString commandLine;
  QString imageSha256;
  std::optional<uint32_t> imageCrc;
  // How the chip's operation ended (OutcomeCode); not started until one ran.
  QString chipOutcome;
  std::optional<History> history;
  bool operationRunning = false;
  FileFormat fileFormat = FileFormat::Binary;
  // The highest buffer address the loaded file holds data at; -1: none.
  int64_t highest = -1;
  VerifyTally tally;
};

int CommandRun::Execute() {
  clock.start();
  report.command = o.command;
  if (o.job) report.job = o.job->stamp;
  report.summary = o.repeat;
  runId = o.runId.isEmpty() ? NewRunId() : o.runId;
  if (EventStream* events = console.Events()) TellRun(*events);

  const auto run = [&]() -> ExitCode {
    // Before the log is opened: it may be the very file another role names.
    if (const auto clash = FileRoleClash(FileRolesOf(o))) return Fail(ExitUsage, clash->text);
    if (console.Events() && StandardOutputWasClosed())
      return Fail(ExitUsage, "quorven-cli: standard output is closed, so the events have nowhere to go. Nothing was sent.");
    if (auto end = OpenLog()) return *end;
    if (QCoreApplication::instance()) {
      commandLine = "quorven-cli " + ShellQuoted(QCoreApplication::arguments().mid(1));
      console.Note(commandLine);
    }
    if ((SavesChip(o) && IsStandardStream(o.file)) || IsStandardStream(o.outFile))
      console.GiveStdoutToData();
    if (auto end = CheckOutputs()) return *end;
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
    for (auto step : {&CommandRun::ChooseDevice, &CommandRun::PrepareSerial, &CommandRun::PrepareFile,
                      &CommandRun::OpenHistory})
      if (auto end = (this->*step)()) return *end;
    if (stop.Interrupted()) return ExitStopped;
    return o.command == "selftest" ? RunSelfTest() : RunChips();
  };
  ExitCode code = run();
  if (StdoutLost(code))
    code = Fail(ExitUsage, "quorven-cli: standard output cannot be written: " + console.StdoutFault()->text);
  Finish(code);
  // The JSON itself may be what could not be written.
  if (StdoutLost(code)) {
    console.Error("quorven-cli: standard output cannot be written: " + console.StdoutFault()->text);
    code = ExitUsage;
  }
  return code;
}

void CommandRun::Finish(ExitCode code) {
  report.exitCode = code;
  report.messages = console.MessageLines();
  report.seconds = clock.nsecsElapsed() / 1e9;
  // Every failure names itself, whatever said it.
  if (code != ExitSucceeded && report.error.isEmpty()) {
    report.error = console.TakeFailure();
    if (report.error.isEmpty()) report.error = report.failure.error;
    if (report.error.isEmpty()) report.error = ResultName(code);
  }
  console.Note(QString("Result: %1 (exit status %2)").arg(ResultName(code)).arg(int(code)));
  if (EventStream* events = console.Events())
    events->Emit("exit", {{"exit_code", int(code)}, {"result", ResultName(code)}});
  if (o.json) console.WriteStdout(report.Json());
}

std::optional<ExitCode> CommandRun::OpenLog() {
  if (o.logPath.isEmpty()) return std::nullopt;
  if (const auto fault = console.Log().Open(o.logPath)) return Fail(ExitUsage, fault->text);
  return std::nullopt;
}

std::optional<ExitCode> CommandRun::CheckOutputs() {
  QStringList outputs;
  if (SavesChip(o)) outputs << o.file;
  if (o.command == "convert") outputs << o.outFile;
  if (o.serial && !o.serialFile.isEmpty()) {
    const QFileInfo info(o.serialFile);
    if (info.exists() && (!info.isReadable() || !info.isWritable()))
      return Fail(ExitUsage, o.serialFile + ": the serial file must be readable and writable");
    outputs << o.serialFile;
  }
  if (o.serial && !o.serialList.isEmpty()) {
    const QFileInfo info(o.serialList);
    if (!info.isFile() || !info.isReadable() || !info.isWritable())
      return Fail(ExitUsage, o.serialList + ": the serial list must be a file that can be read and written");
    outputs << o.serialList;
  }
  for (const QString& output : outputs) {
    if (IsStandardStream(output)) continue;
    if (const auto fault = OutputFault(output))
      return Fail(ExitUsage, QString("%1: %2 Nothing was sent.").arg(output, fault->text));
  }
  return std::nullopt;
}

std::optional<ExitCode> CommandRun::ReadSettingsFiles() {
  const Result<QString> folder = FindSettingsFolder(o.folder);
  if (!folder) return Fail(ExitUsage, folder.Fault().text);
  AppPath = *folder;
  if (const auto problem = LoadSettingsFiles(o.operation == Operation::Auto && !o.job))
    return Fail(ExitUsage, problem->OneLine());
  if (!o.job) return std::nullopt;
  AutoCount = int16_t(std::min(int(o.job->autoSteps.size()), MaxAutoSteps));
  for (int k = 0; k < AutoCount; ++k) AutoSteps[size_t(k) + 1] = int16_t(o.job->autoSteps[k]);
  return CheckJob();
}

std::optional<ExitCode> CommandRun::ChoosePort() {
  const auto choice = ParsePortChoice(o.port.isEmpty() ? QString::number(ComPort) : o.port);
  if (!choice) return Fail(ExitUsage, choice.Fault().text);
  port = *choice;
  if (!port.usbSerial.isEmpty()) {
    const UsbMatch match = MatchUsbSerial(SystemPorts(), port.usbSerial);
    if (!match.port) return Fail(match.fault == UsbMatch::NoPort ? ExitLinkFailed : ExitUsage, match.reason);
    port.path = match.port->path;
  }
  report.port = port.Name();
  if (EventStream* events = console.Events()) {
    const QString device = port.comPort > 0 ? ComPortDevice(port.comPort) : port.path;
    events->SetUnit(UnitName(device.isEmpty() ? port.Name() : device));
    console.Log().SetUnit(events->Unit());
  }
  return std::nullopt;
}

std::optional<ExitCode> CommandRun::SelectDevice() {
  if (!o.device.isEmpty()) {
    const auto index = FindDevice(o.device);
    if (!index) return Fail(ExitUsage, index.Fault().text);
    SelectedDevice = *index;
  } else if (SelectedDevice < 1 || SelectedDevice > DeviceCount) {
    return Fail(ExitUsage, QString("%1 selects no device of the catalogue (SelectedDevice %2 of %3 records);"
                                   " name one with --device")
                               .arg(AppFile("quorven.cfg"))
                               .arg(SelectedDevice)
                               .arg(DeviceCount));
  }
  report.device = SelectedDeviceInfo().Name;
  if (EventStream* events = console.Events()) events->SetRunField("device", report.device);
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
  if (const auto refusal = DeviceRefusal()) return Fail(ExitRefused, refusal->text);
  return std::nullopt;
}

std::optional<ExitCode> CommandRun::PrepareSerial() {
  if (!o.serial) return std::nullopt;
  if (const auto fault = SerialRangeFault(*o.serial, SelectedDeviceInfo().Size))
    return Fail(ExitUsage, "--serial: " + fault->text);
  // The pool is the line database's, made or checked once that is open.
  if (!o.serialPool.isEmpty()) return std::nullopt;
  if (!o.serialList.isEmpty()) return PrepareSerialList();
  uint64_t first = o.serial->start;
  if (!o.serialFile.isEmpty()) {
    const Result<std::optional<uint64_t>> stored = ReadSerialFile(o.serialFile);
    if (!stored) return Fail(ExitUsage, stored.Fault().OneLine());
    first = stored->value_or(first);
  }
  if (const auto fault = SerialValueFault(*o.serial, first)) return Fail(ExitUsage, "--serial: " + fault->text);
  serials.emplace(*o.serial, o.serialFile, o.serialFailed);
  return std::nullopt;
}

std::optional<ExitCode> CommandRun::PrepareSerialList() {
  const Result<QByteArray> content = ReadWholeFile(o.serialList);
  if (!content) return Fail(ExitUsage, content.Fault().OneLine());
  const Result<SerialList> list = SerialList::Parse(*content);
  if (!list) return Fail(ExitUsage, o.serialList + ": " + list.Fault().text);
  // Every number it may hand out, before the first chip: not one of them is written halfway.
  for (uint64_t number : list->Free())
    if (const auto fault = SerialValueFault(*o.serial, number))
      return Fail(ExitUsage, "--serial-list " + o.serialList + ": " + fault->text);
  serials.emplace(SerialSource::FromList(*o.serial, o.serialList, o.serialFailed));
  return std::nullopt;
}

std::optional<ExitCode> CommandRun::LoadFile() {
  // Into a fresh buffer, as after Buffer > Clear: no byte of an earlier image survives.
  ClearBuffer();
  if (IsStandardStream(o.file)) {
    const Result<QByteArray> content = ReadStandardInput();
    if (!content) return Fail(ExitUsage, "-: " + content.Fault().text);
    fileFormat = o.format ? *o.format : FormatFromContent(*content);
    imageSha256 = Sha256Text(*content);
    if (const auto fault = LoadContentIntoBuffer(*content, fileFormat, o.fileOffset, o.bufferOffset, &highest))
      return Fail(ExitUsage, "-: " + fault->Reason());
  } else {
    fileFormat = o.FileFormat();
    if (auto end = CheckContent(fileFormat)) return *end;
    const Result<QByteArray> content = ReadLoadableFile(o.file);
    if (!content) return Fail(ExitUsage, o.file + ": " + content.Fault().Reason());
    imageSha256 = Sha256Text(*content);
    if (const auto fault = LoadContentIntoBuffer(*content, fileFormat, o.fileOffset, o.bufferOffset, &highest))
      return Fail(ExitUsage, o.file + ": " + fault->Reason());
  }
  if (EventStream* events = console.Events()) events->SetRunField("image_sha256", imageSha256);
  console.Note(QString("Loaded %1 as %2 (file offset %3H, buffer offset %4H)")
                   .arg(o.file, FormatName(fileFormat), HexPlain(o.fileOffset), HexPlain(o.bufferOffset)));
  if (highest < 0) return Fail(ExitUsage, o.file + ": the file holds no data");
  return std::nullopt;
}

std::optional<ExitCode> CommandRun::PrepareFile() {
  if (o.file.isEmpty() || SavesChip(o)) return std::nullopt;
  if (auto end = LoadFile()) return *end;
  const DeviceInfo& device = SelectedDeviceInfo();
  imageCrc = BufferCrc32(device.Size);
  return CheckFileFits(device.Size, DataBeyondDeviceText(highest, device.Name, device.Size),
                       QString("%1 takes 0000H to %2H only").arg(o.command, Hex4(device.Size - 1)));
}

std::optional<ExitCode> CommandRun::CheckFileFits(int32_t size, const QString& what, const QString& allowed) {
  if (highest < size || o.allowOutside) return std::nullopt;
  return Fail(ExitUsage, QString("%1: %2. Nothing was sent; with --allow-outside, %3 and leaves the rest out.")
                             .arg(o.file, what, allowed));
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
  // A warning, not a failure of the run.
  console.TakeFailure();
  return std::nullopt;
}

std::optional<ExitCode> CommandRun::OpenHistory() {
  if (o.historyPath.isEmpty()) return std::nullopt;
  history.emplace();
  // A line database that cannot be reached is a line that is down, as a unit that does not answer is.
  if (const auto problem = history->Open(o.historyPath))
    return Fail(history->Unreachable() ? ExitLinkFailed : ExitUsage, problem->text);
  if (o.serialPool.isEmpty()) return std::nullopt;
  auto pool = std::make_shared<SerialPool>(*history, o.serialPool, *o.serial);
  if (const auto problem = pool->Prepare()) return Fail(ExitUsage, problem->text);
  serials.emplace(SerialSource::FromPool(*o.serial, std::move(pool), o.serialFailed));
  return std::nullopt;
}

ExitCode CommandRun::ListDevices() {
  int nameWidth = 4;
  for (int k = 1; k <= DeviceCount; ++k) nameWidth = qMax(nameWidth, int(Devices[k].Name.size()));
  for (int k = 1; k <= DeviceCount; ++k) {
    const DeviceInfo& d = Devices[k];
    console.Data(QString("%1  %2  %3  %4")
                     .arg(k, 2)
                     .arg(d.Name, -nameWidth)
                     .arg(HexPlain(d.Size) + "H", 6)
                     .arg(d.Algorithm, 2));
    report.devices.append(QJsonObject{{"index", k}, {"name", d.Name}, {"size", int(d.Size)}, {"algorithm", d.Algorithm}});
  }
  return ExitSucceeded;
}

// Through the readers and writers of File > Load and File > Save and nothing
// else, so that a converted file is exactly what the window program would
// have saved after loading the same file with the same options.
ExitCode CommandRun::Convert() {
  if (auto end = LoadFile()) return *end;
  const int32_t size = o.size ? *o.size : int32_t(highest + 1);
  if (o.size)
    if (auto end = CheckFileFits(size,
                                 QString("holds data up to %1H, beyond the %2H bytes of --size")
                                     .arg(Hex4(int32_t(highest)), HexPlain(size)),
                                 size > 0 ? QString("convert takes 0000H to %1H only").arg(Hex4(size - 1))
                                          : QString("convert writes no byte")))
      return *end;
  const FileFormat format = o.OutFileFormat();
  if (auto end = WriteImage(o.outFile, format, size)) return *end;
  report.image = ImageCrc{BufferCrc32(size), size};
  console.Data(QString("Converted %1 (%2) to %3 (%4): %5H bytes, CRC-32 %6")
                   .arg(o.file, FormatName(fileFormat), o.outFile, FormatName(format), HexPlain(size),
                        Crc32Text(report.image->crc)));
  return ExitSucceeded;
}

std::optional<ExitCode> CommandRun::WriteImage(const QString& file, FileFormat format, int32_t size) {
  if (IsStandardStream(file)) {
    const QByteArray bytes = FormatInfo(format).Write(size, file);
    imageSha256 = Sha256Text(bytes);
    if (console.WriteStdout(bytes)) return std::nullopt;
    console.FailureLine("Standard output cannot be written: " + console.StdoutFault()->text);
    return ExitUsage;
  }
  if (const auto error = SaveBufferToFile(file, format, size)) {
    console.FailureLine(error->Message().replace('\n', ' '));
    return ExitUsage;
  }
  // The same writer's bytes as the file got.
  imageSha256 = Sha256Text(FormatInfo(format).Write(size, file));
  console.Note(QString("Wrote %1 as %2").arg(file, FormatName(format)));
  return std::nullopt;
}

ExitCode CommandRun::DetectOnly() {
  LinkAttachment link(nullptr);
  const Detection found = port.Detect();
  if (stop.Interrupted()) return ExitStopped;
  if (found.result != Detection::Found) return Fail(ExitLinkFailed, port.FailureMessage(found));
  report.firmware = found.firmware;
  console.Data(FirmwareText(found.firmware));
  return ExitSucceeded;
}

void CommandRun::EndAtOnce(LinkAttachment& link, const QString& why) {
  link.Close();
  console.Error(why);
  Finish(ExitStopped);
  std::fflush(nullptr);
  std::_Exit(ExitStopped);
}

ExitCode CommandRun::Doctor() {
  const QString folder = o.folder.isEmpty() ? QDir::currentPath() : QDir(o.folder).absolutePath();
  const QList<DoctorFinding> findings = DoctorFindings(GatherDoctorFacts(folder, SystemPortPaths()));
  for (const DoctorFinding& finding : findings) {
    console.Result(finding.problem);
    console.Result("  Fix: " + finding.fix);
  }
  if (findings.isEmpty()) console.Result("Nothing found that keeps a unit unreachable or slow.");
  return findings.isEmpty() ? ExitSucceeded : ExitLinkFailed;
}

ExitCode CommandRun::RunSelfTest() {
  QString endedAt = "finding the programmer";
  const ExitCode code = RunSelfTestSteps(endedAt);
  console.Result(SelfTest::VerdictLine(code, endedAt));
  return code;
}

ExitCode CommandRun::RunSelfTestSteps(QString& endedAt) {
  LinkAttachment link([this] { console.Error("The line to the programmer was lost."); });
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
    const int index = RowOf(step);
    if (index < 0) continue;
    const OperationInfo& info = Operations()[size_t(index)];
    endedAt = info.caption;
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
  const int index = RowOf(*o.operation);
  report.listChips = o.repeat || o.serial;

  LinkAttachment link([this] { console.Error("The line to the programmer was lost."); });
  QTimer grace;
  grace.setSingleShot(true);
  QObject::connect(&grace, &QTimer::timeout, [&] {
    EndAtOnce(link, "The programmer does not answer: stopped without closing its session.");
  });
  // Between two exchanges: the session is closed before the run returns.
  stop.SetHandler([&] {
    if (stop.SignalsTaken() > 1) EndAtOnce(link, "Stopped at once: the session was not closed.");
    if (!operationRunning) return;
    ops.RequestStop();
    grace.start(StopGraceMs);
  });
  if (o.verifyAll)
    ops.SetDifferenceHandler(
        [this](int32_t address, uint8_t expected, uint8_t found) { tally.Add(address, expected, found); });

  ExitCode worst = ExitSucceeded;
  int passed = 0, failed = 0;
  for (int n = 1;; ++n) {
    ChipReport chip;
    chip.chip = n;
    if (o.job) chip.job = o.job->stamp;
    const qsizetype linesBefore = console.MessageLines().size();
    const QDateTime started = QDateTime::currentDateTime();
    console.Steps().Take();
    chip.exitCode = RunChip(index, chip);
    // That fault has been told: the next chip answers only for what comes after it.
    if (chip.exitCode == ExitLinkFailed) OpenLinkAccount();
    chip.messages = console.MessageLines().mid(linesBefore);
    if (auto end = RecordChip(chip, started)) chip.exitCode = *end;
    ReportChipEvent(chip);
    if (chip.exitCode != ExitSucceeded && chip.failure.error.isEmpty()) chip.failure.error = console.TakeFailure();
    if (chip.exitCode != ExitSucceeded && chip.failure.error.isEmpty()) chip.failure.error = ResultName(chip.exitCode);
    report.chips << chip;
    report.image = chip.image;
    if (chip.exitCode != ExitSucceeded && report.failure.error.isEmpty()) report.failure = chip.failure;
    worst = WorseExitCode(worst, chip.exitCode);
    if (chip.exitCode == ExitSucceeded)
      ++passed;
    else if (chip.exitCode != ExitStopped)
      ++failed;
    const QString serialText = chip.serial ? QString(", serial %1").arg(qulonglong(*chip.serial)) : QString();
    console.Note(QString("Chip %1 on %2%3: %4").arg(n).arg(port.Name(), serialText, ResultName(chip.exitCode)));
    if (!o.repeat) break;
    if (o.json) console.WriteStdout(chip.Json(o.command, port.Name()));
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
  serialState.clear();
  serialBytes.clear();
  chipOutcome = NotStartedOutcome;
  if (stop.Interrupted()) return ExitStopped;
  // The image on disk may have been replaced while the last chip ran.
  if (o.job)
    if (auto end = CheckJob()) return *end;
  // The port stays open from one chip to the next, and the next detection
  // would clear it: what came since the last chip's outcome answered nothing.
  if (chip.chip > 1 && !LinkInStep())
    return Fail(ExitLinkFailed, "The programmer sent bytes that no command asked for after the last chip had ended;"
                                " this chip was not started.");
  // A line database lost since the last chip (its server restarted) is
  // reached again before this chip takes a number or sends a frame.
  if (history)
    if (const auto problem = history->Reconnect()) {
      chip.notStarted = true;
      return Fail(history->Unreachable() ? ExitLinkFailed : ExitUsage, problem->text);
    }
  // Reserved before the unit is asked, so that no other run sharing the
  // serial file can take the same number while this chip is programmed.
  std::optional<uint64_t> serial;
  if (serials) {
    const Result<uint64_t> reserved = serials->Reserve();
    if (!reserved) return Fail(ExitUsage, reserved.Fault().OneLine());
    serial = *reserved;
    // Whoever watches knows the number is taken, should this run die with it.
    if (EventStream* events = console.Events())
      events->Emit("serial", {{"serial", QString::number(qulonglong(*serial))}, {"serial_state", "reserved"}});
    // The number after a run of passed chips may have outgrown its field.
    if (const auto fault = SerialValueFault(*o.serial, *serial)) {
      SettleUnsent(*serial);
      return Fail(ExitUsage, "--serial: " + fault->text);
    }
  }
  const Detection found = port.Detect();
  // Before the stop is looked at: a reader that cannot take this event stops the run here.
  if (EventStream* events = console.Events(); events && found.result == Detection::Found)
    events->Emit("found", {{"firmware", found.firmware}, {"device", report.device}, {"port", found.device}});
  if (found.result != Detection::Found || stop.Interrupted()) {
    // Nothing was programmed: the number is the next chip's.
    if (serial) SettleUnsent(*serial);
    if (stop.Interrupted()) return ExitStopped;
    chip.notStarted = true;
    return Fail(ExitLinkFailed, port.FailureMessage(found));
  }
  report.firmware = found.firmware;
  console.Note(QString("Found the programmer on %1: firmware %2").arg(found.device, found.firmware));

  if (serial) {
    WriteSerial(*o.serial, *serial);
    serialBytes = QByteArray(reinterpret_cast<const char*>(Buffer.data()) + o.serial->address, o.serial->width);
    chip.serial = serial;
  }
  tally = {};
  operationRunning = true;
  ops.SkipBlankBlocks = o.skipBlank;
  const OperationOutcome outcome = ops.Run(index);
  operationRunning = false;
  chipOutcome = OutcomeCode(outcome.result, !Connected);
  const bool compared = outcome.result == OperationOutcome::ChipFailure && outcome.expected >= 0;
  view.Finish(compared ? QString(": expected %1, found %2")
                             .arg(Hex2(uint8_t(outcome.expected)), Hex2(uint8_t(outcome.found)))
                       : QString());
  if (o.verifyAll && outcome.result == OperationOutcome::ChipFailure) console.Error(tally.Text());
  if (o.skipBlank) console.Result(QString("Blank blocks skipped: %1").arg(ops.BlocksSkipped()));

  ExitCode code = ExitCodeFor(outcome.result);
  const int32_t size = SelectedDeviceInfo().Size;
  if (TakesImage()) chip.image = ImageCrc{BufferCrc32(size), size};
  chip.failure.error = console.TakeFailure();
  if (outcome.result == OperationOutcome::ChipFailure && outcome.address >= 0) chip.failure.address = outcome.address;
  if (compared) {
    chip.failure.expected = uint8_t(outcome.expected);
    chip.failure.found = uint8_t(outcome.found);
  }
  if (o.verifyAll && outcome.result == OperationOutcome::ChipFailure) chip.failure.differences = tally.Json();
  // A refusal that was not already a message line ("Function not supported!" is one).
  const QStringList& lines = console.MessageLines();
  if (outcome.result == OperationOutcome::Refused && !outcome.reason.isEmpty() &&
      (lines.isEmpty() || lines.last() != outcome.reason)) {
    console.Error(outcome.reason);
    if (chip.failure.error.isEmpty()) chip.failure.error = console.TakeFailure();
  }
  if (code == ExitSucceeded && SavesChip(o)) {
    if (auto end = WriteImage(o.file, o.FileFormat(), size)) code = *end;
    imageCrc = chip.image->crc;
  }
  if (serial) code = SettleSerial(*serial, code);
  if (code != ExitSucceeded && chip.failure.error.isEmpty()) chip.failure.error = console.TakeFailure();
  // The chip's result stands (a file read is kept, a number used is spent),
  // but a stop asked for ends the run as stopped.
  return stop.Interrupted() ? ExitStopped : code;
}

ExitCode CommandRun::SettleSerial(uint64_t number, ExitCode chipCode) {
  const bool passed = chipCode == ExitSucceeded;
  // Whatever the outcome, a chip that got a byte of the number may carry it.
  const SerialState state = serials->StateAfter(passed, ops.DataSent(o.serial->address, o.serial->width));
  serialState = SerialStateName(state);
  if (const auto problem = serials->Settle(number, state))
    return Fail(ExitUsage, QString("%1 The serial number %2 was written into this chip and could not be %3: do not"
                                   " use it again. The run stops here.")
                               .arg(problem->OneLine().replace('\n', ' '))
                               .arg(qulonglong(number))
                               .arg(state == SerialState::Returned   ? QString("given back")
                                    : state == SerialState::Committed ? serialState
                                                                      : "recorded as " + serialState));
  return chipCode;
}

void CommandRun::SettleUnsent(uint64_t number) {
  // The run already ends this chip with its own reason. A serial file that
  // cannot take the number back keeps it reserved, as a run killed here
  // would: it is never handed out twice, only never used.
  static_cast<void>(serials->Settle(number, serials->StateAfter(false, false)));
}

std::optional<ExitCode> CommandRun::RecordChip(const ChipReport& chip, const QDateTime& started) {
  // A chip that did not start for want of the line database has no record
  // there to write; its message said why, and nothing is kept to write later.
  if (!history || history->Unreachable()) return std::nullopt;
  ChipRecord r = NewChipRecord(port.comPort > 0 ? ComPortDevice(port.comPort) : port.path, o.file);
  r.started = IsoTimeText(started);
  r.ended = IsoTimeText(QDateTime::currentDateTime());
  r.operatorText = o.operatorText;
  r.command = o.command;
  r.commandLine = commandLine;
  r.runId = runId;
  r.round = o.round.value_or(1) + chip.chip - 1;
  r.unit = o.unit;
  r.firmware = report.firmware;
  r.device = report.device;
  r.imageSha256 = imageSha256;
  if (o.job) {
    r.job = o.job->stamp["name"].toString();
    r.jobDigest = o.job->stamp["digest"].toString();
  }
  r.imageCrc32 = imageCrc;
  if (chip.image) r.chipCrc32 = chip.image->crc;
  r.serial = chip.serial;
  if (chip.serial) {
    r.serialState = serialState;
    r.serialAddress = o.serial->address;
    r.serialWidth = o.serial->width;
    r.serialEncoding = SerialEncodingName(o.serial->encoding);
    r.serialBytes = QString::fromLatin1(serialBytes.toHex().toUpper());
  }
  r.address = chip.failure.address;
  r.exitCode = int(chip.exitCode);
  r.result = chip.ResultText();
  r.steps = console.Steps().Take();
  if (const auto problem = history->Write(r))
    return Fail(ExitUsage,
                QString("The chip's record could not be written to %1: %2").arg(history->Where(), problem->text));
  return std::nullopt;
}

void CommandRun::ReportChipEvent(const ChipReport& chip) {
  EventStream* events = console.Events();
  if (!events) return;
  // A chip stopped before its operation began did not fail to start.
  const QString outcome = chip.exitCode == ExitStopped && chipOutcome == NotStartedOutcome ? "stopped" : chipOutcome;
  QJsonObject fields{{"chip", chip.chip},
                     {"exit_code", int(chip.exitCode)},
                     {"result", chip.ResultText()},
                     {"outcome", outcome}};
  if (chip.serial) {
    fields["serial"] = QString::number(qulonglong(*chip.serial));
    fields["serial_state"] = serialState;
  }
  if (chip.failure.address) fields["address"] = Hex4(*chip.failure.address);
  if (chip.image) fields["crc32"] = Crc32Text(chip.image->crc);
  events->Emit("chip", fields);
}

void CommandRun::TellRun(EventStream& events) const {
  const auto known = [](const QString& text) { return text.isEmpty() ? QJsonValue() : QJsonValue(text); };
  events.SetRunField("command", o.command);
  events.SetRunField("device", QJsonValue());
  events.SetRunField("file", known(o.file));
  events.SetRunField("image_sha256", QJsonValue());
  const QStringList arguments = QCoreApplication::instance() ? QCoreApplication::arguments().mid(1) : QStringList();
  events.SetRunField("options", QJsonArray::fromStringList(arguments));
  events.SetRunField("run_id", runId);
  if (o.job) events.SetEveryEventField("job", o.job->stamp);
}

CommandRun::Answer CommandRun::AskForNextChip() {
  ForgetEarlyAnswers();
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
