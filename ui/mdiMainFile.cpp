#include <QFileDialog>
#include <QFileInfo>
#include <QMdiArea>
#include <optional>

#include "app/modFunc.h"
#include "buffer/BufferHistory.h"
#include "buffer/HexText.h"
#include "buffer/ReferenceImage.h"
#include "files/FileCompare.h"
#include "files/FileFormat.h"
#include "files/FileLoad.h"
#include "files/LoadOptions.h"
#include "ui/MsgBox.h"
#include "ui/frmBuffer.h"
#include "ui/frmCompare.h"
#include "ui/frmFileLoad.h"
#include "ui/mdiMain.h"

using namespace modFunc;

namespace {

// The file dialog (cdia), in the folder the last one returned a file from;
// an empty name when the user cancelled it. filters: those of the data
// files unless given.
QString ChooseFile(mdiMain* owner, QFileDialog::AcceptMode mode, const QString& title = {},
                   const QStringList& filters = {}) {
  QFileDialog cdia(owner, !title.isEmpty() ? title : mode == QFileDialog::AcceptOpen ? "Load File" : "Save File");
  // Qt's own dialog on every desktop, so that it behaves alike everywhere;
  // overwriting is asked below, in the program's own words.
  cdia.setOptions(QFileDialog::DontUseNativeDialog | QFileDialog::DontConfirmOverwrite);
  cdia.setAcceptMode(mode);
  cdia.setFileMode(mode == QFileDialog::AcceptOpen ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
  cdia.setNameFilters(!filters.isEmpty() ? filters : mode == QFileDialog::AcceptOpen ? OpenFilters() : SaveFilters());
  const QString folder = owner->Recent().Folder();
  if (!folder.isEmpty() && QFileInfo(folder).isDir()) cdia.setDirectory(folder);
  if (cdia.exec() != QDialog::Accepted || cdia.selectedFiles().isEmpty()) return {};
  // A name typed without an extension takes the chosen filter's, which then
  // preselects its format in the load options.
  const QString fileName = mode == QFileDialog::AcceptSave
                               ? WithFilterExtension(cdia.selectedFiles().constFirst(), cdia.selectedNameFilter())
                               : cdia.selectedFiles().constFirst();
  owner->NoteDialogFolder(fileName);
  return fileName;
}

// The load options for fileName; false when the user cancelled them.
bool AskLoadOptions(mdiMain* owner, const QString& fileName, frmFileLoad::Purpose purpose = frmFileLoad::Load) {
  frmFileLoad options(owner, fileName, purpose);
  options.exec();
  return !FileCancelled;
}

// The format to read fileName in: the type chosen, or the one its content
// plainly shows when the user takes that instead; nothing when the user
// cancelled.
std::optional<FileFormat> ConfirmFileType(mdiMain* owner, const QString& fileName, FileFormat chosen) {
  const std::optional<FileFormat> shown = ContentMismatch(fileName, chosen);
  if (!shown) return chosen;
  const QString prompt = QString("%1:\nThe content of the file is %2, but the file type chosen is %3. Read as %3,"
                                 " it would not give the bytes its records hold.\n\n"
                                 "Yes: read it as %2.\nNo: read it as %3.\nCancel: stop; the buffer stays as it is.")
                             .arg(fileName, FormatName(*shown), FormatName(chosen));
  switch (AskYesNoCancel(owner, prompt, "File Type")) {
    case QMessageBox::Yes:
      SetFileType(*shown);
      return shown;
    case QMessageBox::No:
      return chosen;
    default:
      return std::nullopt;
  }
}

void LoadFile(mdiMain* window, const QString& fileName, FileFormat format) {
  const BufferHistory::Change change;
  int64_t highest = -1;
  if (const auto error = LoadFileIntoBuffer(fileName, format, FileOffset, BufferOffset, &highest)) {
    MsgBox(window, fileName + ":\n" + error->Reason() + "\n\nNothing was loaded; the buffer is unchanged.",
           "File Load Error", QMessageBox::Critical);
    return;
  }
  // The buffer is no longer the job's image.
  window->EndJob();
  SetReferenceImage();
  window->SetPanel(4, "File: " + fileName);
  window->ShowBufferEditor();
  window->NoteRecentFile(fileName);
  // Program would leave those bytes out without a word. Without a device
  // there is no last address to speak of yet.
  const DeviceInfo& device = SelectedDeviceInfo();
  if (SelectedDevice >= 1 && device.Size > 0 && highest >= device.Size)
    MsgBox(window,
           QString("%1 %2: Program writes 0000H to %3H only.")
               .arg(fileName, DataBeyondDeviceText(highest, device.Name, device.Size), Hex4(device.Size - 1)),
           "File Load", QMessageBox::Information);
}

void SaveFile(mdiMain* window, const QString& fileName, FileFormat format) {
  if (const auto error = SaveBufferToFile(fileName, format, SelectedDeviceInfo().Size)) {
    MsgBox(window, error->Message() + "\n\nAn existing file of that name is left as it was.", "File Save Error",
           QMessageBox::Critical);
    return;
  }
  NoteBufferSaved();
  window->SetPanel(4, "File: " + fileName);
  window->NoteRecentFile(fileName);
}

}  // namespace

void mdiMain::FileLoad_Click() {
  const QString fileName = ChooseFile(this, QFileDialog::AcceptOpen);
  if (!fileName.isEmpty()) LoadChosenFile(fileName);
}

void mdiMain::LoadChosenFile(const QString& fileName) {
  if (!AskLoadOptions(this, fileName)) return;
  if (const std::optional<FileFormat> format = ConfirmFileType(this, fileName, FileType))
    LoadFile(this, fileName, *format);
}

void mdiMain::FileOpenJob_Click() {
  const QString jobPath =
      ChooseFile(this, QFileDialog::AcceptOpen, "Open Job", {"Job Files (*.qjob)", "All Files (*)"});
  if (!jobPath.isEmpty()) OpenJobFile(jobPath);
}

void mdiMain::FileSave_Click() {
  const QString fileName = ChooseFile(this, QFileDialog::AcceptSave);
  if (fileName.isEmpty()) return;
  if (QFileInfo::exists(fileName) &&
      !AskYesNo(this, fileName + " already exists.\nDo you want to replace it?", "File Save"))
    return;
  if (!AskLoadOptions(this, fileName, frmFileLoad::Save)) return;
  SaveFile(this, fileName, FileType);
}

void mdiMain::OpenHexFile(const QString& fileName) { LoadFile(this, fileName, FileFormat::IntelHex); }

void mdiMain::OpenBinFile(const QString& fileName) { LoadFile(this, fileName, FileFormat::Binary); }

void mdiMain::SaveHexFile(const QString& fileName) { SaveFile(this, fileName, FileFormat::IntelHex); }

void mdiMain::SaveBinFile(const QString& fileName) { SaveFile(this, fileName, FileFormat::Binary); }

void mdiMain::BufferCompare_Click() {
  const QString fileName = ChooseFile(this, QFileDialog::AcceptOpen, "Compare with File");
  if (fileName.isEmpty() || !AskLoadOptions(this, fileName)) return;
  const std::optional<FileFormat> format = ConfirmFileType(this, fileName, FileType);
  if (!format) return;
  const FileComparison comparison =
      CompareFileWithBuffer(fileName, *format, FileOffset, BufferOffset, SelectedDeviceInfo().Size);
  if (comparison.Error) {
    MsgBox(this, fileName + ":\n" + comparison.Error->Reason() + "\n\nNothing was compared; the buffer is unchanged.",
           "File Load Error", QMessageBox::Critical);
    return;
  }
  frmCompare report(this, fileName, *format, comparison);
  if (report.exec() != QDialog::Accepted || comparison.FirstDifferences.empty()) return;
  // The editor as it is, if open, so that the user's place in it is kept
  // until the jump.
  if (!BufferEditor()) ShowBufferEditor();
  frmBuffer* editor = BufferEditor();
  if (!editor) return;
  area->setActiveSubWindow(editor);
  editor->ShowAddress(report.ChosenAddress());
}
