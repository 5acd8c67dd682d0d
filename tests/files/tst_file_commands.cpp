/*
 * Drives loading, saving, comparing, recent files and drag and drop on a real mdiMain. A test
 * first queues answers for the modal windows it expects, then calls the menu handler, which
 * returns once those windows have been answered; the answers are used in the order they were
 * queued. What the dialogs showed is gathered in seen, message boxes are fetched with
 * TakeMessages, and the effect is read from Buffer, the status panel and the files on disk.
 * Buffer, Devices, the offsets and the file type are globals, so init resets those the tests start
 * from and puts the program's folder in a scratch place.
 */
#include <QApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMenuBar>
#include <QMimeData>
#include <QStatusBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <QtTest/QtTest>

#include <csignal>
#include <sys/resource.h>

#include "app/modFunc.h"
#include "buffer/Buffer.h"
#include "buffer/BufferHistory.h"
#include "buffer/Crc32.h"
#include "buffer/HexText.h"
#include "buffer/ReferenceImage.h"
#include "files/FileLoad.h"
#include "files/FileWriters.h"
#include "files/LoadOptions.h"
#include "link/Busy.h"
#include "tests/files/FileFixtures.h"
#include "tests/support/ModalAnswerer.h"
#include "tests/support/ScratchAppFolder.h"
#include "ui/frmBuffer.h"
#include "ui/frmCompare.h"
#include "ui/frmFileLoad.h"
#include "ui/mdiMain.h"

using namespace modFunc;

namespace {

// 2048 is 800H, which is why the expected messages and reports below speak of 07FFH as the
// device's last address.
constexpr int DeviceSize = 2048;
// Kept as the filters joined by ", ", the form in which the dialog answers write them to seen.
const QString SaveDialogFilters =
    "Intel HEX (*.hex), Motorola S-record (*.s19 *.s28 *.s37 *.srec *.mot), Binary (*.bin), All files (*)";
const QString OpenDialogFilters =
    "All supported files (*.hex *.s19 *.s28 *.s37 *.srec *.mot *.bin), " + SaveDialogFilters;

// A file that cannot be opened yields a marker instead of an empty array, so a missing file and an
// empty one compare differently.
QByteArray ReadFile(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// Files larger than this cannot be written while it lasts, even by root.
class FileSizeLimit {
public:
  // Both the limit and the signal handler belong to the whole process, so an instance should live
  // just around the save under test.
  explicit FileSizeLimit(rlim_t bytes) {
    getrlimit(RLIMIT_FSIZE, &saved);
    previousHandler = std::signal(SIGXFSZ, SIG_IGN);  // the write fails instead of ending the process
    rlimit limited = saved;
    // Lowering the soft limit alone leaves the hard one in place, so the destructor may raise it
    // again without special rights.
    limited.rlim_cur = bytes;
    setrlimit(RLIMIT_FSIZE, &limited);
  }
  // The limit goes back first, while the signal is still ignored; the other way round, a large
  // write in between could end the process.
  ~FileSizeLimit() {
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previousHandler);
  }

private:
  rlimit saved{};
  void (*previousHandler)(int) = nullptr;
};

}  // namespace

// File > Load and File > Save on the real main window, with the file dialog
// and the load options dialog answered as a user would.
class FileCommandsTest : public QObject {
  Q_OBJECT

  std::unique_ptr<ModalAnswerer> answerer;
  std::unique_ptr<QTemporaryDir> scratch;
  // The program's folder, where the recent-files list lives.
  std::unique_ptr<ScratchAppFolder> appFolder;
  std::unique_ptr<mdiMain> window;
  QStringList seen;  // what the dialogs showed, in order
  QStringList dialogFolders;  // the folder each file dialog opened in

  // The file dialog's answer: this path, or Cancel when it is empty; with
  // a filter, that filter is chosen first.
  void AnswerFileDialog(const QString& path, const QString& filter = {}) {
    // Path and filter are captured by value because the dialog appears after this function has
    // returned.
    answerer->WhenModal([this, path, filter](QWidget* modal) {
      auto* dialog = qobject_cast<QFileDialog*>(modal);
      // An unexpected window is noted and closed, so its modal loop ends and the test fails on the
      // contents of seen instead of hanging.
      if (!dialog) {
        seen << QString("not a file dialog: %1").arg(modal->metaObject()->className());
        modal->close();
        return;
      }
      seen << "file dialog: " + dialog->nameFilters().join(", ");
      dialogFolders << dialog->directory().absolutePath();
      if (path.isEmpty()) {
        dialog->reject();
        return;
      }
      // Typed into the name box, as a user would; selectFile() leaves the
      // box alone while it has the focus.
      auto* nameBox = dialog->findChild<QLineEdit*>("fileNameEdit");
      if (!nameBox) {
        seen << "file dialog without a name box";
        dialog->reject();
        return;
      }
      // The filter is set before the dialog is accepted, since the extension added to a bare name
      // depends on it.
      if (!filter.isEmpty()) dialog->selectNameFilter(filter);
      nameBox->setText(path);
      // QFileDialog makes accept() protected while QDialog has it public. The call is virtual, so
      // the cast still reaches the file dialog's own version.
      static_cast<QDialog*>(dialog)->accept();  // as the dialog's own button does
    });
  }

  // The file dialog answered as a person does: the name typed where the
  // keyboard is, in the folder of path, then Enter.
  void TypeIntoFileDialog(const QString& path) {
    answerer->WhenModal([this, path](QWidget* modal) {
      auto* dialog = qobject_cast<QFileDialog*>(modal);
      // Key events below go to the focus widget, which exists for this dialog once its window is
      // active; hence the wait.
      if (!dialog || !QTest::qWaitForWindowActive(dialog)) {
        seen << QString("no file dialog with the keyboard: %1").arg(modal->metaObject()->className());
        modal->close();
        return;
      }
      seen << "file dialog: " + dialog->nameFilters().join(", ");
      // Just the bare file name is typed, so the dialog has to be in the right folder beforehand.
      dialog->setDirectory(QFileInfo(path).absolutePath());
      QTest::keyClicks(QApplication::focusWidget(), QFileInfo(path).fileName());
      QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
      // An Enter that did not accept the dialog would leave the modal loop running; it is recorded
      // and the dialog is rejected so that the test can go on and fail.
      if (dialog->isVisible()) {
        seen << "file dialog left open";
        dialog->reject();
      }
    });
  }

  // The options dialog answered with Enter where the keyboard is.
  void PressEnterInTheOptions() {
    answerer->WhenModal([this](QWidget* modal) {
      auto* dialog = qobject_cast<frmFileLoad*>(modal);
      if (!dialog || !QTest::qWaitForWindowActive(dialog)) {
        seen << QString("no options dialog with the keyboard: %1").arg(modal->metaObject()->className());
        modal->close();
        return;
      }
      // Read before the key press, so that it shows what the dialog chose from the file name.
      seen << "options: " + Preselected(dialog);
      QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
      if (dialog->isVisible()) {
        seen << "options left open";
        dialog->reject();
      }
    });
  }

  // The options dialog's answer: "hex", "binary", "srecord" or "cancel".
  void AnswerOptions(const QString& answer, const QString& bufferAddress = "0", const QString& fileAddress = "0") {
    // Queues one answer for the options dialog. The addresses are hexadecimal text as typed, and
    // an answer other than "hex", "srecord" or "cancel" picks Binary.
    answerer->WhenModal([this, answer, bufferAddress, fileAddress](QWidget* modal) {
      auto* dialog = qobject_cast<frmFileLoad*>(modal);
      if (!dialog) {
        seen << QString("not the options dialog: %1").arg(modal->metaObject()->className());
        modal->close();
        return;
      }
      // Noted before an option is clicked; afterwards the preselection would be overwritten by the
      // answer.
      seen << "options: " + Preselected(dialog);
      if (answer == "cancel") {
        dialog->cmdCancel->click();
        return;
      }
      (answer == "hex" ? dialog->Option1 : answer == "srecord" ? dialog->Option3 : dialog->Option2)->click();
      dialog->txtBuffer->setText(bufferAddress);
      dialog->txtFile->setText(fileAddress);
      dialog->cmdOk->click();
    });
  }

  // The one option checked, by the name AnswerOptions takes.
  static QString Preselected(const frmFileLoad* dialog) {
    // With no option checked the result is empty, and with two it reads like "hex+binary", so both
    // cases fail a comparison with a single name.
    QStringList checked;
    if (dialog->Option1->isChecked()) checked << "hex";
    if (dialog->Option2->isChecked()) checked << "binary";
    if (dialog->Option3->isChecked()) checked << "srecord";
    return checked.join("+");
  }

  // A file type by the name AnswerOptions takes.
  static QString TypeName(FileFormat format) {
    return format == FileFormat::IntelHex ? "hex" : format == FileFormat::SRecord ? "srecord" : "binary";
  }

  // Buffer > Compare with File's report: what it showed, then "go" clicks
  // Go To First Difference and anything else Close.
  struct Report {
    // The texts are copied as the dialog shows them, and a row joins its three columns with
    // blanks, as in "9AB5 00 FF": address, buffer byte, file byte.
    QString title, file, result, bufferCrc, fileCrc;
    QStringList rows;
    bool canGo = false;
  };
  // The report is captured by reference and filled when the dialog opens, so the caller's Report
  // must live until BufferCompare_Click has returned.
  void AnswerReport(Report& report, const QString& answer) {
    answerer->WhenModal([this, &report, answer](QWidget* modal) {
      auto* dialog = qobject_cast<frmCompare*>(modal);
      if (!dialog) {
        seen << QString("not the report: %1").arg(modal->metaObject()->className());
        modal->close();
        return;
      }
      seen << "report";
      report.title = dialog->windowTitle();
      report.file = dialog->lblFile->text();
      report.result = dialog->lblResult->text();
      report.bufferCrc = dialog->lblBufferCrc->text();
      report.fileCrc = dialog->lblFileCrc->text();
      for (int i = 0; i < dialog->lstDifferences->topLevelItemCount(); ++i) {
        const QTreeWidgetItem* row = dialog->lstDifferences->topLevelItem(i);
        report.rows << row->text(0) + " " + row->text(1) + " " + row->text(2);
      }
      // Everything is read before the click below, which ends the dialog.
      report.canGo = dialog->cmdGoTo->isEnabled();
      (answer == "go" ? dialog->cmdGoTo : dialog->cmdClose)->click();
    });
  }

  // Gives a path in the test's temporary folder; the file itself is not created.
  QString Scratch(const QString& name) const { return scratch->filePath(name); }

  // File > Load of path through both dialogs, as Intel HEX at buffer address 0.
  void LoadThroughTheDialogs(const QString& path) {
    // Both answers are queued before the click, because FileLoad_Click does not return until its
    // dialogs are done.
    AnswerFileDialog(path);
    AnswerOptions("hex");
    window->FileLoad_Click();
  }

  // Relies on File being the first menu in the menu bar.
  QMenu* FileMenu() const { return window->menuBar()->actions().constFirst()->menu(); }
  // Lists the menu as text, with "-" for a separator. For a recent entry the first three
  // characters, such as "&1 ", are joined to the tool tip, which holds the full path.
  QStringList FileMenuItems() const {
    QStringList items;
    // A recent entry by its number and its whole path: a long one is shortened on screen.
    const QRegularExpression recentEntry("^&\\d ");
    for (QAction* item : FileMenu()->actions())
      items << (item->isSeparator()                          ? "-"
                : recentEntry.match(item->text()).hasMatch() ? item->text().left(3) + item->toolTip()
                                                             : item->text());
    return items;
  }
  // Builds the expected menu. For entries a and b it is Load, Open Job, Save, "-", "&1 a", "&2 b",
  // "-", Exit; without entries the first separator is left out too, so two never stand together.
  static QStringList MenuWithRecent(const QStringList& entries) {
    QStringList items{"&Load", "Open &Job...", "&Save"};
    if (!entries.isEmpty()) items << "-";
    for (int i = 0; i < entries.size(); ++i) items << QString("&%1 %2").arg(i + 1).arg(entries[i]);
    return items << "-" << "E&xit";
  }
  // Triggers the entry with this number, counted from 1. The loop is left at the trigger because a
  // load can change the very entries being walked, and falling out of the loop means that no such
  // entry exists.
  void ChooseRecent(int number) {
    const QString prefix = QString("&%1 ").arg(number);
    for (QAction* item : FileMenu()->actions())
      if (item->text().startsWith(prefix)) return item->trigger();
    QFAIL(qPrintable("no recent entry " + prefix));
  }

  // A drop on the main window of this data; true when the window took it.
  bool Drop(const QMimeData& data) {
    // Both events are delivered synchronously, so data has to stay valid just for this call, even
    // though the load that follows a taken drop runs later.
    const QPoint at(window->width() / 2, window->height() / 2);
    QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(window.get(), &enter);
    QDropEvent drop(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(window.get(), &drop);
    // A window that accepts the drag and then ignores the drop, or the reverse, gives false like a
    // plain refusal; the warning tells the two apart in the log.
    if (enter.isAccepted() != drop.isAccepted()) qWarning("the drag was taken but not the drop, or the other way");
    return enter.isAccepted() && drop.isAccepted();
  }

  // standard.hex (or .s19) loaded at buffer address 8000 ends at 802FH.
  static void ExpectBeyondTheDevice(const ModalAnswerer::Message& box, const QString& path) {
    // The fixture's last byte is at file address 2FH, and 8000H + 2FH = 802FH. A failed QCOMPARE
    // returns from this helper, not from the test that called it, though the test still counts as
    // failed.
    QCOMPARE(box.title, QString("File Load"));
    QCOMPARE(box.icon, QMessageBox::Information);
    QCOMPARE(box.text, path + " holds data up to 802FH; the T2048 ends at 07FFH: Program writes 0000H to 07FFH only.");
  }

private slots:
  void init() {
    answerer = std::make_unique<ModalAnswerer>();
    scratch = std::make_unique<QTemporaryDir>();
    // Must exist before the window, whose recent-files list comes from the program's folder;
    // otherwise a test could see or change a real list.
    appFolder = std::make_unique<ScratchAppFolder>();
    window = std::make_unique<mdiMain>();
    seen.clear();
    dialogFolders.clear();
    ClearBuffer();
    Devices = {};
    // Devices are counted from 1, so index 1 goes with the count and the selection set below.
    Devices[1].Name = "T2048";
    Devices[1].Size = DeviceSize;
    DeviceCount = SelectedDevice = 1;
    // The options dialog writes these globals when OK is pressed, so an earlier test's 8000H would
    // otherwise carry over.
    FileOffset = BufferOffset = 0;
  }
  void cleanup() {
    // The window goes before the folder it keeps its list in, and AppPath is cleared after that so
    // it does not point to a deleted folder.
    window.reset();
    appFolder.reset();
    AppPath.clear();
    QUORVEN_ASSERT_NO_MODAL_LEFT(*answerer);
  }

  // The rows show two different rules. Intel HEX goes by the last three letters, all lower or all
  // upper case, dot or not, so "chiphex" counts and ".Hex" does not. The S-record extensions need
  // their dot but accept mixed case, and must belong to the file name, not to its folder.
  void preselection_data() {
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<QString>("type");
    QTest::newRow(".HEX") << "/data/CHIP.HEX" << "hex";
    QTest::newRow(".hex") << "/data/chip.hex" << "hex";
    QTest::newRow(".Hex") << "/data/chip.Hex" << "binary";
    QTest::newRow("ends in hex without a dot") << "/data/chiphex" << "hex";
    QTest::newRow(".s19") << "/data/chip.s19" << "srecord";
    QTest::newRow(".S28") << "/data/CHIP.S28" << "srecord";
    QTest::newRow(".s37") << "/data/chip.s37" << "srecord";
    QTest::newRow(".srec") << "/data/chip.srec" << "srecord";
    QTest::newRow(".SRec") << "/data/chip.SRec" << "srecord";
    QTest::newRow(".mot") << "/data/chip.mot" << "srecord";
    QTest::newRow(".s19 folder, no extension") << "/data/a.s19/chip" << "binary";
    QTest::newRow("s19 without a dot") << "/data/chips19" << "binary";
    QTest::newRow(".bin") << "/data/chip.bin" << "binary";
    QTest::newRow("no extension") << "/data/chip" << "binary";
    // Covers a name too short to have a three-letter ending.
    QTest::newRow("shorter than three") << "ab" << "binary";
  }
  void preselection() {
    QFETCH(QString, fileName);
    QFETCH(QString, type);
    // The dialog is not shown here; the constructor alone sets the preselection and the default
    // texts.
    frmFileLoad dialog(window.get(), fileName);
    QCOMPARE(Preselected(&dialog), type);
    QCOMPARE(dialog.Option1->text(), QString("Intel Hex"));
    QCOMPARE(dialog.Option2->text(), QString("Binary"));
    QCOMPARE(dialog.Option3->text(), QString("Motorola S-record"));
    QCOMPARE(dialog.txtBuffer->text(), QString("0"));
    QCOMPARE(dialog.txtFile->text(), QString("0"));
    QCOMPARE(dialog.windowTitle(), QString());
  }

  void okReadsTheOffsetsAsHex_data() {
    QTest::addColumn<QString>("bufferText");
    QTest::addColumn<QString>("fileText");
    QTest::addColumn<qint64>("bufferOffset");
    QTest::addColumn<qint64>("fileOffset");
    QTest::newRow("8000 and 0100") << "8000" << "0100" << qint64(0x8000) << qint64(0x100);
    QTest::newRow("lower case") << "ffff" << "a" << qint64(0xFFFF) << qint64(0xA);
    QTest::newRow("empty boxes mean 0") << "" << "" << qint64(0) << qint64(0);
    // 100000000H is 2 to the power 32, one more than 32 bits can hold, so the offsets have to be
    // kept in 64 bits.
    QTest::newRow("nine digits do not wrap") << "100000000" << "0" << qint64(0x100000000) << qint64(0);
  }
  void okReadsTheOffsetsAsHex() {
    QFETCH(QString, bufferText);
    QFETCH(QString, fileText);
    QFETCH(qint64, bufferOffset);
    QFETCH(qint64, fileOffset);
    // Starts at the opposite of the expected value, so the false checked below must have come from
    // OK.
    FileCancelled = true;
    frmFileLoad dialog(window.get(), "chip.hex");
    dialog.show();
    dialog.txtBuffer->setText(bufferText);
    dialog.txtFile->setText(fileText);
    QTest::keyClick(dialog.txtFile, Qt::Key_Return);  // Enter answers OK
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    QCOMPARE(FileCancelled, false);
    QCOMPARE(FileIsHex, true);
    QCOMPARE(BufferOffset, bufferOffset);
    QCOMPARE(FileOffset, fileOffset);
  }

  void okSetsTheFileType_data() {
    QTest::addColumn<QString>("type");
    QTest::addColumn<int>("format");
    QTest::addColumn<bool>("isHex");
    QTest::newRow("Intel Hex") << "hex" << int(FileFormat::IntelHex) << true;
    QTest::newRow("Binary") << "binary" << int(FileFormat::Binary) << false;
    QTest::newRow("Motorola S-record") << "srecord" << int(FileFormat::SRecord) << false;
  }
  void okSetsTheFileType() {
    QFETCH(QString, type);
    QFETCH(int, format);
    QFETCH(bool, isHex);
    // The type is first set to something other than the expected one: Binary when Intel HEX is
    // expected, Intel HEX otherwise. A dialog that left FileType alone would fail.
    SetFileType(FileFormat::IntelHex == FileFormat(format) ? FileFormat::Binary : FileFormat::IntelHex);
    frmFileLoad dialog(window.get(), "chip.bin");
    dialog.show();
    (type == "hex" ? dialog.Option1 : type == "srecord" ? dialog.Option3 : dialog.Option2)->click();
    dialog.cmdOk->click();
    QCOMPARE(int(FileType), format);
    QCOMPARE(FileIsHex, isHex);
  }

  // Anything but hex digits is a typo to fix, not a quiet 0.
  void offsetThatIsNotANumberKeepsTheDialogOpen_data() {
    QTest::addColumn<QString>("bufferText");
    QTest::addColumn<QString>("fileText");
    QTest::addColumn<QString>("says");
    QTest::newRow("0x prefix") << "0x8000" << "0" << "The Buffer Address (HEX) box holds \"0x8000\".";
    QTest::newRow("leading blank") << "0" << " 8000" << "The File Address (HEX) box holds \" 8000\".";
    QTest::newRow("trailing junk") << "12xyz" << "0" << "The Buffer Address (HEX) box holds \"12xyz\".";
    QTest::newRow("no digit at all") << "0" << "xyz" << "The File Address (HEX) box holds \"xyz\".";
  }
  // Checks that a bad offset brings one error message that quotes the text, leaves the dialog open
  // with nothing accepted, and does not block a corrected second try.
  void offsetThatIsNotANumberKeepsTheDialogOpen() {
    QFETCH(QString, bufferText);
    QFETCH(QString, fileText);
    QFETCH(QString, says);
    FileCancelled = true;
    frmFileLoad dialog(window.get(), "chip.hex");
    dialog.show();
    dialog.txtBuffer->setText(bufferText);
    dialog.txtFile->setText(fileText);
    dialog.cmdOk->click();
    const auto messages = answerer->TakeMessages();
    QCOMPARE(messages.size(), 1);
    QCOMPARE(messages[0].title, QString("Load Offset"));
    QCOMPARE(messages[0].icon, QMessageBox::Critical);
    QVERIFY2(messages[0].text.startsWith(says), qPrintable(messages[0].text));
    QVERIFY(dialog.isVisible());
    QCOMPARE(FileCancelled, true);
    // The expected message names the box at fault, and that decides which box is examined and
    // corrected.
    QLineEdit* bad = says.contains("Buffer") ? dialog.txtBuffer : dialog.txtFile;
    // The whole text is left selected, so the user's next typing replaces it.
    QCOMPARE(bad->selectedText(), bad->text());
    // Put right, the same OK goes through.
    bad->setText("8000");
    dialog.cmdOk->click();
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    QCOMPARE(FileCancelled, false);
    // The corrected 8000 went into one box and the other holds 0, so the offset that belongs to
    // the corrected box is the one compared.
    QCOMPARE(bad == dialog.txtBuffer ? BufferOffset : FileOffset, qint64(0x8000));
  }

  void everyOtherWayOutCancels_data() {
    QTest::addColumn<QString>("way");
    QTest::newRow("Cancel") << "Cancel";
    QTest::newRow("Esc") << "Esc";
    QTest::newRow("close box") << "close";
  }
  void everyOtherWayOutCancels() {
    QFETCH(QString, way);
    // Starts as not cancelled, so that the true checked below is the work of the way out being
    // tested.
    FileCancelled = false;
    frmFileLoad dialog(window.get(), "chip.hex");
    dialog.show();
    // A valid offset is entered on purpose: leaving without OK must not carry it into
    // BufferOffset, which init set to 0.
    dialog.txtBuffer->setText("8000");
    if (way == "Cancel") dialog.cmdCancel->click();
    if (way == "Esc") QTest::keyClick(&dialog, Qt::Key_Escape);
    if (way == "close") dialog.close();
    QCOMPARE(dialog.isVisible(), false);
    QCOMPARE(FileCancelled, true);
    QCOMPARE(BufferOffset, qint64(0));
  }

  // In the standard fixtures each checked data byte equals its own file address, so the byte from
  // 10H is looked for at 8000H + 10H = 8010H with the value 10H.
  void load_data() {
    QTest::addColumn<QString>("fixture");
    QTest::addColumn<QString>("answer");
    QTest::addColumn<QString>("bufferAddress");
    QTest::addColumn<QString>("question");  // the file type question's answer; empty: not asked
    QTest::addColumn<int>("address");       // checked after the load
    QTest::addColumn<int>("value");
    QTest::addColumn<QString>("message");  // empty: loads
    QTest::newRow("Intel HEX at 8000") << "standard.hex" << "hex" << "8000" << "" << 0x8010 << 0x10 << "";
    QTest::newRow("Intel HEX as binary, taken as Intel HEX")
        << "standard.hex" << "binary" << "0" << "Yes" << 0x2F << 0x2F << "";
    // Read as binary, the file's first character itself lands in the buffer, hence the colon at
    // address 0.
    QTest::newRow("Intel HEX as binary, kept") << "standard.hex" << "binary" << "0" << "No" << 0 << int(':') << "";
    QTest::newRow("checksum error") << "checksum_line3.hex" << "hex" << "0" << "" << 0 << 0xFF
                                    << "Line 3: Checksum Error in hex file!";
    QTest::newRow("outside the buffer") << "standard.hex" << "hex" << "11150" << "" << 0x11150 << 0xFF
                                        << "Line 3: the byte at file address 21H would land at buffer address 11171H";
    QTest::newRow("S-records at 8000") << "standard.s19" << "srecord" << "8000" << "" << 0x802F << 0x2F << "";
    QTest::newRow("S-records as Intel HEX, taken as S-records")
        << "standard.s19" << "hex" << "0" << "Yes" << 0x2F << 0x2F << "";
    QTest::newRow("S-records as Intel HEX, kept") << "standard.s19" << "hex" << "0" << "No" << 0 << 0xFF
                                                  << "Line 1: the line does not start with \":\".";
  }
  void load() {
    QFETCH(QString, fixture);
    QFETCH(QString, answer);
    QFETCH(QString, bufferAddress);
    QFETCH(QString, question);
    QFETCH(int, address);
    QFETCH(int, value);
    QFETCH(QString, message);
    const QString path = Fixtures + "/" + fixture;
    // Taken from the fixture's extension, which for these files agrees with their content; the
    // expected question text below builds on that.
    const QString preselected = TypeName(FormatFromName(fixture));
    AnswerFileDialog(path);
    AnswerOptions(answer, bufferAddress);
    // Queued just for rows that expect the question; a row that asks unexpectedly then shows an
    // extra message further down.
    if (!question.isEmpty()) answerer->AnswerNextMessage(question == "Yes" ? QMessageBox::Yes : QMessageBox::No);
    window->FileLoad_Click();

    QCOMPARE(seen, QStringList({"file dialog: " + OpenDialogFilters, "options: " + preselected}));
    QCOMPARE(Buffer[address], uint8_t(value));
    auto messages = answerer->TakeMessages();
    if (!question.isEmpty()) {
      QVERIFY(!messages.isEmpty());
      // The question comes before the other messages of a load. Taking it off the list leaves the
      // rest for the checks shared by all rows.
      const ModalAnswerer::Message asked = messages.takeFirst();
      QCOMPARE(asked.title, QString("File Type"));
      QCOMPARE(asked.icon, QMessageBox::Question);
      const QString shown = preselected == "hex" ? "Intel Hex" : "Motorola S-record";
      const QString chosen = answer == "hex" ? "Intel Hex" : "Binary";
      QCOMPARE(asked.text, path + ":\nThe content of the file is " + shown + ", but the file type chosen is " +
                               chosen + ". Read as " + chosen + ", it would not give the bytes its records hold.\n\n" +
                               "Yes: read it as " + shown + ".\nNo: read it as " + chosen +
                               ".\nCancel: stop; the buffer stays as it is.");
      // The options keep the type the file was read as.
      QCOMPARE(TypeName(FileType), question == "Yes" ? preselected : answer);
    }
    if (message.isEmpty()) {
      // Loaded at 8000, the data lies beyond the 2048 bytes of the device.
      if (bufferAddress == "8000") {
        // One message is expected for data past the device's end. It is removed, so that the empty
        // list checked next means nothing else was shown.
        QCOMPARE(messages.size(), 1);
        ExpectBeyondTheDevice(messages.takeFirst(), path);
      }
      QCOMPARE(messages.size(), 0);
      QCOMPARE(window->PanelText(4), "File: " + path);
      return;
    }
    QCOMPARE(messages.size(), 1);
    QCOMPARE(messages[0].title, QString("File Load Error"));
    QCOMPARE(messages[0].icon, QMessageBox::Critical);
    QVERIFY2(messages[0].text.startsWith(path + ":\n" + message), qPrintable(messages[0].text));
    QVERIFY(std::all_of(Buffer.begin(), Buffer.end(), [](uint8_t b) { return b == 0xFF; }));
    QCOMPARE(window->PanelText(4), QString("File:"));
  }

  void loadCancelled_data() {
    QTest::addColumn<QString>("where");
    QTest::newRow("file dialog") << "file dialog";
    QTest::newRow("options") << "options";
    QTest::newRow("file type question") << "question";
  }
  // Cancels a load at one of three points and expects the same result from them: buffer, panel and
  // editor as before.
  void loadCancelled() {
    QFETCH(QString, where);
    AnswerFileDialog(where == "file dialog" ? QString() : Fixtures + "/standard.s19");
    if (where == "options") AnswerOptions("cancel");
    if (where == "question") {
      // Intel HEX chosen for an S-record file is what brings up the file type question that is
      // then cancelled.
      AnswerOptions("hex");
      answerer->AnswerNextMessage(QMessageBox::Cancel);
    }
    window->FileLoad_Click();
    // The file type question is a message box and is counted among the messages, so seen holds two
    // entries for it, as for a cancel in the options.
    QCOMPARE(seen.size(), where == "file dialog" ? 1 : 2);
    const auto messages = answerer->TakeMessages();
    QCOMPARE(messages.size(), where == "question" ? 1 : 0);
    QVERIFY(std::all_of(Buffer.begin(), Buffer.end(), [](uint8_t b) { return b == 0xFF; }));
    QCOMPARE(window->PanelText(4), QString("File:"));
    QCOMPARE(window->BufferEditor(), nullptr);
  }

  // A name that looks like markup is shown as typed, in the panel and in
  // the message.
  void fileNameIsShownAsTyped() {
    // As rich text the tags would vanish and "&amp;" would turn into "&", so the label would
    // differ from the name.
    const QString path = Scratch("<b>chip&amp;.hex");
    QVERIFY(QFile::copy(Fixtures + "/standard.hex", path));
    window->OpenHexFile(path);
    QCOMPARE(window->PanelText(4), "File: " + path);
    // Panel 4 is the fourth label in the status bar, index 3; value() gives a null pointer when
    // there are fewer, which the next check catches.
    auto* panel = window->statusBar()->findChildren<QLabel*>().value(3);
    QVERIFY(panel);
    // The panel shows what fits of the text once the status bar is laid out,
    // which a busy machine may do only after the load has returned.
    QTRY_COMPARE(panel->text(), "File: " + path);
    QCOMPARE(panel->textFormat(), Qt::PlainText);
    window->OpenHexFile(Scratch("<i>gone.hex"));
    const auto messages = answerer->TakeMessages();
    QCOMPARE(messages.size(), 1);
    QVERIFY2(messages[0].text.startsWith(Scratch("<i>gone.hex") + ":\n"), qPrintable(messages[0].text));
  }

  void loadOfAFileThatCannotBeRead() {
    const QString path = Scratch("gone.hex");
    window->OpenHexFile(path);
    const auto messages = answerer->TakeMessages();
    QCOMPARE(messages.size(), 1);
    QCOMPARE(messages[0].title, QString("File Load Error"));
    QVERIFY2(messages[0].text.startsWith(path + ":\n") && messages[0].text.contains("No such file"),
             qPrintable(messages[0].text));
    QCOMPARE(window->PanelText(4), QString("File:"));
  }

  void save_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("answer");
    QTest::addColumn<QByteArray>("oldContent");  // empty: no file yet
    QTest::newRow("Intel HEX") << "chip.hex" << "hex" << QByteArray();
    // The old file is 10000 bytes and the new one 2048, so leftover old bytes would show in the
    // size.
    QTest::newRow("binary over a longer file") << "chip.bin" << "binary" << QByteArray(10000, 'x');
    QTest::newRow("S-records") << "chip.s19" << "srecord" << QByteArray();
    // A person typing the name and pressing Enter in each dialog.
    QTest::newRow("Intel HEX: name, Enter, Enter") << "chip.hex" << "enter" << QByteArray();
    QTest::newRow("S-records: name, Enter, Enter") << "chip.s19" << "enter" << QByteArray();
    QTest::newRow("binary: name, Enter, Enter") << "chip.bin" << "enter" << QByteArray();
  }
  void save() {
    QFETCH(QString, name);
    QFETCH(QString, answer);
    QFETCH(QByteArray, oldContent);
    const QString path = Scratch(name);
    if (!oldContent.isEmpty()) {
      QVERIFY(WriteFile(path, oldContent));
      // Replacing an existing file is asked about first, and without this answer the default No
      // would stop the save.
      answerer->AnswerNextMessage(QMessageBox::Yes);
    }
    // Marks the first and the last byte of the device, so a save that starts or stops one byte off
    // is noticed.
    Buffer[0] = 0x12;
    Buffer[DeviceSize - 1] = 0x34;
    if (answer == "enter") {
      // Enter keeps the type the name preselects.
      answer = TypeName(FormatFromName(name));
      // The typed variant needs a visible window, because its key presses depend on real keyboard
      // focus.
      window->show();
      TypeIntoFileDialog(path);
      PressEnterInTheOptions();
    } else {
      AnswerFileDialog(path);
      AnswerOptions(answer);
    }
    window->FileSave_Click();
    QCOMPARE(seen, QStringList({"file dialog: " + SaveDialogFilters, "options: " + answer}));

    const QByteArray written = ReadFile(path);
    if (answer == "hex") {
      // 2048 bytes at 16 to a record make 128 data records, and the end record is the 129th line.
      QCOMPARE(written.count("\r\n"), 129);
      // Count 10H, first byte 12H and fifteen times FFH add up to F13H; the low byte is 13H, and
      // 100H - 13H gives the checksum EDH.
      QVERIFY(written.startsWith(":1000000012FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFED\r\n"));
    } else if (answer == "srecord") {
      // The header, 128 data records, the count and the end record.
      QCOMPARE(written.count("\r\n"), 131);
      // The header holds the eight characters of "chip.s19", so its count is 2 + 8 + 1 = 0BH. The
      // data record sums to F16H, and FFH - 16H gives E9H.
      QVERIFY(written.startsWith("S00B0000636869702E73313945\r\nS113000012FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFE9\r\n"));
      // The count record carries 0080H, the 128 data records; 03H + 80H = 83H, and FFH - 83H gives
      // 7CH.
      QVERIFY(written.endsWith("S50300807C\r\nS9030000FC\r\n"));
    } else {
      QCOMPARE(written.size(), DeviceSize);
      QCOMPARE(written.front(), char(0x12));
      QCOMPARE(written.back(), char(0x34));
    }
    QCOMPARE(window->PanelText(4), "File: " + path);
    const auto messages = answerer->TakeMessages();
    // The sole message expected is the question about replacing an existing file.
    QCOMPARE(messages.size(), oldContent.isEmpty() ? 0 : 1);
    if (!messages.isEmpty()) QCOMPARE(messages[0].title, QString("File Save"));
  }

  // A name typed without an extension takes the chosen filter's, and the
  // load options then preselect that format.
  void saveAddsTheFiltersExtension_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("filter");  // empty: the one the dialog opens with
    QTest::addColumn<QString>("written");
    QTest::addColumn<QString>("preselected");
    const QString sRecords = "Motorola S-record (*.s19 *.s28 *.s37 *.srec *.mot)";
    QTest::newRow("first filter") << "chip" << "" << "chip.hex" << "hex";
    // Of the several extensions in this filter, the first one is added.
    QTest::newRow("S-records") << "chip" << sRecords << "chip.s19" << "srecord";
    QTest::newRow("binary") << "chip" << "Binary (*.bin)" << "chip.bin" << "binary";
    QTest::newRow("all files") << "chip" << "All files (*)" << "chip" << "binary";
    QTest::newRow("an extension of its own") << "chip.dat" << sRecords << "chip.dat" << "binary";
    // A known extension beats the chosen filter: the name stays chip.hex and Intel HEX is
    // preselected.
    QTest::newRow("another format's extension") << "chip.hex" << sRecords << "chip.hex" << "hex";
  }
  void saveAddsTheFiltersExtension() {
    QFETCH(QString, typed);
    QFETCH(QString, filter);
    QFETCH(QString, written);
    QFETCH(QString, preselected);
    AnswerFileDialog(Scratch(typed), filter);
    // Binary is chosen in each row whatever was preselected, so the size written can be compared
    // with DeviceSize throughout.
    AnswerOptions("binary");
    window->FileSave_Click();
    QCOMPARE(seen, QStringList({"file dialog: " + SaveDialogFilters, "options: " + preselected}));
    QCOMPARE(ReadFile(Scratch(written)).size(), DeviceSize);
    QCOMPARE(window->PanelText(4), "File: " + Scratch(written));
    // The exact list also shows that no second file was left under the name as typed.
    QCOMPARE(QDir(scratch->path()).entryList(QDir::Files), QStringList{written});
  }

  // What Save writes as S-records, Load reads back, both through their
  // dialogs with the type the name preselects.
  void sRecordsRoundTripThroughTheDialogs_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("size");
    QTest::newRow(".s19, 2K") << "chip.s19" << 2048;
    // This size goes past 64K, where the 16-bit address of an S1 record no longer reaches.
    QTest::newRow(".S28, 64K plus") << "CHIP.S28" << BufferSize;
  }
  void sRecordsRoundTripThroughTheDialogs() {
    QFETCH(QString, name);
    QFETCH(int, size);
    Devices[1].Size = size;
    // The a / 256 term makes the 256-byte pages differ: address 0 holds 00 and address 256 holds
    // 01. Data that came back in the wrong page would be noticed.
    for (int a = 0; a < BufferSize; ++a) Buffer[a] = uint8_t(a * 7 + a / 256);
    const auto saved = Buffer;
    const QString path = Scratch(name);
    AnswerFileDialog(path);
    AnswerOptions("srecord");
    window->FileSave_Click();
    QVERIFY(ReadFile(path).startsWith("S0"));

    // Cleared, so that the bytes compared below must have come from the file.
    ClearBuffer();
    AnswerFileDialog(path);
    AnswerOptions("srecord");
    window->FileLoad_Click();
    QCOMPARE(seen, QStringList({"file dialog: " + SaveDialogFilters, "options: srecord",
                                "file dialog: " + OpenDialogFilters,
                                "options: srecord"}));
    QVERIFY(std::equal(Buffer.begin(), Buffer.begin() + size, saved.begin()));
    // Past the saved size the buffer must still be blank. In the row that saves the whole buffer
    // this range is empty and the check holds by itself.
    QVERIFY(std::all_of(Buffer.begin() + size, Buffer.end(), [](uint8_t b) { return b == 0xFF; }));
    QCOMPARE(window->PanelText(4), "File: " + path);
    QVERIFY(window->BufferEditor());
  }

  // The comparison changes nothing: not the buffer, the status bar, the
  // history, the marks of edited bytes, nor the editor until asked.
  void compareWithFile_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("chosen");
    QTest::addColumn<QString>("question");  // the file type question's answer; empty: not asked
    QTest::addColumn<int>("changes");       // bytes changed in the buffer after the file was saved
    QTest::newRow("equal Intel HEX") << "chip.hex" << "hex" << "" << 0;
    QTest::newRow("equal S-records") << "chip.s19" << "srecord" << "" << 0;
    QTest::newRow("one byte differs, binary") << "chip.bin" << "binary" << "" << 1;
    QTest::newRow("ten differ, S-records") << "chip.s19" << "srecord" << "" << 10;
    QTest::newRow("ten differ, S-records chosen as Intel HEX") << "chip.s19" << "hex" << "Yes" << 10;
  }
  void compareWithFile() {
    QFETCH(QString, name);
    QFETCH(QString, chosen);
    QFETCH(QString, question);
    QFETCH(int, changes);
    for (int a = 0; a < BufferSize; ++a) Buffer[a] = uint8_t(a * 13);
    const QString path = Scratch(name);
    // SaveBufferToFile gives a result that tests as false when the save worked, hence the
    // negation.
    QVERIFY(!SaveBufferToFile(path, FormatFromName(name), DeviceSize));
    // Taken while buffer and file are still the same, so it serves as the file's expected checksum
    // after the buffer has been changed.
    const QString fileCrc = Crc32Text(BufferCrc32(DeviceSize));
    // In ascending order, the order the report lists them in, and including 7FFH, the last byte of
    // the device, so a range that ends one short is caught.
    const int32_t changed[] = {0x005, 0x010, 0x011, 0x100, 0x3FF, 0x400, 0x555, 0x7F0, 0x7FE, 0x7FF};
    // XOR with 5AH changes any byte, and doing it again gives the old value back; the expected
    // rows below use that to work out the file's byte.
    for (int i = 0; i < changes; ++i) Buffer[changed[i]] ^= 0x5A;
    // Reference and history are reset after the changes, so an edit mark or undo step found later
    // can come from the comparison alone.
    SetReferenceImage();
    BufferHistory::Forget();
    const auto before = Buffer;

    Report report;
    AnswerFileDialog(path);
    AnswerOptions(chosen);
    if (!question.isEmpty()) answerer->AnswerNextMessage(QMessageBox::Yes);
    AnswerReport(report, "close");
    window->BufferCompare_Click();

    QCOMPARE(seen,
             QStringList({"file dialog: " + OpenDialogFilters, "options: " + TypeName(FormatFromName(name)), "report"}));
    const auto messages = answerer->TakeMessages();
    QCOMPARE(messages.size(), question.isEmpty() ? 0 : 1);
    if (!messages.isEmpty()) QCOMPARE(messages[0].title, QString("File Type"));
    QCOMPARE(report.title, QString("Compare with File"));
    QCOMPARE(report.file, path + " (" + FormatName(FormatFromName(name)) + ")");
    QCOMPARE(report.bufferCrc, "Buffer CRC-32: " + Crc32Text(BufferCrc32(DeviceSize)));
    QCOMPARE(report.fileCrc, "File CRC-32: " + fileCrc);
    // 15 and 13 are the lengths of "Buffer CRC-32: " and "File CRC-32: ", so the bare checksums
    // are compared; they must agree exactly when nothing was changed.
    QCOMPARE(report.bufferCrc.mid(15) == report.fileCrc.mid(13), changes == 0);
    QStringList rows;
    // The list is cut at DifferencesListed, while the sentence above it still gives the full
    // number: ten differ, the first 8 are shown.
    for (int i = 0; i < std::min(changes, DifferencesListed); ++i)
      rows << Hex4(changed[i]) + " " + Hex2(Buffer[changed[i]]) + " " + Hex2(Buffer[changed[i]] ^ 0x5A);
    QCOMPARE(report.rows, rows);
    QCOMPARE(report.canGo, changes > 0);
    const QString expected = changes == 0   ? "The file and the buffer are equal from 0000H to 07FFH."
                             : changes == 1 ? "1 byte differs from 0000H to 07FFH:"
                                            : "10 bytes differ from 0000H to 07FFH; the first 8:";
    QCOMPARE(report.result, expected);

    QVERIFY2(Buffer == before, "the buffer changed");
    QVERIFY(std::none_of(changed, changed + 10, [](int32_t a) { return DiffersFromReference(a); }));
    QCOMPARE(BufferHistory::UndoCount(), 0);
    QCOMPARE(window->PanelText(4), QString("File:"));
    QCOMPARE(window->BufferEditor(), nullptr);
  }

  // Go To First Difference opens the editor, or keeps the one open, on the
  // first byte that differs.
  void compareGoesToTheFirstDifference_data() {
    QTest::addColumn<bool>("editorOpen");
    QTest::newRow("editor closed") << false;
    QTest::newRow("editor open") << true;
  }
  void compareGoesToTheFirstDifference() {
    QFETCH(bool, editorOpen);
    // The device is enlarged to 64K because the differences at 9AB5H and F000H lie past the usual
    // 2048 bytes and would not be compared.
    Devices[1].Size = 65536;
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    const QString path = Scratch("chip.bin");
    QVERIFY(!SaveBufferToFile(path, FileFormat::Binary, 65536));
    Buffer[0x9AB5] = 0x00;
    Buffer[0xF000] = 0x00;
    if (editorOpen) window->BufferEdit_Click();
    // Null when the editor was not opened; otherwise kept to show that the same editor is used
    // again instead of a second one.
    frmBuffer* open = window->BufferEditor();

    Report report;
    AnswerFileDialog(path);
    AnswerOptions("binary");
    AnswerReport(report, "go");
    window->BufferCompare_Click();
    QCOMPARE(report.rows, QStringList({"9AB5 00 FF", "F000 00 FF"}));
    frmBuffer* editor = window->BufferEditor();
    QVERIFY(editor);
    if (editorOpen) QCOMPARE(editor, open);
    QCOMPARE(editor->AddressAtCaret(), 0x9AB5);
    QCOMPARE(editor->lblAddress->text(), QString("9AB5"));
    // The caret is not enough: the editor must also be the active window, in front of any other.
    QCOMPARE(window->mdiArea()->activeSubWindow(), editor);
    QCOMPARE(Buffer[0x9AB5], uint8_t(0x00));
  }

  void compareWithAFileThatDoesNotLoad() {
    const auto before = Buffer;
    AnswerFileDialog(Fixtures + "/checksum_line3.hex");
    AnswerOptions("hex");
    window->BufferCompare_Click();
    // File dialog and options came up, and no report followed them.
    QCOMPARE(seen.size(), 2);
    const auto messages = answerer->TakeMessages();
    QCOMPARE(messages.size(), 1);
    QCOMPARE(messages[0].title, QString("File Load Error"));
    QCOMPARE(messages[0].icon, QMessageBox::Critical);
    QVERIFY2(messages[0].text.startsWith(Fixtures + "/checksum_line3.hex:\nLine 3: Checksum Error in hex file!"),
             qPrintable(messages[0].text));
    QVERIFY2(messages[0].text.endsWith("Nothing was compared; the buffer is unchanged."), qPrintable(messages[0].text));
    QVERIFY(Buffer == before);
  }

  void saveAsksBeforeReplacing() {
    const QString path = Scratch("chip.hex");
    QVERIFY(WriteFile(path, "old"));
    // No answer for the options dialog is queued, since declining the question ends the save
    // before that point.
    AnswerFileDialog(path);
    window->FileSave_Click();  // the question's default is No
    const auto messages = answerer->TakeMessages();
    QCOMPARE(messages.size(), 1);
    QCOMPARE(messages[0].icon, QMessageBox::Question);
    QVERIFY(messages[0].text.startsWith(path + " already exists."));
    QCOMPARE(ReadFile(path), QByteArray("old"));
    QCOMPARE(window->PanelText(4), QString("File:"));
  }

  void saveThatFailsKeepsTheOldFile_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("hex");
    QTest::newRow("folder missing") << "missing/chip.hex" << true;
    QTest::newRow("disk full while writing") << "chip.bin" << false;
  }
  void saveThatFailsKeepsTheOldFile() {
    QFETCH(QString, name);
    QFETCH(bool, hex);
    const QString path = Scratch(name);
    // A name with a folder in it stands for the missing folder, where no old file can be put
    // first.
    const bool oldFile = !name.contains('/');
    if (oldFile) QVERIFY(WriteFile(path, "old"));
    {
      // 1000 bytes is less than the 2048 the binary save needs, so it fails partway. The inner
      // block lifts the limit before the results are examined.
      FileSizeLimit limit(1000);
      if (hex)
        window->SaveHexFile(path);
      else
        window->SaveBinFile(path);
    }
    const auto messages = answerer->TakeMessages();
    QCOMPARE(messages.size(), 1);
    QCOMPARE(messages[0].title, QString("File Save Error"));
    QCOMPARE(messages[0].icon, QMessageBox::Critical);
    QVERIFY2(messages[0].text.startsWith(path + ":\nThe file cannot be written: "), qPrintable(messages[0].text));
    QCOMPARE(ReadFile(path), oldFile ? QByteArray("old") : QByteArray("<missing>"));
    // Besides the old content, the folder listing is checked, so a partly written temporary file
    // left behind would be found.
    QCOMPARE(QDir(scratch->path()).entryList(QDir::Files), oldFile ? QStringList{name} : QStringList{});
    QCOMPARE(window->PanelText(4), QString("File:"));
  }

  void recentFilesInTheMenu() {
    QCOMPARE(FileMenuItems(), MenuWithRecent({}));
    const QString a = Fixtures + "/standard.hex", b = Fixtures + "/lowercase.hex", c = Scratch("chip.hex");
    LoadThroughTheDialogs(a);
    LoadThroughTheDialogs(b);
    AnswerFileDialog(c);
    AnswerOptions("hex");
    window->FileSave_Click();
    LoadThroughTheDialogs(a);
    // Newest first: loading a again moved it to the front instead of listing it twice, and the
    // saved file c counts as well as loaded ones.
    QCOMPARE(FileMenuItems(), MenuWithRecent({a, c, b}));

    // A load that fails is not a file loaded.
    LoadThroughTheDialogs(Fixtures + "/checksum_line3.hex");
    // Takes the failed load's error message away; the list checked afterwards shows that this file
    // was not added.
    QCOMPARE(answerer->TakeMessages().size(), 1);
    for (const char* name : {"1.hex", "2.hex", "3.hex"}) {
      QVERIFY(WriteFile(Scratch(name), ":00000001FF\r\n"));
      LoadThroughTheDialogs(Scratch(name));
    }
    // The list holds five entries. Three new files push a and c down, and b, by now the oldest,
    // drops out.
    const QStringList five{Scratch("3.hex"), Scratch("2.hex"), Scratch("1.hex"), a, c};
    QCOMPARE(FileMenuItems(), MenuWithRecent(five));

    // The next run finds them again; quorven.cfg is not touched.
    window = std::make_unique<mdiMain>();
    // The new window was built before the old one was destroyed, so the list must have been stored
    // by then and not at closing.
    QCOMPARE(FileMenuItems(), MenuWithRecent(five));
    QCOMPARE(QDir(appFolder->Path()).entryList(QDir::Files), QStringList{"recent.cfg"});
  }

  void recentEntryLoadsAsFileLoadDoes() {
    const QString path = Fixtures + "/standard.hex";
    LoadThroughTheDialogs(path);
    ClearBuffer();
    // The panel is put back by hand, so that the path seen later must come from the recent entry's
    // load.
    window->SetPanel(4, "File:");
    seen.clear();
    AnswerOptions("hex", "8000");
    ChooseRecent(1);
    // The options were asked for, but no file dialog came up, as the entry already names the file.
    QCOMPARE(seen, QStringList{"options: hex"});
    QCOMPARE(Buffer[0x8010], uint8_t(0x10));
    const auto boxes = answerer->TakeMessages();
    QCOMPARE(boxes.size(), 1);
    ExpectBeyondTheDevice(boxes[0], path);
    QCOMPARE(window->PanelText(4), "File: " + path);
    QVERIFY(window->BufferEditor());

    // Cancelled, it loads nothing.
    ClearBuffer();
    AnswerOptions("cancel");
    ChooseRecent(1);
    QCOMPARE(Buffer[0x8010], uint8_t(0xFF));
  }

  void recentEntryWhoseFileIsGone() {
    const QString kept = Fixtures + "/standard.hex", gone = Scratch("gone.hex");
    QVERIFY(WriteFile(gone, ":00000001FF\r\n"));
    LoadThroughTheDialogs(kept);
    // Loaded last, so the file about to be removed is entry 1.
    LoadThroughTheDialogs(gone);
    QVERIFY(QFile::remove(gone));
    window->SetPanel(4, "File:");
    ChooseRecent(1);
    const auto messages = answerer->TakeMessages();
    QCOMPARE(messages.size(), 1);
    QCOMPARE(messages[0].title, QString("File Load Error"));
    QCOMPARE(messages[0].icon, QMessageBox::Critical);
    QVERIFY2(messages[0].text.startsWith(gone + ":\n") && messages[0].text.contains("no longer there"),
             qPrintable(messages[0].text));
    QCOMPARE(FileMenuItems(), MenuWithRecent({kept}));
    QCOMPARE(window->PanelText(4), QString("File:"));
    // A new window reads the stored list, which shows that the entry was removed there too and not
    // just from the menu on screen.
    window = std::make_unique<mdiMain>();
    QCOMPARE(FileMenuItems(), MenuWithRecent({kept}));
  }

  void fileDialogsOpenInTheFolderLastUsed() {
    LoadThroughTheDialogs(Fixtures + "/standard.hex");
    // This dialog is cancelled; it serves to record the folder it opened in, and cancelling must
    // not change the remembered one.
    AnswerFileDialog(QString());
    window->FileSave_Click();
    AnswerFileDialog(Scratch("out.bin"));
    AnswerOptions("binary");
    window->FileSave_Click();
    window = std::make_unique<mdiMain>();
    AnswerFileDialog(QString());
    window->FileLoad_Click();
    const QString fixtures = QFileInfo(Fixtures).absoluteFilePath(), saved = QFileInfo(scratch->path()).absoluteFilePath();
    // The first folder depends on where the program starts and is skipped. The cancelled save and
    // the real one both opened in the fixtures folder, and the load in the new window opened where
    // the file was saved.
    QCOMPARE(dialogFolders.mid(1), (QStringList{fixtures, fixtures, saved}));
  }

  void droppedFile_data() {
    QTest::addColumn<QList<QUrl>>("urls");
    QTest::addColumn<bool>("taken");
    const QUrl hex = QUrl::fromLocalFile(Fixtures + "/standard.hex");
    QTest::newRow("a HEX file") << QList<QUrl>{hex} << true;
    QTest::newRow("two files") << QList<QUrl>{hex, QUrl::fromLocalFile(Fixtures + "/lowercase.hex")} << false;
    QTest::newRow("a folder") << QList<QUrl>{QUrl::fromLocalFile(Fixtures)} << false;
    QTest::newRow("not a local file") << QList<QUrl>{QUrl("https://example.com/standard.hex")} << false;
    QTest::newRow("a file that is not there") << QList<QUrl>{QUrl::fromLocalFile(Fixtures + "/none.hex")} << false;
    QTest::newRow("no file at all") << QList<QUrl>{} << false;
  }
  void droppedFile() {
    QFETCH(QList<QUrl>, urls);
    QFETCH(bool, taken);
    QMimeData data;
    // Gives the data some content even in the row without URLs; a mere file name as text must not
    // count as a file.
    data.setText("standard.hex");
    if (!urls.isEmpty()) data.setUrls(urls);
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    // A refused drop opens no dialog, so an answer is queued just for the accepted one.
    if (taken) AnswerOptions("hex", "8000");
    QCOMPARE(Drop(data), taken);
    if (!taken) {
      // An accepted drop is loaded after the event has returned, so time is given for a wrongly
      // started load to show itself.
      QTest::qWait(50);
      QCOMPARE(Buffer[0x8010], uint8_t(0xFF));
      QCOMPARE(window->PanelText(4), QString("File:"));
      return;
    }
    const QString path = Fixtures + "/standard.hex";
    // Waits for the same reason: Drop returns before the file has been loaded.
    QTRY_COMPARE(window->PanelText(4), "File: " + path);
    QCOMPARE(seen, QStringList{"options: hex"});
    QCOMPARE(Buffer[0x8010], uint8_t(0x10));
    QCOMPARE(FileMenuItems(), MenuWithRecent({path}));
    const auto boxes = answerer->TakeMessages();
    QCOMPARE(boxes.size(), 1);
    ExpectBeyondTheDevice(boxes[0], path);
  }

  void dropWhileAModalWindowIsOpen() {
    const QString path = Fixtures + "/standard.hex";
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(path)});
    // Starts as true, so the test also fails if the modal window never appears and the handler
    // does not run.
    bool taken = true;
    // Capturing locals by reference works here because HelpAbout_Click returns after the handler
    // has closed the window.
    answerer->WhenModal([&](QWidget* modal) {
      taken = Drop(data);
      modal->close();
    });
    window->HelpAbout_Click();
    QTest::qWait(50);
    QVERIFY(!taken);
    QCOMPARE(window->PanelText(4), QString("File:"));
  }

  // As behind a function window that a Read has closed while Auto goes on.
  void noDropNorRecentEntryWhileTheLinkIsBusy() {
    const QString path = Fixtures + "/standard.hex";
    LoadThroughTheDialogs(path);
    ClearBuffer();
    window->SetPanel(4, "File:");
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(path)});
    {
      // The link counts as busy until this block ends, so the drop and the recent entry are both
      // tried inside it.
      const BusyScope busy;
      QVERIFY(!Drop(data));
      ChooseRecent(1);
      QTest::qWait(50);
      // The recent entry stays in the menu and can be chosen, but the choice is answered with the
      // busy message instead of a load.
      QCOMPARE(window->statusBar()->currentMessage(), QString(mdiMain::BusyMessage));
    }
    QCOMPARE(Buffer[0x10], uint8_t(0xFF));
    QCOMPARE(window->PanelText(4), QString("File:"));
  }
};

QTEST_MAIN(FileCommandsTest)
#include "tst_file_commands.moc"
