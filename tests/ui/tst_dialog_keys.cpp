#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QtTest/QtTest>

#include "app/modFunc.h"
#include "buffer/Buffer.h"
#include "buffer/BufferSearch.h"
#include "files/LoadOptions.h"
#include "tests/support/EditorWindowTest.h"
#include "tests/support/ScratchAppFolder.h"
#include "ui/frmEditAuto.h"
#include "ui/frmFileLoad.h"
#include "ui/frmFind.h"
#include "ui/frmSelectDevice.h"
#include "ui/frmSettings.h"

using namespace modFunc;

namespace {

// The key where the keyboard is: what a person's key press reaches. An
// access key pushes its button down and lets it go a moment later, which is
// when it acts.
void PressWhereTheKeyboardIs(QWidget* window, const QKeySequence& keys) {
  QWidget* focus = QApplication::focusWidget();
  if (!focus) QFAIL(qPrintable("no widget has the keyboard for " + keys.toString()));
  QTest::keySequence(focus, keys);
  const QList<QAbstractButton*> buttons = window->findChildren<QAbstractButton*>();
  QTRY_VERIFY(std::none_of(buttons.begin(), buttons.end(), [](QAbstractButton* b) { return b->isDown(); }));
}

}  // namespace

// The dialogs answered as a person answers them: keys pressed into whatever
// has the keyboard when the dialog opens, never a button clicked from code,
// so that a dialog whose first focus lands on Cancel cannot pass.
class DialogKeysTest : public EditorWindowTest {
  Q_OBJECT

  std::unique_ptr<ScratchAppFolder> folder;

  // The dialog as the program opens it, owned by the main window; its
  // exec() result.
  int Run(const QString& dialog) {
    if (dialog == "load options") return frmFileLoad(w.get(), "chip.hex", frmFileLoad::Load).exec();
    if (dialog == "save options") return frmFileLoad(w.get(), "chip.hex", frmFileLoad::Save).exec();
    if (dialog == "fill") return frmBufferFill(w.get()).exec();
    if (dialog == "go to") return frmGoTo(w.get(), 0x10, 0x10000).exec();
    if (dialog == "settings") return frmSettings(w.get()).exec();
    if (dialog == "select device") return frmSelectDevice(*w).exec();
    if (dialog == "edit auto") return frmEditAuto(w.get()).exec();
    qWarning("no dialog named %s", qPrintable(dialog));
    return -1;
  }

  // The next modal window, once it has the keyboard, gets these keys; one
  // that they leave open is closed, which is its Cancel.
  void PressInTheNextModal(const QKeySequence& keys, QString& focused) {
    answerer->WhenModal([keys, &focused](QWidget* modal) {
      QWidget* focus = QTest::qWaitForWindowActive(modal) ? QApplication::focusWidget() : nullptr;
      focused = focus ? focus->metaObject()->className() : "nothing";
      if (focus) QTest::keySequence(focus, keys);
      if (modal->isVisible()) {
        focused += ", left open";
        modal->close();
      }
    });
  }

private slots:
  void init() {
    folder = std::make_unique<ScratchAppFolder>();
    ClearBuffer();
    BufferSearch::LastRequest() = {};
    SelectSize(65536);
    AutoCount = 1;
    AutoSteps[1] = 3;
    QVERIFY(OpenMainWindow());
    // As a person finds it: the main window in front, before any key.
    QVERIFY(QTest::qWaitForWindowActive(w.get()));
  }
  void cleanup() {
    CloseMainWindow();
    QUORVEN_ASSERT_NO_MODAL_LEFT(*answerer);
    folder.reset();
  }

  // Enter is OK and Esc is Cancel from where each dialog puts the keyboard.
  void enterIsOkAndEscIsCancel_data() {
    QTest::addColumn<QString>("dialog");
    QTest::addColumn<QKeySequence>("key");
    QTest::addColumn<int>("result");
    for (const char* dialog :
         {"load options", "save options", "fill", "go to", "settings", "select device", "edit auto"}) {
      QTest::addRow("%s, Enter", dialog) << QString(dialog) << QKeySequence(Qt::Key_Return) << int(QDialog::Accepted);
      QTest::addRow("%s, Esc", dialog) << QString(dialog) << QKeySequence(Qt::Key_Escape) << int(QDialog::Rejected);
    }
  }
  void enterIsOkAndEscIsCancel() {
    QFETCH(QString, dialog);
    QFETCH(QKeySequence, key);
    QFETCH(int, result);
    QString focused;
    PressInTheNextModal(key, focused);
    QVERIFY2(Run(dialog) == result, qPrintable("keyboard on " + focused));
  }

  // The options dialog leaves its answer where File > Load and File > Save
  // read it: Enter keeps the preselected type and the offsets.
  void enterKeepsTheOptionsShown_data() {
    QTest::addColumn<int>("purpose");
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<int>("format");
    QTest::newRow("load, Intel HEX") << int(frmFileLoad::Load) << "chip.hex" << int(FileFormat::IntelHex);
    QTest::newRow("save, Intel HEX") << int(frmFileLoad::Save) << "chip.hex" << int(FileFormat::IntelHex);
    QTest::newRow("save, S-records") << int(frmFileLoad::Save) << "chip.s19" << int(FileFormat::SRecord);
    QTest::newRow("save, binary") << int(frmFileLoad::Save) << "chip.bin" << int(FileFormat::Binary);
  }
  void enterKeepsTheOptionsShown() {
    QFETCH(int, purpose);
    QFETCH(QString, fileName);
    QFETCH(int, format);
    FileCancelled = true;
    SetFileType(FileFormat(format) == FileFormat::Binary ? FileFormat::IntelHex : FileFormat::Binary);
    QString focused;
    PressInTheNextModal(QKeySequence(Qt::Key_Return), focused);
    frmFileLoad(w.get(), fileName, frmFileLoad::Purpose(purpose)).exec();
    QVERIFY2(!FileCancelled, qPrintable("keyboard on " + focused));
    QCOMPARE(int(FileType), format);
    QCOMPARE(BufferOffset, qint64(0));
    QCOMPARE(FileOffset, qint64(0));
  }

  // The Find window stays open beside the editor: Enter is Find Next, Esc
  // closes it, and each access key reaches its control.
  void findByKeys_data() {
    QTest::addColumn<QStringList>("steps");  // key sequences; 'text' is typed
    QTest::addColumn<QString>("result");     // what the window says afterwards
    QTest::addColumn<bool>("open");
    QTest::newRow("Enter finds the next") << QStringList{"'41 42'", "Return"} << "Found at 0020H." << true;
    QTest::newRow("Alt+N finds the next") << QStringList{"'41 42'", "Alt+N"} << "Found at 0020H." << true;
    QTest::newRow("Alt+P finds the previous")
        << QStringList{"'61'", "Alt+N", "Alt+N", "Alt+P"} << "Found at 0010H." << true;
    QTest::newRow("Alt+T searches for a text") << QStringList{"'AB'", "Alt+T", "Return"} << "Found at 0010H." << true;
    QTest::newRow("Alt+C matches the case")
        << QStringList{"'AB'", "Alt+T", "Alt+C", "Return"} << "Found at 0020H." << true;
    QTest::newRow("Alt+F goes back to the box")
        << QStringList{"Alt+T", "Alt+F", "'AB'", "Return"} << "Found at 0010H." << true;
    QTest::newRow("Alt+H searches for bytes again")
        << QStringList{"Alt+T", "Alt+H", "Alt+F", "'41 42'", "Return"} << "Found at 0020H." << true;
    QTest::newRow("Esc closes") << QStringList{"'41 42'", "Esc"} << "" << false;
  }
  void findByKeys() {
    QFETCH(QStringList, steps);
    QFETCH(QString, result);
    QFETCH(bool, open);
    for (const auto& [address, text] : {std::pair{0x10, "ab"}, std::pair{0x20, "AB"}, std::pair{0x30, "ab"}})
      for (int i = 0; text[i]; ++i) Buffer[address + i] = uint8_t(text[i]);
    frmBuffer* editor = OpenEditor();
    QVERIFY(editor);
    editor->EditFind->trigger();
    auto* dialog = editor->findChild<frmFind*>();
    QVERIFY(dialog);
    QTRY_COMPARE(QApplication::activeWindow(), dialog);
    for (const QString& step : steps) {
      if (step.startsWith('\''))
        QTest::keyClicks(QApplication::focusWidget(), step.mid(1, step.size() - 2));
      else
        PressWhereTheKeyboardIs(dialog, QKeySequence(step));
      if (QTest::currentTestFailed()) return;
    }
    QCOMPARE(dialog->isVisible(), open);
    if (open) QCOMPARE(dialog->lblResult->text(), result);
  }
};

QTEST_MAIN(DialogKeysTest)
#include "tst_dialog_keys.moc"
