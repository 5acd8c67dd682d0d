#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTextBlock>
#include <QtTest/QTest>
#include <algorithm>

#include "buffer/Buffer.h"
#include "buffer/ReferenceImage.h"
#include "tests/screenshots/ShotRun.h"
#include "ui/frmBuffer.h"
#include "ui/mdiMain.h"

// The editor on a few rows of text and code, after an edit (drawn in red),
// with a match that Find found highlighted.
QUORVEN_SHOT("buffer-editor") {
  const char text[] = "Hello, QUORVEN!\x01\x02\x7E\x1F\x80 ABC 123";
  std::copy(text, text + sizeof text - 1, modFunc::Buffer.begin() + 0x120);
  for (int a = 0; a < 0x40; ++a) modFunc::Buffer[0x140 + a] = uint8_t(a * 7);
  modFunc::SetReferenceImage();
  run.Main().BufferEdit_Click();
  frmBuffer* editor = run.Main().BufferEditor();
  if (!editor) return run.Save(nullptr);
  editor->vsc->setValue(0x10);
  QTextCursor cell(editor->txtBuffer->document()->findBlockByNumber(4));
  cell.setPosition(cell.position() + 17);
  QTest::mouseClick(editor->txtBuffer->viewport(), Qt::LeftButton, {},
                    editor->txtBuffer->cursorRect(cell).center() + QPoint(3, 0));
  QTest::keyClicks(editor->txtBuffer, "4B");
  editor->ShowMatch(0x127, 7);
  ShotRun::Settle();
  run.Save(editor);
  run.Main().CloseBufferEditor();
  modFunc::ClearBuffer();
  modFunc::SetReferenceImage();
}
