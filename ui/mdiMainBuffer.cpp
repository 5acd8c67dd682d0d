#include "ui/mdiMain.h"

#include <QApplication>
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
  if (frmBuffer* editor = BufferEditor()) {
    editor->UpdateBuffer();
    FocusBufferEditor();
  }
}

void mdiMain::BufferUndo_Click() { EditorCommand(&frmBuffer::EditUndo); }

void mdiMain::BufferRedo_Click() { EditorCommand(&frmBuffer::EditRedo); }

void mdiMain::BufferFind_Click() { EditorCommand(&frmBuffer::EditFind); }

void mdiMain::BufferFindNext_Click() { EditorCommand(&frmBuffer::EditFindNext); }

void mdiMain::BufferGoTo_Click() { EditorCommand(&frmBuffer::EditGoTo); }

void mdiMain::EditorCommand(QAction* frmBuffer::*command) {
  if (!BufferEditor()) ShowBufferEditor();
  frmBuffer* editor = BufferEditor();
  if (!editor) return;
  FocusBufferEditor();
  (editor->*command)->trigger();
}

void mdiMain::ShowBufferEditor() {
  CloseBufferEditor();
  auto* editor = new frmBuffer;
  area->addSubWindow(editor);
  editor->show();
  bufferEditor = editor;
  FocusBufferEditor();
}

void mdiMain::FocusBufferEditor() {
  frmBuffer* editor = BufferEditor();
  if (!editor) return;
  // A window that closed itself to open the editor (Read) leaves no window
  // active; one still in front (an Auto sequence running on) keeps its place.
  if (isVisible() && !isActiveWindow() && !QApplication::activeModalWidget()) activateWindow();
  area->setActiveSubWindow(editor);
  // Also while another window is in front: the view has the keyboard as
  // soon as this window is active again.
  editor->txtBuffer->setFocus(Qt::OtherFocusReason);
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
