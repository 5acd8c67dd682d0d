/*
 * Changes the global Buffer inside the lifetime of BufferHistory::Change objects and checks what
 * Undo and Redo bring back. What happens between the making and the end of the outermost Change
 * becomes one step, provided that Buffer itself ends up different. A step carries more than bytes:
 * the reference image, the saved state and the file label go back and forth with it. Undo and Redo
 * return the first address that changed, or nothing when there is no step to take. Buffer, the
 * reference and the history are shared by all tests, so init resets them.
 */
#include <QtTest/QtTest>
#include <vector>

#include "buffer/Buffer.h"
#include "buffer/BufferHistory.h"
#include "buffer/ReferenceImage.h"

using namespace modFunc;

namespace {

using Image = std::vector<uint8_t>;

// A full copy, so a remembered state does not follow later changes to Buffer.
Image BufferNow() { return Image(Buffer.begin(), Buffer.end()); }
Image ReferenceNow() { return Image(ReferenceImage.begin(), ReferenceImage.end()); }

// One change as a change point makes it.
void Write(int32_t address, uint8_t value) {
  // The Change must exist before the byte is written and ends with the function, which is when the
  // step is complete.
  const BufferHistory::Change change;
  Buffer[address] = value;
}

}  // namespace

// Steps of the buffer's undo history, without the editor.
class BufferHistoryTest : public QObject {
  Q_OBJECT

 private slots:
  void init() {
    // The reference is taken from the cleared buffer, and the history is emptied last, so each
    // test starts with no steps and no unsaved changes.
    ClearBuffer();
    SetReferenceImage();
    BufferHistory::Forget();
  }

  void undoAndRedoRestoreEveryState() {
    std::vector<Image> states{BufferNow()};
    Write(5, 0x12);
    states.push_back(BufferNow());
    {
      const BufferHistory::Change change;
      std::fill(Buffer.begin() + 0x10, Buffer.begin() + 0x20, uint8_t(0));
      // A second place far from the first run, so one step has to restore both.
      Buffer[BufferLastAddress] = 0;
    }
    states.push_back(BufferNow());
    {
      const BufferHistory::Change change;
      ClearBuffer();
    }
    states.push_back(BufferNow());
    QCOMPARE(BufferHistory::UndoCount(), 3);

    // The lowest address that each step altered, for undo and redo alike. The last step clears the
    // whole buffer, but 5 is the first byte that was not FFH already.
    const int firstChanged[] = {5, 0x10, 5};
    for (int step = 2; step >= 0; --step) {
      // No address is -1, so a missing step fails the comparison.
      QCOMPARE(BufferHistory::Undo().value_or(-1), firstChanged[step]);
      QVERIFY2(BufferNow() == states[step], qPrintable(QString("undo to state %1").arg(step)));
    }
    QVERIFY(!BufferHistory::Undo());
    for (int step = 0; step < 3; ++step) {
      QCOMPARE(BufferHistory::Redo().value_or(-1), firstChanged[step]);
      QVERIFY2(BufferNow() == states[step + 1], qPrintable(QString("redo to state %1").arg(step + 1)));
    }
    QVERIFY(!BufferHistory::Redo());
  }

  void nothingChangedIsNoStep() {
    // A cleared buffer already holds FFH, so this write alters nothing.
    Write(7, 0xFF);
    { const BufferHistory::Change change; }
    QCOMPARE(BufferHistory::UndoCount(), 0);
    // A new reference alone, as a Read of what the buffer already holds.
    {
      const BufferHistory::Change change;
      // The reference is taken while address 3 holds 0, and then the byte is put back. Buffer is
      // the same at both ends of the change, and a different reference alone makes no step.
      Buffer[3] = 0;
      SetReferenceImage();
      Buffer[3] = 0xFF;
    }
    QCOMPARE(BufferHistory::UndoCount(), 0);
  }

  void aChangeAfterUndoDropsTheRedoSteps() {
    Write(1, 1);
    Write(2, 2);
    BufferHistory::Undo();
    QCOMPARE(BufferHistory::RedoCount(), 1);
    Write(3, 3);
    QCOMPARE(BufferHistory::RedoCount(), 0);
    QVERIFY(!BufferHistory::Redo());
    QCOMPARE(int(Buffer[2]), 0xFF);
    // The writes to 1 and 3 remain; the one to 2 was undone and can no longer be redone.
    QCOMPARE(BufferHistory::UndoCount(), 2);
  }

  void keepsTheLastHundredSteps() {
    // One write more than Depth: i runs from 0 to 100, which makes 101 changes for 100 places.
    // Each value differs from FFH, so each write counts as a step.
    for (int i = 0; i <= BufferHistory::Depth; ++i) Write(i, uint8_t(i));
    QCOMPARE(BufferHistory::UndoCount(), 100);
    for (int i = 0; i < BufferHistory::Depth; ++i) QVERIFY(BufferHistory::Undo());
    QVERIFY(!BufferHistory::Undo());
    // The oldest change went out of the history and stays.
    QCOMPARE(int(Buffer[0]), 0x00);
    QVERIFY(std::all_of(Buffer.begin() + 1, Buffer.end(), [](uint8_t b) { return b == 0xFF; }));
  }

  void changesInsideAChangeAreOneStep() {
    {
      // Write makes a Change of its own, but while outer exists the inner ones join it. Both bytes
      // then go back with a single undo.
      const BufferHistory::Change outer;
      Write(1, 1);
      Write(2, 2);
      // No undo in the middle of a change.
      QVERIFY(!BufferHistory::Undo());
    }
    QCOMPARE(BufferHistory::UndoCount(), 1);
    BufferHistory::Undo();
    QCOMPARE(int(Buffer[1]), 0xFF);
    QCOMPARE(int(Buffer[2]), 0xFF);
  }

  void undoBringsBackTheReference() {
    Write(0x40, 0x11);
    const Image referenceBefore = ReferenceNow();
    {
      const BufferHistory::Change change;
      std::fill(Buffer.begin() + 0x100, Buffer.begin() + 0x104, uint8_t(0x22));
      SetReferenceImage();
    }
    const Image referenceAfter = ReferenceNow();
    // The new reference was taken with 11H already at 40H, so that byte matches. Undo brings back
    // the older reference, which has FFH there, and the byte differs again.
    QVERIFY(!DiffersFromReference(0x40));
    BufferHistory::Undo();
    QVERIFY(ReferenceNow() == referenceBefore);
    QVERIFY(DiffersFromReference(0x40));
    BufferHistory::Redo();
    QVERIFY(ReferenceNow() == referenceAfter);
    QVERIFY(!DiffersFromReference(0x100));
  }

  void differsFromReference() {
    Buffer[0x10] = 0;
    QVERIFY(DiffersFromReference(0x10));
    QVERIFY(!DiffersFromReference(0x11));
    // Addresses outside the buffer count as not different; BufferSize is the first one past the
    // end.
    QVERIFY(!DiffersFromReference(-1));
    QVERIFY(!DiffersFromReference(BufferSize));
  }

  // Unsaved changes: Buffer against the last load, Read or save, whichever
  // came last; a step taken back takes its saved state back with it.
  void unsavedChanges() {
    QVERIFY(!HasUnsavedChanges());
    Write(5, 0x12);
    QVERIFY(HasUnsavedChanges());
    BufferHistory::Undo();
    QVERIFY(!HasUnsavedChanges());
    BufferHistory::Redo();
    // The save makes the state with 12H at address 5 the saved one. The same undo that left
    // nothing unsaved before now leads away from what was saved.
    NoteBufferSaved();
    QVERIFY(!HasUnsavedChanges());
    // Back to a state that was never saved.
    BufferHistory::Undo();
    QVERIFY(HasUnsavedChanges());
    BufferHistory::Redo();
    // A load over it, and taking the load back.
    {
      const BufferHistory::Change change;
      Buffer[7] = 0x34;
      // Taking the reference also marks the content as saved, as after a load.
      SetReferenceImage();
    }
    Write(8, 0x56);
    QVERIFY(HasUnsavedChanges());
    BufferHistory::Undo();
    QVERIFY(!HasUnsavedChanges());
    BufferHistory::Undo();
    QVERIFY2(!HasUnsavedChanges(), "the state before the load had been saved");
  }

  void fileLabelFollowsTheSteps() {
    BufferHistory::SetFileLabel("File:");
    {
      const BufferHistory::Change change;
      Buffer[1] = 1;
      BufferHistory::SetFileLabel("File: a");
    }
    // Set between two steps, this replaces "File: a" as the label of the state after the first
    // step. Undoing the second step and redoing the first both lead to that state, and so both
    // show "File: b". In the same way "File: d" replaces "File: c" after the second step.
    BufferHistory::SetFileLabel("File: b");
    {
      const BufferHistory::Change change;
      Buffer[1] = 2;
      BufferHistory::SetFileLabel("File: c");
    }
    // A change of the label alone is no step.
    { const BufferHistory::Change change; BufferHistory::SetFileLabel("File: d"); }
    QCOMPARE(BufferHistory::UndoCount(), 2);
    BufferHistory::Undo();
    QCOMPARE(BufferHistory::FileLabel(), QString("File: b"));
    BufferHistory::Undo();
    QCOMPARE(BufferHistory::FileLabel(), QString("File:"));
    BufferHistory::Redo();
    QCOMPARE(BufferHistory::FileLabel(), QString("File: b"));
    BufferHistory::Redo();
    QCOMPARE(BufferHistory::FileLabel(), QString("File: d"));
  }
};

QTEST_GUILESS_MAIN(BufferHistoryTest)
#include "tst_buffer_history.moc"
