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

// The file dialog (cdia); an empty name when the user cancelled it.
QString ChooseFile(mdiMain* owner, QFileDialog::AcceptMode mode) {
  QFileDialog cdia(owner, mode == QFileDialog::AcceptOpen ? "Load File" : "Save File");
  // Qt's own dialog on every desktop, so that it behaves alike everywhere;
  // overwriting is asked below, in the program's own words.
  cdia.setOptions(QFileDialog::DontUseNativeDialog | QFileDialog::DontConfirmOverwrite);
  cdia.setAcceptMode(mode);
  cdia.setFileMode(mode == QFileDialog::AcceptOpen ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
  cdia.setNameFilters({"Intel HEX (*.hex)", "Binary (*.bin)", "All files (*)"});
  if (cdia.exec() != QDialog::Accepted || cdia.selectedFiles().isEmpty()) return {};
  return cdia.selectedFiles().constFirst();
}

// The load options for fileName; false when the user cancelled them.
bool AskLoadOptions(mdiMain* owner, const QString& fileName) {
  frmFileLoad options(owner, fileName);
  options.exec();
  return !FileCancelled;
}

void LoadFile(mdiMain* window, const QString& fileName, FileFormat format) {
  const BufferHistory::Change change;
  if (const auto error = LoadFileIntoBuffer(fileName, format, FileOffset, BufferOffset)) {
    MsgBox(window, fileName + ":\n" + error->Message() + "\n\nNothing was loaded; the buffer is unchanged.",
           "File Load Error", QMessageBox::Critical);
    return;
  }
  SetReferenceImage();
  window->SetPanel(4, "File: " + fileName);
  window->ShowBufferEditor();
}

void SaveFile(mdiMain* window, const QString& fileName, FileFormat format) {
  if (const auto error = SaveBufferToFile(fileName, format, SelectedDeviceInfo().Size)) {
    MsgBox(window, *error + "\n\nAn existing file of that name is left as it was.", "File Save Error",
           QMessageBox::Critical);
    return;
  }
  window->SetPanel(4, "File: " + fileName);
}

}  // namespace

void mdiMain::FileLoad_Click() {
  const QString fileName = ChooseFile(this, QFileDialog::AcceptOpen);
  if (fileName.isEmpty() || !AskLoadOptions(this, fileName)) return;
  if (FileIsHex)
    OpenHexFile(fileName);
  else
    OpenBinFile(fileName);
}

void mdiMain::FileSave_Click() {
  const QString fileName = ChooseFile(this, QFileDialog::AcceptSave);
  if (fileName.isEmpty()) return;
  if (QFileInfo::exists(fileName) &&
      !AskYesNo(this, fileName + " already exists.\nDo you want to replace it?", "File Save"))
    return;
  if (!AskLoadOptions(this, fileName)) return;
  if (FileIsHex)
    SaveHexFile(fileName);
  else
    SaveBinFile(fileName);
}

void mdiMain::OpenHexFile(const QString& fileName) { LoadFile(this, fileName, FileFormat::IntelHex); }

void mdiMain::OpenBinFile(const QString& fileName) { LoadFile(this, fileName, FileFormat::Binary); }

void mdiMain::SaveHexFile(const QString& fileName) { SaveFile(this, fileName, FileFormat::IntelHex); }

void mdiMain::SaveBinFile(const QString& fileName) { SaveFile(this, fileName, FileFormat::Binary); }
