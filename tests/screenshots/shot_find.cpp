/*
 * Puts a text into the shared buffer, searches for it through the editor's Find dialog and saves
 * that dialog, then clears the buffer and the last search request so that neither carries over
 * into later shots.
 */
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include "buffer/Buffer.h"
#include "buffer/BufferSearch.h"
#include "tests/screenshots/ShotRun.h"
#include "ui/frmBuffer.h"
#include "ui/frmFind.h"
#include "ui/mdiMain.h"

// The Find dialog after it found a text, beside the editor.
QUORVEN_SHOT("find") {
  const char text[] = "Hello, QUORVEN!";
  // Leaves out the terminating zero: 15 bytes, from 0x230 to 0x23E.
  std::copy(text, text + sizeof text - 1, modFunc::Buffer.begin() + 0x230);
  run.Main().BufferEdit_Click();
  frmBuffer* editor = run.Main().BufferEditor();
  if (!editor) return run.Save(nullptr);
  editor->EditFind->trigger();
  frmFind* dialog = editor->findChild<frmFind*>();
  if (!dialog) return run.Save(nullptr);
  dialog->optText->setChecked(true);
  dialog->txtFind->setText("quorven");
  dialog->cmdFindNext->click();
  ShotRun::Settle();
  run.Save(dialog);
  dialog->close();
  run.Main().CloseBufferEditor();
  modFunc::ClearBuffer();
  BufferSearch::LastRequest() = {};
}
