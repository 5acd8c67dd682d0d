#include "ui/mdiMain.h"

#include <QMdiArea>

#include "buffer/Buffer.h"
#include "buffer/BufferFill.h"
#include "buffer/BufferHistory.h"
#include "ui/frmBuffer.h"
#include "ui/frmBufferFill.h"

using namespace modFunc;

void mdiMain::BufferEdit_Click() { ShowBufferEditor(); }

void mdiMain::BufferClear_Click() {
  const BufferHistory::Change change;
  ClearBuffer();
  ShowBufferEditor();
}

void mdiMain::BufferFill_Click() {
  frmBufferFill dialog(this);
  dialog.exec();
  if (!FillConfirmed) return;
  const BufferHistory::Change change;
  // The dialog confirms only a range that fits the buffer.
  FillBuffer(FillValue, FillStart, FillLength);
  if (frmBuffer* editor = BufferEditor()) editor->UpdateBuffer();
}

void mdiMain::ShowBufferEditor() {
  CloseBufferEditor();
  auto* editor = new frmBuffer;
  area->addSubWindow(editor);
  editor->show();
  area->setActiveSubWindow(editor);
  bufferEditor = editor;
}

void mdiMain::CloseBufferEditor() {
  // Forgotten before it closes, because a closed window lives on until its
  // deferred deletion and must not be taken for the editor in the meantime.
  QWidget* editor = bufferEditor;
  bufferEditor = nullptr;
  if (editor) editor->close();
}

frmBuffer* mdiMain::BufferEditor() const {
  // Closed by its close box, the window is equally on its way out.
  if (!bufferEditor || bufferEditor->isHidden()) return nullptr;
  return qobject_cast<frmBuffer*>(bufferEditor.data());
}
