// A job opened in the window program: the image, the device and the Auto
// sequence a production line fixed, checked again before every Run.
#include <QFileInfo>

#include "app/modFunc.h"
#include "buffer/Buffer.h"
#include "buffer/BufferHistory.h"
#include "buffer/ReferenceImage.h"
#include "files/FileFormat.h"
#include "files/FileLoad.h"
#include "production/JobChecks.h"
#include "ui/MsgBox.h"
#include "ui/mdiMain.h"

using namespace modFunc;

namespace {

// Why the window program cannot run the job as it stands: what only the
// command line's runs give a chip.
MaybeProblem WindowRefusal(const Job& job, const QString& jobPath) {
  if (job.serial)
    return Problem::InFile(jobPath, "the job writes a serial number into every chip, which only quorven-cli job run"
                                    " and quorven-cli station do; run it there");
  if (job.operatorRequired)
    return Problem::InFile(jobPath, "the job needs the operator's name with every chip, which only quorven-cli job"
                                    " run and quorven-cli station take; run it there");
  return std::nullopt;
}

// The job's image into a cleared buffer, with the job's format and offsets,
// as quorven-cli job run loads it.
MaybeProblem LoadJobImage(const Job& job, const QString& jobPath) {
  const QString imagePath = JobRelativePath(jobPath, job.image.path);
  const std::optional<FileFormat> format = FormatOfWord(job.image.format);
  if (!format) return Problem::InFile(jobPath, QString("the job's image format \"%1\" is unknown").arg(job.image.format));
  const Result<QByteArray> content = ReadLoadableFile(imagePath);
  if (!content) return Problem::InFile(imagePath, content.Fault().Reason());
  ClearBuffer();
  if (auto fault = LoadContentIntoBuffer(*content, *format, job.image.fileOffset, job.image.bufferOffset))
    return Problem::InFile(imagePath, fault->Reason());
  return JobBufferFault(job);
}

}  // namespace

void mdiMain::OpenJobFile(const QString& jobPath) {
  const auto refuse = [this](const Problem& problem, const QString& after) {
    MsgBox(this, problem.Message() + "\n\n" + after, "Job Open Error", QMessageBox::Critical);
  };
  const Result<Job> read = ReadJobFile(jobPath);
  if (!read) return refuse(read.Fault(), "The job was not opened; the buffer is unchanged.");
  const Job& opened = *read;
  MaybeProblem fault = WindowRefusal(opened, jobPath);
  if (!fault) fault = JobRunFault(opened, jobPath);
  if (fault) return refuse(*fault, "The job was not opened; the buffer is unchanged.");
  {
    const BufferHistory::Change change;
    if (auto problem = LoadJobImage(opened, jobPath))
      return refuse(*problem, "The job was not opened; Buffer > Undo brings back the buffer as it was.");
  }
  EndJob();
  job = JobSession{opened, QFileInfo(jobPath).absoluteFilePath(), SelectedDevice, AutoCount, AutoSteps};
  // Found, or JobRunFault would have said so.
  SelectedDevice = DeviceIndexNamed(opened.device.Name).value_or(int16_t(0));
  const QList<int> steps = JobAutoCodes(opened);
  AutoCount = int16_t(std::min(int(steps.size()), MaxAutoSteps));
  for (int k = 0; k < AutoCount; ++k) AutoSteps[size_t(k) + 1] = int16_t(steps[k]);
  SetReferenceImage();
  ShowSelectedDevice();
  SetPanel(4, QString("File: %1 (job %2)").arg(JobRelativePath(jobPath, opened.image.path), opened.name));
  ShowBufferEditor();
}

void mdiMain::EndJob() {
  if (!job) return;
  SelectedDevice = job->userDevice;
  AutoCount = job->userAutoCount;
  AutoSteps = job->userAutoSteps;
  job.reset();
  ShowSelectedDevice();
}

bool mdiMain::JobRefusesRun(QWidget* parent) {
  if (!job) return false;
  MaybeProblem fault = JobFileFault(job->job, job->path);
  if (!fault) fault = JobRunFault(job->job, job->path);
  if (!fault) fault = JobBufferFault(job->job);
  if (!fault) return false;
  MsgBox(parent, fault->Message() + "\n\nNothing was sent to the programmer.", "Job Check", QMessageBox::Critical);
  return true;
}
