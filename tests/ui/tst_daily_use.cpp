#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QFileDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTextEdit>
#include <QTreeWidget>
#include <QtTest/QtTest>

#include "buffer/Buffer.h"
#include "buffer/BufferHistory.h"
#include "buffer/BufferSearch.h"
#include "buffer/Crc32.h"
#include "buffer/HexText.h"
#include "buffer/ReferenceImage.h"
#include "files/LoadOptions.h"
#include "tests/support/EditorWindowTest.h"
#include "tests/support/ScratchAppFolder.h"
#include "tests/ui/UiFixtures.h"
#include "ui/frmBufferFill.h"
#include "ui/frmCompare.h"
#include "ui/frmFileLoad.h"
#include "ui/frmFind.h"
#include "ui/frmGoTo.h"

using namespace modFunc;

namespace {

// The characters drawn on the match colour, each as line:column:text, sorted.
QStringList MatchMarks(const frmBuffer* editor) {
  QStringList marks;
  for (const QTextEdit::ExtraSelection& mark : editor->txtBuffer->extraSelections()) {
    if (mark.format.background().color() != frmBuffer::MatchColour()) continue;
    const QTextBlock block = editor->txtBuffer->document()->findBlock(mark.cursor.selectionStart());
    marks << QString("%1:%2:%3")
                 .arg(block.blockNumber() - 1)
                 .arg(mark.cursor.selectionStart() - block.position())
                 .arg(mark.cursor.selectedText());
  }
  marks.sort();
  return marks;
}

// Where line:column of the view is on the screen.
QRect CellOnScreen(const frmBuffer* editor, int line, int column) {
  QTextCursor cursor(editor->txtBuffer->document()->findBlockByNumber(line + 1));
  cursor.setPosition(cursor.position() + column);
  const QRect r = editor->txtBuffer->cursorRect(cursor);
  return {editor->txtBuffer->viewport()->mapToGlobal(r.topLeft()), r.size()};
}

}  // namespace

// The window program as it is used every day: no edit lost on closing, an
// editor that takes the keys when it opens, a find that shows what it found,
// files named on the command line, a window that fits the screen.
class DailyUseTest : public EditorWindowTest {
  Q_OBJECT

  std::unique_ptr<ScratchAppFolder> folder;
  QStringList seen;  // what the dialogs showed, in order

  QString Scratch(const QString& name) const { return folder->FilePath(name); }

  // The file dialog answered with path, or cancelled when it is empty.
  void AnswerFileDialog(const QString& path) {
    answerer->WhenModal([this, path](QWidget* modal) {
      auto* dialog = qobject_cast<QFileDialog*>(modal);
      auto* nameBox = dialog ? dialog->findChild<QLineEdit*>("fileNameEdit") : nullptr;
      if (!nameBox) {
        seen << QString("not a file dialog: %1").arg(modal->metaObject()->className());
        modal->close();
        return;
      }
      seen << "file dialog";
      if (path.isEmpty()) {
        dialog->reject();
        return;
      }
      nameBox->setText(path);
      static_cast<QDialog*>(dialog)->accept();
    });
  }

  // The load options answered with OK and this type and buffer address;
  // notes the file named and whether the offsets were in sight.
  void AnswerOptions(bool hex = false, const QString& bufferAddress = "0") {
    answerer->WhenModal([this, hex, bufferAddress](QWidget* modal) {
      auto* dialog = qobject_cast<frmFileLoad*>(modal);
      if (!dialog) {
        seen << QString("not the options dialog: %1").arg(modal->metaObject()->className());
        modal->close();
        return;
      }
      seen << QString("options for %1 (%2), offsets %3")
                  .arg(dialog->lblFileName->text(), dialog->lblFileName->toolTip(),
                       dialog->Frame2->isVisible() ? "shown" : "hidden");
      (hex ? dialog->Option1 : dialog->Option2)->click();
      dialog->txtBuffer->setText(bufferAddress);
      dialog->cmdOk->click();
    });
  }

  QString WriteFile(const QString& name, const QByteArray& bytes) {
    const QString path = Scratch(name);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size()) return {};
    return path;
  }

  // A key where the keyboard is, with the main window active.
  void Type(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QWidget* focus = QApplication::focusWidget();
    if (!focus) QFAIL("no widget has the keyboard");
    QTest::keyClick(focus, key, modifiers);
  }

  QAction* BufferMenuItem(const QString& caption) {
    for (QAction* menu : w->menuBar()->actions())
      if (menu->text() == "&Buffer")
        for (QAction* item : menu->menu()->actions())
          if (item->text().section('\t', 0, 0) == caption) return item;
    return nullptr;
  }

 private slots:
  void init() {
    folder = std::make_unique<ScratchAppFolder>();
    ClearBuffer();
    SetReferenceImage();
    BufferHistory::Forget();
    BufferSearch::LastRequest() = {};
    SelectSize(0x2000);
    seen.clear();
    QVERIFY(OpenMainWindow());
  }

  void cleanup() {
    CloseMainWindow();
    QUORVEN_ASSERT_NO_MODAL_LEFT(*answerer);
    folder.reset();
  }

  // Closing asks about bytes no load, Read or save has seen since they
  // changed; Save saves first, Cancel keeps the program open.
  void unsavedChangesOnClose_data() {
    QTest::addColumn<QString>("change");
    QTest::addColumn<QString>("answer");  // empty: no question is expected
    QTest::addColumn<bool>("byExit");     // File > Exit instead of the close box
    QTest::addColumn<bool>("closed");
    QTest::newRow("nothing changed") << "none" << "" << false << true;
    QTest::newRow("typed, Discard") << "typed" << "Discard" << false << true;
    QTest::newRow("typed, Cancel") << "typed" << "Cancel" << false << false;
    QTest::newRow("typed, Save") << "typed" << "Save" << false << true;
    QTest::newRow("typed, Save, file dialog cancelled") << "typed" << "Save, no file" << false << false;
    QTest::newRow("typed, by File > Exit, Cancel") << "typed" << "Cancel" << true << false;
    QTest::newRow("typed, by File > Exit, Discard") << "typed" << "Discard" << true << true;
    QTest::newRow("typed, then undone") << "typed and undone" << "" << false << true;
    QTest::newRow("filled") << "filled" << "Discard" << false << true;
    QTest::newRow("loaded") << "loaded" << "" << false << true;
    QTest::newRow("loaded, then typed") << "loaded and typed" << "Cancel" << false << false;
    QTest::newRow("loaded, then cleared") << "loaded and cleared" << "Discard" << true << true;
    QTest::newRow("typed, then saved") << "typed and saved" << "" << false << true;
    QTest::newRow("saved, then the typing undone") << "typed, saved, undone" << "Discard" << false << true;
  }
  void unsavedChangesOnClose() {
    QFETCH(QString, change);
    QFETCH(QString, answer);
    QFETCH(bool, byExit);
    QFETCH(bool, closed);
    const QString loaded = WriteFile("loaded.bin", QByteArray(16, '\x11'));
    const QString saved = Scratch("saved.bin");
    if (change.startsWith("loaded")) {
      BufferOffset = 0;
      FileOffset = 0;
      w->OpenBinFile(loaded);
    }
    frmBuffer* editor = OpenEditor();
    QVERIFY(editor);
    if (change.contains("typed")) {
      Click(editor, 0, 5);
      QTest::keyClick(editor->txtBuffer, '4');
    }
    if (change.contains("saved")) w->SaveBinFile(saved);
    if (change.contains("undone")) editor->EditUndo->trigger();
    if (change == "filled") Fill("00", "0010", "4");
    if (change.endsWith("cleared")) w->BufferClear_Click();

    if (answer.startsWith("Save")) {
      answerer->AnswerNextMessage(QMessageBox::Save);
      AnswerFileDialog(answer == "Save" ? saved : QString());
      if (answer == "Save") AnswerOptions();
    } else if (answer == "Discard") {
      answerer->AnswerNextMessage(QMessageBox::Discard);
    } else if (answer == "Cancel") {
      answerer->AnswerNextMessage(QMessageBox::Cancel);
    }
    const uint8_t first = Buffer[0];
    if (byExit)
      w->FileExit_Click();
    else
      w->close();

    const QList<ModalAnswerer::Message> messages = answerer->TakeMessages();
    if (answer.isEmpty()) {
      QCOMPARE(messages.size(), 0);
    } else {
      QCOMPARE(messages.size(), 1);
      QCOMPARE(messages[0].title, QString("Unsaved Changes"));
      QCOMPARE(messages[0].text, QString("The buffer has changes that were not saved. Save them before closing?"));
      QCOMPARE(messages[0].icon, QMessageBox::Question);
    }
    QCOMPARE(answerer->PendingHandlers(), 0);
    QCOMPARE(w->isVisible(), !closed);
    // Only a closing writes the settings.
    QCOMPARE(QFile::exists(Scratch("quorven.cfg")), closed);
    if (answer == "Save") {
      QFile file(saved);
      QVERIFY(file.open(QIODevice::ReadOnly));
      const QByteArray bytes = file.readAll();
      QCOMPARE(bytes.size(), 0x2000);
      QCOMPARE(uint8_t(bytes[0]), first);
    }
    if (answer == "Save, no file") QVERIFY(!QFile::exists(saved));
  }

  // The editor that a command opens, or redraws, has the keyboard: a digit
  // typed at once changes the byte under the caret.
  void editorTakesTheKeys_data() {
    QTest::addColumn<QString>("command");
    QTest::addColumn<int>("address");  // of the byte under the caret afterwards
    QTest::newRow("Edit") << "Edit" << 0;
    QTest::newRow("Clear") << "Clear" << 0;
    QTest::newRow("Load") << "Load" << 0;
    QTest::newRow("Fill, with the editor open") << "Fill" << 0;
    QTest::newRow("Go To") << "Go To" << 0x123;
  }
  void editorTakesTheKeys() {
    QFETCH(QString, command);
    QFETCH(int, address);
    if (command == "Fill" || command == "Go To") {
      OpenEditor();
      // The keyboard somewhere else first.
      w->menuBar()->setFocus();
    }
    if (command == "Edit") w->BufferEdit_Click();
    if (command == "Clear") w->BufferClear_Click();
    if (command == "Load") {
      AnswerOptions();
      w->LoadChosenFile(WriteFile("chip.bin", QByteArray(4, '\x22')));
    }
    if (command == "Fill") Fill("33", "0", "1");
    if (command == "Go To") {
      AnswerGoTo("123");
      BufferMenuItem("&Go To...")->trigger();
    }
    frmBuffer* editor = w->BufferEditor();
    QVERIFY(editor);
    QVERIFY(QTest::qWaitForWindowActive(w.get()));
    QCOMPARE(QApplication::focusWidget(), editor->txtBuffer);
    QCOMPARE(w->mdiArea()->activeSubWindow(), editor);
    const uint8_t before = Buffer[address];
    Type(Qt::Key_9);
    QCOMPARE(int(Buffer[address]), 0x90 | (before & 0x0F));
    Type(Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(Buffer[address], before);
  }

  // A match is highlighted, every byte of it in both columns, until the
  // caret moves; a Find dialog over it moves aside.
  void matchIsShown() {
    Put(0x1F3E, "Hello");
    frmBuffer* editor = OpenEditor();
    editor->EditFind->trigger();
    frmFind* dialog = editor->findChild<frmFind*>();
    QVERIFY(dialog && dialog->isVisible());
    dialog->optText->click();
    QVERIFY(dialog->chkMatchCase->isEnabled());
    QTest::keyClicks(dialog->txtFind, "hELLO");
    // Over the view where the match will show.
    dialog->move(CellOnScreen(editor, 4, 10).topLeft() - QPoint(20, 20));
    QVERIFY(QTest::qWaitFor([&] { return dialog->frameGeometry().contains(CellOnScreen(editor, 4, 10)); }));
    QTest::mouseClick(dialog->cmdFindNext, Qt::LeftButton);
    QCOMPARE(dialog->lblResult->text(), QString("Found at 1F3EH."));
    // The last screen of the device: rows 3 and 4 of the view, bytes 0E and
    // 0F, then 00 to 02.
    QCOMPARE(editor->vsc->value(), 0x1F0);
    QCOMPARE(MatchMarks(editor), (QStringList{"3:47:48", "3:50:65", "3:67:H", "3:68:e", "4:11:6F", "4:53:l", "4:54:l",
                                              "4:55:o", "4:5:6C", "4:8:6C"}));
    QCOMPARE(editor->Match(), (QPair<int32_t, int32_t>(0x1F3E, 5)));
    for (const auto& [line, column] : {std::pair{3, 47}, {4, 11}, {3, 67}, {4, 55}})
      QVERIFY2(!dialog->frameGeometry().intersects(CellOnScreen(editor, line, column)),
               qPrintable(QString("the dialog covers %1:%2").arg(line).arg(column)));
    CompareSelection(editor, 3, 47);

    // Match case: only the same letters.
    dialog->chkMatchCase->click();
    QTest::mouseClick(dialog->cmdFindNext, Qt::LeftButton);
    QCOMPARE(dialog->lblResult->text(), QString("Not found."));
    dialog->txtFind->setText("Hello");
    QTest::mouseClick(dialog->cmdFindNext, Qt::LeftButton);
    // A new entry is looked for at the caret itself.
    QCOMPARE(dialog->lblResult->text(), QString("Found at 1F3EH."));

    // Moving the caret ends the highlight.
    editor->activateWindow();
    editor->txtBuffer->setFocus();
    QTest::keyClick(editor->txtBuffer, Qt::Key_Right);
    QCOMPARE(MatchMarks(editor), QStringList());
  }

  // What is looked for stays for the run: across Clear, a load and a new
  // editor; F3 and Shift+F3 go forwards and backwards, in the editor and in
  // the dialog.
  void searchIsRemembered() {
    frmBuffer* editor = OpenEditor();
    editor->EditFind->trigger();
    frmFind* dialog = editor->findChild<frmFind*>();
    QVERIFY(dialog);
    dialog->optText->click();
    dialog->chkMatchCase->click();
    QTest::keyClicks(dialog->txtFind, "Ab");
    w->BufferClear_Click();
    Put(0x10, "Ab");
    Put(0x40, "ab");
    Put(0x70, "Ab");
    editor = w->BufferEditor();
    QVERIFY(editor && QTest::qWaitForWindowActive(w.get()));
    QCOMPARE(QApplication::focusWidget(), editor->txtBuffer);
    Type(Qt::Key_F3);
    // Found without asking: no dialog comes up.
    QVERIFY(!editor->findChild<frmFind*>()->isVisible());
    QCOMPARE(editor->AddressAtCaret(), 0x10);
    Type(Qt::Key_F3);
    QCOMPARE(editor->AddressAtCaret(), 0x70);
    Type(Qt::Key_F3, Qt::ShiftModifier);
    QCOMPARE(editor->AddressAtCaret(), 0x10);
    // Backwards past the start is a wrap, told in the dialog.
    Type(Qt::Key_F3, Qt::ShiftModifier);
    QCOMPARE(editor->AddressAtCaret(), 0x70);
    dialog = editor->findChild<frmFind*>();
    QVERIFY(dialog->isVisible());
    QCOMPARE(dialog->lblResult->text(), QString("Wrapped to the end; found at 0070H."));
    QCOMPARE(dialog->txtFind->text(), QString("Ab"));
    QVERIFY(dialog->optText->isChecked() && dialog->chkMatchCase->isChecked());
    // The same keys in the dialog.
    QVERIFY(QTest::qWaitForWindowActive(dialog));
    QTest::keyClick(dialog->txtFind, Qt::Key_F3);
    QCOMPARE(editor->AddressAtCaret(), 0x10);
    QCOMPARE(dialog->lblResult->text(), QString("Wrapped to the start; found at 0010H."));
    QTest::keyClick(dialog->txtFind, Qt::Key_F3, Qt::ShiftModifier);
    QCOMPARE(editor->AddressAtCaret(), 0x70);
    dialog->cmdFindPrevious->click();
    QCOMPARE(editor->AddressAtCaret(), 0x10);

    // A load and a new editor keep it too.
    AnswerOptions();
    w->LoadChosenFile(WriteFile("ab.bin", QByteArray("..Ab")));
    editor = w->BufferEditor();
    QVERIFY(editor);
    QVERIFY(!editor->findChild<frmFind*>());
    editor->EditFindNext->trigger();
    QCOMPARE(editor->AddressAtCaret(), 2);
  }

  // Every control of the Find dialog has an access key of its own.
  void findHasAccessKeys() {
    frmBuffer* editor = OpenEditor();
    editor->EditFind->trigger();
    frmFind* dialog = editor->findChild<frmFind*>();
    QVERIFY(dialog);
    QCOMPARE(dialog->Label1->buddy(), dialog->txtFind);
    QStringList keys;
    for (const QString& text : {dialog->Label1->text(), dialog->optHex->text(), dialog->optText->text(),
                                dialog->chkMatchCase->text(), dialog->cmdFindNext->text(),
                                dialog->cmdFindPrevious->text()}) {
      const int at = text.indexOf('&');
      QVERIFY2(at >= 0 && at + 1 < text.size(), qPrintable(text));
      keys << text.mid(at + 1, 1).toLower();
    }
    QCOMPARE(QSet<QString>(keys.begin(), keys.end()).size(), keys.size());
    // Match case is for texts only.
    QVERIFY(!dialog->chkMatchCase->isEnabled());
    dialog->optText->click();
    QVERIFY(dialog->chkMatchCase->isEnabled());
  }

  // The Buffer menu's editor commands: enabled as in the editor's own menu,
  // and working on the editor, opened for them when it is not.
  void bufferMenuCommands() {
    QAction* undo = BufferMenuItem("&Undo");
    QAction* redo = BufferMenuItem("&Redo");
    QAction* find = BufferMenuItem("&Find...");
    QAction* findNext = BufferMenuItem("Find &Next");
    QVERIFY(undo && redo && find && findNext && BufferMenuItem("&Go To..."));
    QMenu* menu = undo->associatedObjects().isEmpty() ? nullptr : qobject_cast<QMenu*>(undo->associatedObjects()[0]);
    QVERIFY(menu);
    // The separator comes right after Compare with File.
    const QList<QAction*> items = menu->actions();
    QCOMPARE(items.indexOf(undo), items.indexOf(BufferMenuItem("Co&mpare with File...")) + 2);
    QVERIFY(items[items.indexOf(undo) - 1]->isSeparator());
    emit menu->aboutToShow();
    QVERIFY(!undo->isEnabled() && !redo->isEnabled());

    frmBuffer* editor = OpenEditor();
    QTest::keyClick(editor->txtBuffer, 'A');
    emit menu->aboutToShow();
    QVERIFY(undo->isEnabled() && !redo->isEnabled());
    undo->trigger();
    QCOMPARE(int(Buffer[0]), 0xFF);
    emit menu->aboutToShow();
    QVERIFY(!undo->isEnabled() && redo->isEnabled());
    redo->trigger();
    QCOMPARE(int(Buffer[0]), 0xAF);

    // Without an editor, Find opens one and its dialog.
    w->CloseBufferEditor();
    Put(0x300, "\x5A");
    find->trigger();
    editor = w->BufferEditor();
    QVERIFY(editor);
    frmFind* dialog = editor->findChild<frmFind*>();
    QVERIFY(dialog && dialog->isVisible());
    QTest::keyClicks(dialog->txtFind, "5a");
    dialog->close();
    findNext->trigger();
    QCOMPARE(editor->AddressAtCaret(), 0x300);
  }

  // Taking a load or a Read back brings back what the file panel said
  // before it, a save included; making it again brings its own.
  void undoBringsBackTheFilePanel() {
    const QString a = WriteFile("a.bin", QByteArray(4, '\x01'));
    const QString c = WriteFile("c.bin", QByteArray(4, '\x03'));
    const QString b = Scratch("b.bin");
    BufferOffset = 0;
    FileOffset = 0;
    w->OpenBinFile(a);
    w->SaveBinFile(b);
    QCOMPARE(w->PanelText(4), "File: " + b);
    w->OpenBinFile(c);
    frmBuffer* editor = w->BufferEditor();
    QVERIFY(editor);
    QCOMPARE(w->PanelText(4), "File: " + c);
    editor->EditUndo->trigger();
    QCOMPARE(int(Buffer[0]), 0x01);
    QCOMPARE(w->PanelText(4), "File: " + b);
    editor->EditRedo->trigger();
    QCOMPARE(w->PanelText(4), "File: " + c);
    editor->EditUndo->trigger();
    editor->EditUndo->trigger();
    QCOMPARE(int(Buffer[0]), 0xFF);
    QCOMPARE(w->PanelText(4), QString("File:"));
    // Made again, a step brings back what the panel said when it was taken
    // back: the buffer then matched the saved file.
    editor->EditRedo->trigger();
    QCOMPARE(w->PanelText(4), "File: " + b);
    // A typed byte is no load: taking it back leaves the panel alone.
    Click(editor, 0, 5);
    QTest::keyClick(editor->txtBuffer, '7');
    editor->EditUndo->trigger();
    QCOMPARE(w->PanelText(4), "File: " + b);
  }

  // The options dialog names its file, shortened in the middle when long;
  // Save shows no offsets, which it does not use.
  void loadOptionsNameTheFile() {
    const QString longName = QString("firmware-for-the-controller-board-revision-c-") + QString(30, 'x') + ".bin";
    const QString path = WriteFile(longName, QByteArray(2, '\x44'));
    AnswerOptions();
    w->LoadChosenFile(path);
    QCOMPARE(seen.size(), 1);
    const QString shown = seen[0].section(" (", 0, 0).mid(QString("options for ").size());
    QVERIFY2(shown.contains(QChar(0x2026)) && shown.startsWith("firmware-") && shown.endsWith("xx.bin"),
             qPrintable(shown));
    QVERIFY2(seen[0].endsWith("(" + path + "), offsets shown"), qPrintable(seen[0]));

    AnswerFileDialog(Scratch("short.bin"));
    AnswerOptions();
    w->FileSave_Click();
    QCOMPARE(seen.mid(1), (QStringList{"file dialog", "options for short.bin (" + Scratch("short.bin") +
                                                          "), offsets hidden"}));
    QVERIFY(QFile::exists(Scratch("short.bin")));
  }

  // Compare with File: the file's CRC-32 is of the range the file alone
  // fills over an erased image; the summary counts what the file names and
  // how much of it differs; a row leads to its address in the editor.
  void compareCountsAndLinks_data() {
    QTest::addColumn<bool>("byEnter");
    QTest::newRow("double-click") << false;
    QTest::newRow("Enter") << true;
  }
  void compareCountsAndLinks() {
    QFETCH(bool, byEnter);
    QByteArray bytes(16, '\x00');
    for (int i = 0; i < 16; ++i) bytes[i] = char(i);
    const QString path = WriteFile("part.bin", bytes);
    for (int a = 0; a < BufferSize; ++a) Buffer[a] = uint8_t(a * 7);
    Put(0x100, bytes);
    Buffer[0x105] = 0xEE;
    Buffer[0x10C] = 0xEE;
    const auto before = Buffer;
    std::vector<uint8_t> erased(0x2000, 0xFF);
    std::copy(bytes.begin(), bytes.end(), erased.begin() + 0x100);

    QStringList shown;
    AnswerFileDialog(path);
    AnswerOptions(false, "100");
    answerer->WhenModal([&](QWidget* modal) {
      auto* report = qobject_cast<frmCompare*>(modal);
      if (!report) {
        modal->close();
        return;
      }
      shown << report->lblNamed->text() << report->lblResult->text() << report->lblFileCrc->text();
      QTreeWidgetItem* row = report->lstDifferences->topLevelItem(1);
      if (!row) {
        report->reject();
        return;
      }
      QWidget* list = report->lstDifferences->viewport();
      if (byEnter) {
        report->lstDifferences->setCurrentItem(row);
        report->lstDifferences->setFocus();
        QTest::keyClick(report->lstDifferences, Qt::Key_Return);
      } else {
        const QPoint at = report->lstDifferences->visualItemRect(row).center();
        QTest::mouseClick(list, Qt::LeftButton, {}, at);
        QTest::mouseDClick(list, Qt::LeftButton, {}, at);
      }
      if (report->isVisible()) report->reject();
    });
    w->BufferCompare_Click();
    QCOMPARE(shown, (QStringList{"The file names 16 bytes of the 8192 from 0000H to 1FFFH; 2 of them differ.",
                                 "2 bytes differ from 0000H to 1FFFH:",
                                 "File CRC-32: " + Crc32Text(Crc32(erased.data(), erased.size()))}));
    QVERIFY(Buffer == before);
    frmBuffer* editor = w->BufferEditor();
    QVERIFY2(editor, "the row leads to the editor");
    QCOMPARE(editor->AddressAtCaret(), 0x10C);
  }

  // quorven FILE: the file opens as File > Load would, options first, once
  // the window waits for the user; a relative name is the working folder's.
  void fileFromTheCommandLine() {
    WriteFile("start.bin", QByteArray(3, '\x66'));
    AnswerOptions();
    w->OpenStartFile("start.bin");
    QCOMPARE(seen.size(), 0);
    QVERIFY(QTest::qWaitFor([&] { return !seen.isEmpty() && w->BufferEditor(); }));
    QVERIFY2(seen[0].startsWith("options for start.bin"), qPrintable(seen[0]));
    QCOMPARE(int(Buffer[2]), 0x66);
    QCOMPARE(w->PanelText(4), "File: " + QFileInfo(Scratch("start.bin")).absoluteFilePath());
  }

  // The window fits the screen's free area, status bar and all, and the file
  // panel shortens a long path in the middle so that its name stays in view.
  void windowFitsTheScreen() {
    const QRect room = w->screen()->availableGeometry();
    QVERIFY2(w->width() <= room.width() && w->height() <= room.height(),
             qPrintable(QString("%1x%2 on %3x%4")
                            .arg(w->width())
                            .arg(w->height())
                            .arg(room.width())
                            .arg(room.height())));
    QVERIFY(w->minimumSizeHint().width() <= room.width());
    QVERIFY(room.contains(w->statusBar()->mapToGlobal(QPoint(0, w->statusBar()->height() - 1))));
  }
  void filePanelShortensLongPaths() {
    const QString path = "/home/user/projects/" + QString(40, 'd') + "/" + QString(40, 'e') + "/board.hex";
    w->SetPanel(4, "File: " + path);
    QCOMPARE(w->PanelText(4), "File: " + path);
    auto* panel = w->statusBar()->findChildren<QLabel*>().value(3);
    QVERIFY(panel);
    QVERIFY2(panel->text().startsWith("File: /") && panel->text().contains(QChar(0x2026)) &&
                 panel->text().endsWith("/board.hex"),
             qPrintable(panel->text()));
    QVERIFY(panel->fontMetrics().horizontalAdvance(panel->text()) <= panel->contentsRect().width());
    w->SetPanel(4, "File: /a.hex");
    QCOMPARE(panel->text(), QString("File: /a.hex"));
  }
};

QTEST_MAIN(DailyUseTest)
#include "tst_daily_use.moc"
