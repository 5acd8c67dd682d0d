/*
 * Makes, checks, prints and runs job files. RunJobCommand takes the verb and the job's path and
 * hands the remaining words to one function per verb. Create parses its words as an auto run's,
 * loads the image into the shared buffer to measure it and writes the job last; the other three
 * start from ReadJobFile. Run joins the job's own words with the user's, parses them as one
 * command line, pins the job to the result and returns RunCommand's status. A verb's function
 * refuses through Refuse, which prints the reason and gives ExitUsage.
 */
#include "cli/JobCommand.h"

#include <QDateTime>
#include <QFileInfo>
#include <cstdio>

#include "app/OutputFile.h"
#include "app/modFunc.h"
#include "buffer/Buffer.h"
#include "buffer/Crc32.h"
#include "cli/CliOptions.h"
#include "cli/CliRun.h"
#include "cli/CliTarget.h"
#include "cli/JobPin.h"
#include "cli/JobWords.h"
#include "files/FileLoad.h"
#include "ops/OperationTable.h"
#include "production/ExitCodes.h"
#include "production/IsoTime.h"
#include "production/Job.h"
#include "production/JobChecks.h"

using namespace modFunc;

namespace {

// The flush puts each text out before the next write to either stream, so stdout and stderr keep
// their order when they share a terminal.
void Write(FILE* stream, const QString& text) {
  const QByteArray bytes = text.toLocal8Bit();
  std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stream);
  std::fflush(stream);
}

int Refuse(const QString& verb, const QString& why) {
  Write(stderr, QString("quorven-cli job %1: %2\n").arg(verb, why));
  return ExitUsage;
}

const QString Usage = "quorven-cli job create JOB --device NAME [--steps LIST] [--name NAME] [--units PORTS] [--operator-required]"
                      " [OPTIONS] FILE | job check JOB | job show JOB | job run JOB [OPTIONS]";

// The value of a job's own option, taken out of words; nothing when absent.
Result<std::optional<QString>> TakeOption(QStringList& words, const QString& name) {
  using Value = std::optional<QString>;
  // Only the first occurrence is taken. A second one stays in words, where Check refuses it as a
  // leftover.
  for (int i = 0; i < words.size(); ++i) {
    if (words[i].startsWith(name + "=")) return Value(words.takeAt(i).mid(name.size() + 1));
    if (words[i] != name) continue;
    // A next word that starts with "-" counts as another option, so a value such as "-x" must be
    // written as "--folder=-x".
    if (i + 1 >= words.size() || words[i + 1].startsWith('-')) return Problem(name + " needs a value");
    // Removing the name moves the value down to index i: {"--folder", "d"} becomes {"d"}, and the
    // next line takes that away too.
    words.removeAt(i);
    return Value(words.takeAt(i));
  }
  return Value();
}

// The steps by their verbs, or the Auto sequence of auto.cfg.
Result<QStringList> StepVerbs(const std::optional<QString>& given) {
  QStringList known;
  for (const OperationInfo& info : AutoStepOperations()) known << info.verb;
  QStringList steps;
  if (!given) {
    // The sequence starts at index 1 of AutoSteps, and the second bound holds whatever AutoCount
    // says. A code without an operation is skipped, so a sequence of such codes ends in the
    // refusal below.
    for (int k = 1; k <= AutoCount && k <= MaxAutoSteps; ++k)
      if (const auto op = OperationOfAutoCode(AutoSteps[size_t(k)])) steps << OperationInfoOf(*op).verb;
  } else {
    // The split keeps empty parts and blanks: "a,,b" has an empty step in the middle and "a, b"
    // ends in " b". Each part is compared with the known verbs as it stands.
    steps = given->split(',');
    for (const QString& step : steps)
      if (!known.contains(step))
        return Problem(QString("--steps: \"%1\" is not a step; the steps are %2").arg(step, known.join(", ")));
  }
  if (steps.isEmpty()) return Problem("the job has no steps: give --steps, or an Auto sequence in auto.cfg");
  return steps;
}

// Checks that need only the words come first, then the settings, the device and the image. The job
// file is written after the last check, so a refusal before that leaves an existing job file as it
// was.
int Create(const QString& jobPath, QStringList words) {
  static const QStringList runTime{"port", "operator", "history", "events", "json", "quiet", "log", "repeat"};
  // ReadOptionWords turns short forms into long names, so -p is refused here as --port.
  for (const QString& option : ReadOptionWords(words).names)
    if (runTime.contains(option))
      return Refuse("create", QString("--%1 is given when the job runs (job run JOB --%1 ...), not kept in it").arg(option));
  CliOptions making;
  making.makingJob = true;
  // With "auto" in front, the words are read by the same parser that later reads the job's words
  // in Run.
  const Result<CliOptions> o = ParseCliOptions(QStringList{"auto"} + words, nullptr, making);
  if (!o) return Refuse("create", o.Fault().text);
  if (o->device.isEmpty()) return Refuse("create", "a job needs --device NAME");
  if (o->file == "-") return Refuse("create", "a job's image is a file, not standard input");
  // The settings must be loaded before the device and the steps are looked up. Given --steps,
  // auto.cfg is not needed and stays unread.
  if (auto problem = LoadJobFolder(o->folder, !o->jobSteps)) return Refuse("create", problem->OneLine());
  const Result<int16_t> index = FindDevice(o->device);
  if (!index) return Refuse("create", index.Fault().text);

  Job job;
  // Only the last suffix is dropped: without --name, "board.v2.job" makes a job named "board.v2".
  job.name = o->jobName.value_or(QFileInfo(jobPath).completeBaseName());
  job.created = IsoTimeText(QDateTime::currentDateTime());
  // The whole device entry goes into the job, not just its name; Show prints the size and the
  // algorithm from it without loading the settings.
  job.device = Devices[size_t(*index)];
  const Result<QStringList> verbs = StepVerbs(o->jobSteps);
  if (!verbs) return Refuse("create", verbs.Fault().text);
  job.steps = *verbs;
  job.skipBlank = o->skipBlank;
  job.operatorRequired = o->jobOperatorRequired;
  if (o->jobUnits)
    for (const QString& port : o->jobUnits->split(',', Qt::SkipEmptyParts)) job.units << PortForJob(jobPath, port);
  // Empty parts were skipped above, so "A,,B" gives two units, while "," gives none and is refused
  // here.
  if (o->jobUnits && job.units.isEmpty()) return Refuse("create", "--units needs the units' ports, separated by commas");

  // An explicit --format wins over what the content looks like; the mismatch stops the job only
  // when the format was taken from the name.
  const FileFormat format = o->FileFormat();
  if (const auto shown = ContentMismatch(o->file, format); shown && !o->format)
    return Refuse("create", QString("%1: the content of the file is %2, but its name makes it %3; give --format")
                                .arg(o->file, FormatName(*shown), FormatName(format)));
  // Bytes left in the shared buffer from before would otherwise enter the CRC below.
  ClearBuffer();
  // Stays negative when the load places no byte, which is how a file without data is told from one
  // whose only byte is at address 0.
  int64_t highest = -1;
  if (const auto problem = LoadFileIntoBuffer(o->file, format, o->fileOffset, o->bufferOffset, &highest))
    return Refuse("create", o->file + ": " + problem->Reason());
  if (highest < 0) return Refuse("create", o->file + ": the file holds no data");
  // Addresses count from 0, so the first one outside equals the size: on a chip of 32768 bytes,
  // 32767 fits and 32768 is refused unless --allow-outside is given.
  if (highest >= job.device.Size && !o->allowOutside)
    return Refuse("create", o->file + ": " + DataBeyondDeviceText(highest, job.device.Name, job.device.Size));
  if (o->serial)
    if (const auto range = SerialRangeFault(*o->serial, job.device.Size))
      return Refuse("create", "--serial: " + range->text);

  // The SHA-256 is of the file itself, the CRC-32 of the chip's range in the buffer after the
  // load. Other offsets can therefore change the CRC while the SHA-256 stays the same.
  const Result<QString> sha = FileSha256(o->file);
  if (!sha) return Refuse("create", sha.Fault().OneLine());
  // Filled by position, so the values must stay in the order of JobImage's members. The path goes
  // in through PathForJob and comes back out through JobRelativePath in JobRunWords.
  job.image = JobImage{PathForJob(jobPath, o->file), FormatFlag(format), o->fileOffset, o->bufferOffset,
                       QFileInfo(o->file).size(), *sha, Crc32Text(BufferCrc32(job.device.Size)),
                       o->allowOutside};
  // A file or list that was not given stays an empty string and skips PathForJob, because
  // JobRunWords leaves out the option when the string is empty.
  if (o->serial)
    job.serial = JobSerial{*o->serial, o->serialFile.isEmpty() ? QString() : PathForJob(jobPath, o->serialFile),
                           o->serialList.isEmpty() ? QString() : PathForJob(jobPath, o->serialList), o->serialPool,
                           o->serialFailed};
  if (const auto problem = ReplaceFile(jobPath, JobFileContent(job)))
    return Refuse("create", jobPath + ": " + problem->Reason());
  Write(stdout, QString("Wrote job %1 to %2: %3, %4 SHA-256 %5, steps %6\n")
                    .arg(job.name, jobPath, job.device.Name, job.image.path, job.image.sha256, job.steps.join(", ")));
  return ExitSucceeded;
}

// The job's file read and its content checked; the reason with exit 3 otherwise.
Result<Job> OpenJob(const QString& jobPath, const QString& folder) {
  Result<Job> job = ReadJobFile(jobPath);
  if (!job) return job;
  // The job carries its own steps, so auto.cfg is not read. The other settings are loaded before
  // JobRunFault looks at the job.
  if (auto problem = LoadJobFolder(folder, false)) return *problem;
  if (auto problem = JobRunFault(*job, jobPath)) return *problem;
  return job;
}

int Check(const QString& jobPath, QStringList words) {
  const Result<std::optional<QString>> folder = TakeOption(words, "--folder");
  if (!folder) return Refuse("check", folder.Fault().text);
  // TakeOption has already removed --folder and its value, so whatever is left does not belong
  // here.
  if (!words.isEmpty()) return Refuse("check", "takes JOB [--folder DIR] only");
  const Result<Job> job = OpenJob(jobPath, folder->value_or(QString()));
  if (!job) return Refuse("check", job.Fault().OneLine());
  const Job& j = *job;
  const QString pool = j.serial && !j.serial->pool.isEmpty() ? "  serial pool " + j.serial->pool : QString();
  Write(stdout,
        QString("%1  %2  SHA-256 %3  CRC-32 %4%5  ok\n").arg(j.name, j.device.Name, j.image.sha256, j.image.crc32, pool));
  return ExitSucceeded;
}

// Prints the values as the job file holds them. Unlike Check it does not go through OpenJob, so
// its output does not say that the job can run.
int Show(const QString& jobPath, const QStringList& words) {
  if (!words.isEmpty()) return Refuse("show", "takes JOB only");
  const Result<Job> job = ReadJobFile(jobPath);
  if (!job) return Refuse("show", job.Fault().OneLine());
  const Job& j = *job;
  const DeviceInfo& d = j.device;
  QString text = QString("Job:        %1 (made %2)\n").arg(j.name, j.created);
  text += QString("Device:     %1, %2 bytes, algorithm %3, page size %4\n").arg(d.Name).arg(d.Size).arg(d.Algorithm).arg(d.PageSize);
  // Offsets are shown in hexadecimal with a trailing H: 4096 reads 1000H.
  text += QString("Image:      %1 (%2, %3 bytes), file offset %4H, buffer offset %5H%6\n")
              .arg(j.image.path, j.image.format)
              .arg(j.image.size)
              .arg(QString::number(j.image.fileOffset, 16).toUpper(), QString::number(j.image.bufferOffset, 16).toUpper(),
                   j.image.allowOutside ? ", data beyond the chip left out" : "");
  text += QString("SHA-256:    %1\nCRC-32:     %2 (the chip's range before a serial number is written)\n")
              .arg(j.image.sha256, j.image.crc32);
  text += QString("Steps:      %1%2\n").arg(j.steps.join(", "), j.skipBlank ? ", blank blocks skipped" : "");
  if (j.serial) {
    const SerialField& f = j.serial->field;
    // An empty string still uses up its marker. Without a file, list or pool, %6 to %8 vanish and
    // %9 still receives the rule for a failed chip.
    text += QString("Serial:     %1 bytes at %2H, %3, from %4 by %5%6%7%8; a failed chip's number: %9\n")
                .arg(f.width)
                .arg(QString::number(f.address, 16).toUpper(), SerialEncodingName(f.encoding))
                .arg(qulonglong(f.start))
                .arg(qulonglong(f.step))
                .arg(j.serial->file.isEmpty() ? QString() : ", next in " + j.serial->file)
                .arg(j.serial->list.isEmpty() ? QString() : ", numbers from " + j.serial->list)
                .arg(j.serial->pool.isEmpty() ? QString() : ", from the pool " + j.serial->pool + " of the line database",
                     j.serial->failed == SerialFailed::Skip ? "skip" : "reuse");
  }
  if (!j.units.isEmpty()) text += QString("Units:      %1\n").arg(j.units.join(", "));
  if (j.operatorRequired) text += "Operator:   required (--operator)\n";
  text += QString("Digest:     %1\n").arg(j.digest);
  Write(stdout, text);
  return ExitSucceeded;
}

int Run(const QString& jobPath, const QStringList& words, StopSignals& stop) {
  // Must come before the user's words are appended to the job's, since an option let through here
  // could change what the job fixes.
  if (const auto fault = JobRunWordsFault(words, "job run")) return Refuse("run", fault->text);
  const Result<Job> read = ReadJobFile(jobPath);
  if (!read) return Refuse("run", read.Fault().OneLine());
  const Job job = *read;
  // The full parse comes later, so the value of --history is read from the words themselves.
  if (const auto fault = JobHistoryFault(job, ReadOptionWords(words).Value("history"))) return Refuse("run", fault->text);
  const Result<CliOptions> parsed = ParseCliOptions(JobRunWords(job, jobPath) + words);
  if (!parsed) return Refuse("run", parsed.Fault().text);
  std::optional<CliOptions> options = *parsed;
  if (options->help) return Refuse("run", Usage);
  // An --operator with an empty value counts as missing.
  if (job.operatorRequired && options->operatorText.isEmpty())
    return Refuse("run", QString("the job %1 needs the operator's name: give --operator NAME").arg(job.name));
  // JobRunWords holds no steps; the job's sequence reaches the run only through this pin, together
  // with the check and the stamp.
  options->job = PinJob(job, jobPath);
  return RunCommand(*options, stop);
}

}  // namespace

int RunJobCommand(const QStringList& arguments, StopSignals& stop) {
  // value() gives an empty string beyond the end of the list, so too few arguments need no check
  // of their own.
  const QString verb = arguments.value(0);
  const QString jobPath = arguments.value(1);
  if (verb.isEmpty() || verb == "--help" || verb == "-h") {
    Write(stdout, "Usage: " + Usage + "\n");
    // Asking for help succeeds; giving no verb prints the same text but returns ExitUsage.
    return verb.isEmpty() ? ExitUsage : ExitSucceeded;
  }
  // Tested before the verb, so an unknown verb without a path is told about the missing job file
  // first.
  if (jobPath.isEmpty() || jobPath.startsWith('-'))
    return Refuse(verb, "needs the job file first: " + Usage);
  const QStringList words = arguments.mid(2);
  if (verb == "create") return Create(jobPath, words);
  if (verb == "check") return Check(jobPath, words);
  if (verb == "show") return Show(jobPath, words);
  if (verb == "run") return Run(jobPath, words, stop);
  // The comma operator runs Write, which returns nothing, and makes ExitUsage the returned value.
  return Write(stderr, QString("quorven-cli job: \"%1\" is not create, check, show or run\n").arg(verb)), ExitUsage;
}
