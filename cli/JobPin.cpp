#include "cli/JobPin.h"

#include "app/SettingsFiles.h"
#include "app/modFunc.h"
#include "cli/CliTarget.h"
#include "cli/SettingsFolder.h"
#include "ops/OperationTable.h"
#include "production/Job.h"

using namespace modFunc;

namespace {

QList<int> AutoCodes(const QStringList& verbs) {
  QList<int> codes;
  for (const QString& verb : verbs)
    for (const OperationInfo& info : AutoStepOperations())
      if (info.verb == verb) codes << *info.autoCode;
  return codes;
}

}  // namespace

MaybeProblem LoadJobFolder(const QString& folder, bool withAuto) {
  const Result<QString> found = FindSettingsFolder(folder);
  if (!found) return found.Fault();
  AppPath = *found;
  return LoadSettingsFiles(withAuto);
}

MaybeProblem CheckJobHere(const Job& job, const QString& jobPath) {
  const Result<int16_t> index = FindDevice(job.device.Name);
  if (auto fault = JobDeviceFault(job, index ? &Devices[size_t(*index)] : nullptr))
    return Problem::InFile(jobPath, fault->text);
  return JobImageFault(job, jobPath);
}

PinnedJob PinJob(const Job& job, const QString& jobPath) {
  return PinnedJob{AutoCodes(job.steps), [job, jobPath] { return CheckJobHere(job, jobPath); },
                   QJsonObject{{"name", job.name}, {"digest", job.digest}, {"image_sha256", job.image.sha256}}};
}
