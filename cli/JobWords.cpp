/*
 * Translates between a job and the words of a command line. JobRunWords writes the job as the
 * words of an auto run. ReadOptionWords sorts given words into names, values and operands by the
 * option table, and JobRunWordsFault uses that to refuse whatever a job already fixes.
 */
#include "cli/JobWords.h"

#include "cli/CliOptionRows.h"
#include "production/Job.h"

namespace {

const CliOptionRow* RowOfWord(const QString& key) {
  for (const CliOptionRow& row : CliOptionRows())
    if (key == QString("--") + row.name || (row.shortName && key == QString('-') + row.shortName)) return &row;
  return nullptr;
}

// Bare digits without a prefix or an H: 4096 gives "1000".
QString Hex(int64_t value) { return QString::number(qulonglong(value), 16).toUpper(); }

}  // namespace

QStringList JobRunWords(const Job& job, const QString& jobPath) {
  const JobImage& image = job.image;
  QStringList words{"auto",          JobRelativePath(jobPath, image.path),
                    "--device",      job.device.Name,
                    "--format",      image.format,
                    "--file-offset", Hex(image.fileOffset),
                    "--buffer-offset", Hex(image.bufferOffset)};
  if (image.allowOutside) words << "--allow-outside";
  if (job.skipBlank) words << "--skip-blank";
  if (job.serial) {
    const SerialField& f = job.serial->field;
    // Only the address is hexadecimal. Address 7FF0H, width 4, start 100 and step 1 give
    // "7FF0:4:100:1".
    words << "--serial"
          << QString("%1:%2:%3:%4").arg(Hex(f.address)).arg(f.width).arg(qulonglong(f.start)).arg(qulonglong(f.step));
    words << "--serial-encoding" << SerialEncodingName(f.encoding);
    if (f.end) words << "--serial-end" << QString::number(qulonglong(*f.end));
    if (!job.serial->file.isEmpty()) words << "--serial-file" << JobRelativePath(jobPath, job.serial->file);
    if (!job.serial->list.isEmpty()) words << "--serial-list" << JobRelativePath(jobPath, job.serial->list);
    if (!job.serial->pool.isEmpty()) words << "--serial-pool" << job.serial->pool;
    words << "--serial-failed" << (job.serial->failed == SerialFailed::Skip ? "skip" : "reuse");
  }
  return words;
}

OptionWords ReadOptionWords(const QStringList& words) {
  OptionWords read;
  for (int i = 0; i < words.size(); ++i) {
    const QString& word = words[i];
    // A lone "-" and an empty word are operands, not options.
    if (word.size() < 2 || !word.startsWith('-')) {
      read.operands << word;
      continue;
    }
    const qsizetype equals = word.indexOf('=');
    // Only long options take a value after "=". A word such as "-p=X" is looked up whole.
    const bool attached = word.startsWith("--") && equals > 0;
    const CliOptionRow* row = RowOfWord(attached ? word.left(equals) : word);
    // Unknown here: the single run's parser names it.
    if (!row) continue;
    read.names << row->name;
    // Each name gets exactly one value, which keeps the two lists in step for OptionWords::Value.
    // Taking the next word also moves i past it: "-p A --json" gives the names port and json with
    // the values "A" and "", and A does not become an operand. A value missing at the end is read
    // as empty.
    read.values << (attached ? word.mid(equals + 1) : row->value && i + 1 < words.size() ? words[++i] : QString());
  }
  return read;
}

MaybeProblem JobRunWordsFault(const QStringList& words, const QString& runner) {
  // A station names its run, rounds and units in each worker's records.
  static const QStringList runTime{"port", "operator", "history", "events", "json", "quiet", "log",
                                   "repeat", "folder", "help", "run", "round", "unit"};
  const OptionWords read = ReadOptionWords(words);
  if (!read.operands.isEmpty())
    return Problem(QString("%1 takes no \"%2\": the job names its image and its sequence").arg(runner, read.operands[0]));
  for (const QString& name : read.names)
    if (!runTime.contains(name))
      return Problem(QString("--%1 would change what the job fixes; beside a job only --%2 may be given")
                         .arg(name, runTime.join(", --")));
  return std::nullopt;
}
