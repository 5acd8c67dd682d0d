#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTextBlock>
#include <QtTest/QTest>
#include <algorithm>

#include "buffer/Buffer.h"
#include "tests/screenshots/ShotRun.h"
#include "ui/frmBuffer.h"
#include "ui/mdiMain.h"

// The editor on a few rows of text and code, the caret on a byte of the
// second row after an edit.
QUORVEN_SHOT("buffer-editor") {
  const char text[] = "Hello, QUORVEN!\x01\x02\x7E\x1F\x80 ABC 123";
  std::copy(text, text + sizeof text - 1, modFunc::Buffer.begin() + 0x120);
  for (int a = 0; a < 0x40; ++a) modFunc::Buffer[0x140 + a] = uint8_t(a * 7);
  run.Main().BufferEdit_Click();
  frmBuffer* editor = run.Main().BufferEditor();
  if (!editor) return run.Save(nullptr);
  editor->vsc->setValue(0x10);
  QTextCursor cell(editor->txtBuffer->document()->findBlockByNumber(3));
  cell.setPosition(cell.position() + 17);
  QTest::mouseClick(editor->txtBuffer->viewport(), Qt::LeftButton, {},
                    editor->txtBuffer->cursorRect(cell).center() + QPoint(3, 0));
  QTest::keyClicks(editor->txtBuffer, "4");
  ShotRun::Settle();
  run.Save(editor);
  run.Main().CloseBufferEditor();
  modFunc::ClearBuffer();
}
