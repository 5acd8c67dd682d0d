#pragma once
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTextBlock>
#include <QtTest/QtTest>

#include "app/modFunc.h"
#include "tests/support/MainWindowTest.h"
#include "ui/frmBuffer.h"
#include "ui/frmBufferFill.h"
#include "ui/frmGoTo.h"

// Where the highlighted character sits: data line 0 to 15 (-1 for the
// header) and column within the line as the user sees it.
struct EditorSelection {
  int line;
  int column;
  QString text;
};

inline EditorSelection Selected(const frmBuffer* editor) {
  const QTextCursor cursor = editor->txtBuffer->textCursor();
  const QTextBlock block = editor->txtBuffer->document()->findBlock(cursor.selectionStart());
  return {block.blockNumber() - 1, cursor.selectionStart() - block.position(), cursor.selectedText()};
}

inline QString Line(const frmBuffer* editor, int line) {
  return editor->txtBuffer->document()->findBlockByNumber(line + 1).text();
}

// The middle of a character cell of the view.
inline QPoint CharCentre(const frmBuffer* editor, int line, int column) {
  QTextCursor cursor(editor->txtBuffer->document()->findBlockByNumber(line + 1));
  cursor.setPosition(cursor.position() + column);
  const QRect r = editor->txtBuffer->cursorRect(cursor);
  return {r.left() + QFontMetrics(editor->txtBuffer->font()).horizontalAdvance('0') / 2, r.center().y()};
}

inline void Click(frmBuffer* editor, int line, int column) {
  QTest::mouseClick(editor->txtBuffer->viewport(), Qt::LeftButton, {}, CharCentre(editor, line, column));
}

// Base of the tests that drive the buffer editor on a shown main window.
class EditorWindowTest : public MainWindowTest {
protected:
  void SelectSize(int32_t size) {
    modFunc::Devices[1].Name = "TEST";
    modFunc::Devices[1].Size = size;
    modFunc::DeviceCount = 1;
    modFunc::SelectedDevice = 1;
  }

  frmBuffer* OpenEditor(int topLine = 0) {
    w->BufferEdit_Click();
    frmBuffer* editor = w->BufferEditor();
    if (editor) editor->vsc->setValue(topLine);
    return editor;
  }

  // Buffer > Fill, its dialog answered with these texts and OK.
  void Fill(const QString& value, const QString& start, const QString& length) {
    answerer->WhenModal([=](QWidget* modal) {
      auto* dialog = qobject_cast<frmBufferFill*>(modal);
      if (!dialog) {
        modal->close();
        return;
      }
      dialog->txtFillWith->setText(value);
      dialog->txtStart->setText(start);
      dialog->txtLength->setText(length);
      QTest::mouseClick(dialog->cmdOk, Qt::LeftButton);
    });
    w->BufferFill_Click();
  }

  // The next Go To dialog is answered with this address and OK.
  void AnswerGoTo(const QString& address) {
    answerer->WhenModal([address](QWidget* modal) {
      auto* dialog = qobject_cast<frmGoTo*>(modal);
      if (!dialog) {
        modal->close();
        return;
      }
      dialog->txtAddress->setText(address);
      QTest::mouseClick(dialog->cmdOk, Qt::LeftButton);
    });
  }

  void CompareSelection(const frmBuffer* editor, int line, int column) {
    const EditorSelection s = Selected(editor);
    QCOMPARE(s.line, line);
    QCOMPARE(s.column, column);
    QCOMPARE(s.text.size(), 1);
    QCOMPARE(s.text, Line(editor, line).mid(column, 1));
  }
};
