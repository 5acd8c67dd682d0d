#include <QFileDialog>
#include <QFileInfo>

#include "app/modFunc.h"
#include "buffer/BufferHistory.h"
#include "buffer/ReferenceImage.h"
#include "files/FileLoad.h"
#include "files/LoadOptions.h"
#include "ui/MsgBox.h"
#include "ui/frmFileLoad.h"
#include "ui/mdiMain.h"

using namespace modFunc;

namespace {

// The file dialog (cdia), opened in folder when there is one; an empty name
// when the user cancelled it.
QString ChooseFile(mdiMain* owner, QFileDialog::AcceptMode mode, const QString& folder) {
  QFileDialog cdia(owner, mode == QFileDialog::AcceptOpen ? "Load File" : "Save File");
  // Qt's own dialog on every desktop, so that it behaves alike everywhere;
  // overwriting is asked below, in the program's own words.
  cdia.setOptions(QFileDialog::DontUseNativeDialog | QFileDialog::DontConfirmOverwrite);
  cdia.setAcceptMode(mode);
  cdia.setFileMode(mode == QFileDialog::AcceptOpen ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
  cdia.setNameFilters({"Intel HEX (*.hex)", "Binary (*.bin)", "All files (*)"});
  if (!folder.isEmpty() && QFileInfo(folder).isDir()) cdia.setDirectory(folder);
  if (cdia.exec() != QDialog::Accepted || cdia.selectedFiles().isEmpty()) return {};
  return cdia.selectedFiles().constFirst();
}

// The load options for fileName; false when the user cancelled them.
bool AskLoadOptions(mdiMain* owner, const QString& fileName) {
  frmFileLoad options(owner, fileName);
  options.exec();
  return !FileCancelled;
}

// True when the file was loaded.
bool LoadFile(mdiMain* window, const QString& fileName, FileFormat format) {
  const BufferHistory::Change change;
  if (const auto error = LoadFileIntoBuffer(fileName, format, FileOffset, BufferOffset)) {
    MsgBox(window, fileName + ":\n" + error->Message() + "\n\nNothing was loaded; the buffer is unchanged.",
           "File Load Error", QMessageBox::Critical);
    return false;
  }
  SetReferenceImage();
  window->SetPanel(4, "File: " + fileName);
  window->ShowBufferEditor();
  return true;
}

// True when the file was written.
bool SaveFile(mdiMain* window, const QString& fileName, FileFormat format) {
  if (const auto error = SaveBufferToFile(fileName, format, SelectedDeviceInfo().Size)) {
    MsgBox(window, *error + "\n\nAn existing file of that name is left as it was.", "File Save Error",
           QMessageBox::Critical);
    return false;
  }
  window->SetPanel(4, "File: " + fileName);
  return true;
}

}  // namespace

void mdiMain::FileLoad_Click() {
  const QString fileName = ChooseFile(this, QFileDialog::AcceptOpen, recent.Folder());
  if (fileName.isEmpty()) return;
  NoteDialogFolder(fileName);
  LoadChosenFile(fileName);
}

void mdiMain::LoadChosenFile(const QString& fileName) {
  if (!AskLoadOptions(this, fileName)) return;
  if (FileIsHex)
    OpenHexFile(fileName);
  else
    OpenBinFile(fileName);
}

void mdiMain::FileSave_Click() {
  const QString fileName = ChooseFile(this, QFileDialog::AcceptSave, recent.Folder());
  if (fileName.isEmpty()) return;
  NoteDialogFolder(fileName);
  if (QFileInfo::exists(fileName) &&
      !AskYesNo(this, fileName + " already exists.\nDo you want to replace it?", "File Save"))
    return;
  if (!AskLoadOptions(this, fileName)) return;
  if (FileIsHex)
    SaveHexFile(fileName);
  else
    SaveBinFile(fileName);
}

void mdiMain::OpenHexFile(const QString& fileName) {
  if (LoadFile(this, fileName, FileFormat::IntelHex)) NoteRecentFile(fileName);
}

void mdiMain::OpenBinFile(const QString& fileName) {
  if (LoadFile(this, fileName, FileFormat::Binary)) NoteRecentFile(fileName);
}

void mdiMain::SaveHexFile(const QString& fileName) {
  if (SaveFile(this, fileName, FileFormat::IntelHex)) NoteRecentFile(fileName);
}

void mdiMain::SaveBinFile(const QString& fileName) {
  if (SaveFile(this, fileName, FileFormat::Binary)) NoteRecentFile(fileName);
}
