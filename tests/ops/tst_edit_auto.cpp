/*
 * Works the auto-sequence editor through its buttons and checks its lists, the buttons it enables,
 * the stored sequence and the bytes of auto.cfg. The editor takes its steps from AutoCount and
 * AutoSteps when it is constructed, so each test sets the sequence first. Clicks then change only
 * the editor's own list until OK stores it in the globals and the file. The file starts out as
 * "untouched", which tells a file left alone from one written again.
 */
#include <QListWidget>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest/QtTest>

#include "app/modFunc.h"
#include "tests/support/ModalAnswerer.h"
#include "ui/frmEditAuto.h"

using namespace modFunc;

namespace {

QStringList Entries(const QListWidget* list) {
  QStringList texts;
  for (int i = 0; i < list->count(); ++i) texts << list->item(i)->text();
  return texts;
}

// The slots past the sequence hold 7, which is no step, so that one read past AutoCount shows.
void SetSequenceOverLeftovers(const QList<int>& steps) {
  // The fill has to come first, or it would overwrite the steps. Steps count from 1: {1, 2} gives
  // AutoCount 2, AutoSteps[1] = 1 and AutoSteps[2] = 2, while slot 0 keeps its 7.
  AutoSteps.fill(7);
  AutoCount = int16_t(steps.size());
  for (int k = 0; k < steps.size(); ++k) AutoSteps[k + 1] = int16_t(steps[k]);
}

QList<int> Sequence() {
  QList<int> steps;
  for (int k = 1; k <= AutoCount; ++k) steps << AutoSteps[k];
  return steps;
}

}  // namespace

// The auto-sequence editor: what it shows, how steps move, and what OK and
// Cancel leave in AutoCount, AutoSteps and auto.cfg.
class EditAutoTest : public QObject {
  Q_OBJECT

  std::unique_ptr<QTemporaryDir> scratch;
  std::unique_ptr<ModalAnswerer> answerer;

  // An absent file gives a text of its own, so that it cannot pass for an empty one.
  QByteArray AutoFile() const {
    QFile file(scratch->filePath("auto.cfg"));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
  }
  void WriteAutoFile(const QByteArray& content) {
    QFile file(scratch->filePath("auto.cfg"));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(content);
  }

private slots:
  void init() {
    scratch = std::make_unique<QTemporaryDir>();
    // Set anew for every test, which also undoes the missing folder that the failed-save test
    // leaves in AppPath.
    AppPath = scratch->path();
    answerer = std::make_unique<ModalAnswerer>();
    WriteAutoFile("untouched");
  }
  void cleanup() {
    // Has to come before the reset, since it still uses the answerer.
    QUORVEN_ASSERT_NO_MODAL_LEFT(*answerer);
    answerer.reset();
  }

  void opensOnTheStoredSequence_data() {
    QTest::addColumn<QList<int>>("stored");
    QTest::addColumn<QStringList>("shown");
    QTest::newRow("empty") << QList<int>{} << QStringList{};
    // Code 9 has no name and is dropped, so four stored codes show as three entries and StepCount
    // is 3.
    QTest::newRow("with Read and an unknown code")
        << QList<int>{0, 2, 9, 5} << QStringList{"Read", "Blank", "Lock"};
    QTest::newRow("full") << QList<int>(20, 3) << QStringList(20, "Program");
  }
  void opensOnTheStoredSequence() {
    QFETCH(QList<int>, stored);
    QFETCH(QStringList, shown);
    SetSequenceOverLeftovers(stored);
    frmEditAuto editor(nullptr);
    QCOMPARE(editor.windowTitle(), QString("Edit Auto"));
    // Read is not offered here, though a stored one is shown. The entries start at code 1, so row
    // r of lstIn adds code r + 1.
    QCOMPARE(Entries(editor.lstIn), (QStringList{"Erase", "Blank", "Program", "Verify", "Lock"}));
    QCOMPARE(editor.lstIn->selectedItems().value(0), editor.lstIn->item(0));
    QCOMPARE(Entries(editor.lstOut), shown);
    QCOMPARE(editor.StepCount, int(shown.size()));
    QCOMPARE(editor.cmdMoveLeft->isEnabled(), !shown.isEmpty());
    QCOMPARE(editor.cmdMoveLeftAll->isEnabled(), !shown.isEmpty());
    QCOMPARE(editor.cmdMoveRight->isEnabled(), shown.size() < 20);
    QVERIFY(editor.cmdOk->isDefault());
  }

  void threeProgramStepsAreStored() {
    SetSequenceOverLeftovers({});
    frmEditAuto editor(nullptr);
    // Row 2 is Program, code 3. In the file the first 3 is the count and the other three are the
    // steps, each line ending in CR LF.
    editor.lstIn->setCurrentRow(2);
    for (int i = 0; i < 3; ++i) editor.cmdMoveRight->click();
    QVERIFY(editor.cmdMoveLeft->isEnabled() && editor.cmdMoveLeftAll->isEnabled());
    editor.cmdOk->click();
    QCOMPARE(editor.result(), int(QDialog::Accepted));
    QCOMPARE(Sequence(), (QList<int>{3, 3, 3}));
    QCOMPARE(AutoFile(), QByteArray("3\r\n3\r\n3\r\n3\r\n"));
  }

  void removingSteps() {
    SetSequenceOverLeftovers({0, 1, 2, 4});
    frmEditAuto editor(nullptr);
    // No step is selected when the editor opens, so this click removes nothing.
    editor.cmdMoveLeft->click();
    QCOMPARE(Entries(editor.lstOut), (QStringList{"Read", "Erase", "Blank", "Verify"}));
    editor.lstOut->setCurrentRow(1);
    editor.cmdMoveLeft->click();
    QCOMPARE(Entries(editor.lstOut), (QStringList{"Read", "Blank", "Verify"}));
    // A removal leaves no step selected either, so a second click does not take the next one.
    editor.cmdMoveLeft->click();
    QCOMPARE(Entries(editor.lstOut).size(), 3);
    editor.cmdOk->click();
    // The Read, which lstIn could not have supplied, survives the editing.
    QCOMPARE(Sequence(), (QList<int>{0, 2, 4}));
    QCOMPARE(AutoFile(), QByteArray("3\r\n0\r\n2\r\n4\r\n"));
  }

  void removingTheLastStepDisablesRemoving() {
    SetSequenceOverLeftovers({5});
    frmEditAuto editor(nullptr);
    editor.lstOut->setCurrentRow(0);
    editor.cmdMoveLeft->click();
    QVERIFY(!editor.cmdMoveLeft->isEnabled() && !editor.cmdMoveLeftAll->isEnabled());
  }

  void removingAllStoresAnEmptySequence() {
    SetSequenceOverLeftovers({1, 2, 3});
    frmEditAuto editor(nullptr);
    editor.cmdMoveLeftAll->click();
    QVERIFY(Entries(editor.lstOut).isEmpty());
    QVERIFY(!editor.cmdMoveLeft->isEnabled() && !editor.cmdMoveLeftAll->isEnabled());
    editor.cmdOk->click();
    QCOMPARE(AutoCount, int16_t(0));
    QCOMPARE(AutoFile(), QByteArray("0\r\n"));
  }

  void neverMoreThanTwentySteps() {
    SetSequenceOverLeftovers(QList<int>(19, 1));
    frmEditAuto editor(nullptr);
    // Row 4 is Lock, code 5, which becomes the twentieth step and fills the list.
    editor.lstIn->setCurrentRow(4);
    editor.cmdMoveRight->click();
    QVERIFY(!editor.cmdMoveRight->isEnabled());
    // click() does nothing on a disabled button, so the count stays at 20.
    editor.cmdMoveRight->click();
    QCOMPARE(editor.lstOut->count(), 20);
    editor.cmdOk->click();
    QCOMPARE(Sequence(), QList<int>(19, 1) << 5);
  }

  void addingWithNothingChosenAddsNothing() {
    SetSequenceOverLeftovers({});
    frmEditAuto editor(nullptr);
    // clearSelection() leaves the current row as it was, so this shows that adding goes by the
    // selection and not by the current row.
    editor.lstIn->clearSelection();
    editor.cmdMoveRight->click();
    QCOMPARE(editor.lstOut->count(), 0);
    QCOMPARE(editor.StepCount, 0);
  }

  void cancelChangesNothing() {
    SetSequenceOverLeftovers({1, 2});
    frmEditAuto editor(nullptr);
    editor.cmdMoveRight->click();
    editor.cmdMoveLeftAll->click();
    editor.cmdCancel->click();
    QCOMPARE(editor.result(), int(QDialog::Rejected));
    QCOMPARE(Sequence(), (QList<int>{1, 2}));
    QCOMPARE(AutoFile(), QByteArray("untouched"));
  }

  void aFailedSaveKeepsTheSequenceAndTheEditor() {
    SetSequenceOverLeftovers({1, 2});
    // auto.cfg cannot be created in a folder that does not exist, so the save fails.
    AppPath = scratch->filePath("no such folder");
    frmEditAuto editor(nullptr);
    // Without show() the editor would never be visible, and the check that it stays open could not
    // pass.
    editor.show();
    editor.cmdMoveRight->click();
    editor.cmdOk->click();
    const auto messages = answerer->TakeMessages();
    QCOMPARE(messages.size(), 1);
    QCOMPARE(messages[0].title, QString("Auto Sequence Not Saved"));
    QVERIFY(editor.isVisible());
    // The step added in the editor must not reach the globals when the file could not be written.
    QCOMPARE(Sequence(), (QList<int>{1, 2}));
  }
};

QTEST_MAIN(EditAutoTest)
#include "tst_edit_auto.moc"
