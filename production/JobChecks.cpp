/*
 * Holds an opened job against the catalogue record, the image file, the job file and the buffer as
 * they stand now, and turns its step verbs into Auto codes. Each check returns nothing on a match
 * and otherwise a message for the operator.
 */
#include "production/JobChecks.h"

#include "app/modFunc.h"
#include "buffer/Crc32.h"
#include "buffer/HexText.h"
#include "ops/OperationTable.h"
#include "production/History.h"
#include "production/Job.h"

using namespace modFunc;

// The outer loop runs over the job's steps, so the codes keep the job's order, not the table's,
// and a repeated verb gives its code again.
QList<int> JobAutoCodes(const Job& job) {
  QList<int> codes;
  for (const QString& verb : job.steps)
    for (const OperationInfo& info : AutoStepOperations())
      if (info.verb == verb) codes << *info.autoCode;
  return codes;
}

MaybeProblem JobRunFault(const Job& job, const QString& jobPath) {
  const std::optional<int16_t> index = DeviceIndexNamed(job.device.Name);
  if (auto fault = JobDeviceFault(job, index ? &Devices[size_t(*index)] : nullptr))
    return Problem::InFile(jobPath, fault->text);
  return JobImageFault(job, jobPath);
}

MaybeProblem JobHistoryFault(const Job& job, const QString& historyPath) {
  if (!job.serial || job.serial->pool.isEmpty() || IsLineDatabaseUrl(historyPath)) return std::nullopt;
  return Problem(QString("the job %1 takes its serial numbers from the pool %2 of the line database, so it runs with"
                         " --history postgresql://USER@HOST:PORT/DBNAME; nothing was sent")
                     .arg(job.name, job.serial->pool));
}

MaybeProblem JobFileFault(const Job& job, const QString& jobPath) {
  const Result<Job> now = ReadJobFile(jobPath);
  if (!now) return now.Fault();
  // job.digest dates from when the job was opened, so an edit of the file since then shows as two
  // different digests.
  if (now->digest != job.digest)
    return Problem::InFile(jobPath, QString("the job has changed since it was opened: its digest is %1, the opened"
                                            " job's is %2")
                                        .arg(now->digest, job.digest));
  return std::nullopt;
}

MaybeProblem JobBufferFault(const Job& job) {
  const QString crc = Crc32Text(BufferCrc32(job.device.Size));
  if (crc == job.image.crc32) return std::nullopt;
  // The last address is Size - 1: a chip of 8192 bytes is shown as 0000H to 1FFFH.
  return Problem(QString("the buffer is no longer the job's image: the CRC-32 of 0000H to %1H is %2, the job's is %3")
                     .arg(Hex4(job.device.Size - 1), crc, job.image.crc32));
}
