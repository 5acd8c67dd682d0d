/*
 * Loads the settings a job needs and packs its sequence, check and stamp for the run's options.
 */
#include "cli/JobPin.h"

#include "app/SettingsFiles.h"
#include "app/modFunc.h"
#include "cli/SettingsFolder.h"
#include "production/Job.h"
#include "production/JobChecks.h"

using namespace modFunc;

MaybeProblem LoadJobFolder(const QString& folder, bool withAuto) {
  const Result<QString> found = FindSettingsFolder(folder);
  if (!found) return found.Fault();
  AppPath = *found;
  return LoadSettingsFiles(withAuto);
}

PinnedJob PinJob(const Job& job, const QString& jobPath) {
  // The lambda keeps its own copies of the job and the path, so it stays valid after the caller's
  // are gone.
  return PinnedJob{JobAutoCodes(job), [job, jobPath] { return JobRunFault(job, jobPath); },
                   QJsonObject{{"name", job.name}, {"digest", job.digest}, {"image_sha256", job.image.sha256}}};
}
