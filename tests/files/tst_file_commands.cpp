#include <QFileDialog>
#include <QLabel>
#include <QStatusBar>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QtTest/QtTest>

#include <csignal>
#include <sys/resource.h>

#include "app/modFunc.h"
#include "buffer/Buffer.h"
#include "files/FileWriters.h"
#include "files/LoadOptions.h"
#include "tests/support/ModalAnswerer.h"
#include "ui/frmFileLoad.h"
#include "ui/mdiMain.h"

using namespace modFunc;

namespace {

const QString Fixtures = QStringLiteral(QUORVEN_FILE_FIXTURES);
constexpr int DeviceSize = 2048;

QByteArray ReadFile(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

bool WriteFile(const QString& path, const QByteArray& content) {
  QFile file(path);
  return file.open(QIODevice::WriteOnly) && file.write(content) == content.size();
}

// Files larger than this cannot be written while it lasts, even by root.
class FileSizeLimit {
public:
  explicit FileSizeLimit(rlim_t bytes) {
    getrlimit(RLIMIT_FSIZE, &saved);
    previousHandler = std::signal(SIGXFSZ, SIG_IGN);  // the write fails instead of ending the process
    rlimit limited = saved;
    limited.rlim_cur = bytes;
    setrlimit(RLIMIT_FSIZE, &limited);
  }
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
  std::unique_ptr<mdiMain> window;
  QStringList seen;  // what the dialogs showed, in order

  // The file dialog's answer: this path, or Cancel when it is empty.
  void AnswerFileDialog(const QString& path) {
    answerer->WhenModal([this, path](QWidget* modal) {
      auto* dialog = qobject_cast<QFileDialog*>(modal);
      if (!dialog) {
        seen << QString("not a file dialog: %1").arg(modal->metaObject()->className());
        modal->close();
        return;
      }
      seen << "file dialog: " + dialog->nameFilters().join(", ");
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
      nameBox->setText(path);
      static_cast<QDialog*>(dialog)->accept();  // as the dialog's own button does
    });
  }

  // The options dialog's answer: "hex", "binary" or "cancel".
  void AnswerOptions(const QString& answer, const QString& bufferAddress = "0") {
    answerer->WhenModal([this, answer, bufferAddress](QWidget* modal) {
      auto* dialog = qobject_cast<frmFileLoad*>(modal);
      if (!dialog) {
        seen << QString("not the options dialog: %1").arg(modal->metaObject()->className());
        modal->close();
        return;
      }
      seen << QString("options: ") + (dialog->Option1->isChecked() ? "hex" : "binary");
      if (answer == "cancel") {
        dialog->cmdCancel->click();
        return;
      }
      (answer == "hex" ? dialog->Option1 : dialog->Option2)->click();
      dialog->txtBuffer->setText(bufferAddress);
      dialog->cmdOk->click();
    });
  }

  QString Scratch(const QString& name) const { return scratch->filePath(name); }

private slots:
  void init() {
    answerer = std::make_unique<ModalAnswerer>();
    scratch = std::make_unique<QTemporaryDir>();
    window = std::make_unique<mdiMain>();
    seen.clear();
    ClearBuffer();
    Devices = {};
    Devices[1].Name = "T2048";
    Devices[1].Size = DeviceSize;
    DeviceCount = SelectedDevice = 1;
    FileOffset = BufferOffset = 0;
  }
  void cleanup() {
    window.reset();
    QUORVEN_ASSERT_NO_MODAL_LEFT(*answerer);
  }

  void preselection_data() {
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<bool>("hex");
    QTest::newRow(".HEX") << "/data/CHIP.HEX" << true;
    QTest::newRow(".hex") << "/data/chip.hex" << true;
    QTest::newRow(".Hex") << "/data/chip.Hex" << false;
    QTest::newRow(".bin") << "/data/chip.bin" << false;
    QTest::newRow("shorter than three") << "ab" << false;
  }
  void preselection() {
    QFETCH(QString, fileName);
    QFETCH(bool, hex);
    frmFileLoad dialog(window.get(), fileName);
    QCOMPARE(dialog.Option1->isChecked(), hex);
    QCOMPARE(dialog.Option2->isChecked(), !hex);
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
    QTest::newRow("nine digits do not wrap") << "100000000" << "0" << qint64(0x100000000) << qint64(0);
  }
  void okReadsTheOffsetsAsHex() {
    QFETCH(QString, bufferText);
    QFETCH(QString, fileText);
    QFETCH(qint64, bufferOffset);
    QFETCH(qint64, fileOffset);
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
    QLineEdit* bad = says.contains("Buffer") ? dialog.txtBuffer : dialog.txtFile;
    QCOMPARE(bad->selectedText(), bad->text());
    // Put right, the same OK goes through.
    bad->setText("8000");
    dialog.cmdOk->click();
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    QCOMPARE(FileCancelled, false);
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
    FileCancelled = false;
    frmFileLoad dialog(window.get(), "chip.hex");
    dialog.show();
    dialog.txtBuffer->setText("8000");
    if (way == "Cancel") dialog.cmdCancel->click();
    if (way == "Esc") QTest::keyClick(&dialog, Qt::Key_Escape);
    if (way == "close") dialog.close();
    QCOMPARE(dialog.isVisible(), false);
    QCOMPARE(FileCancelled, true);
    QCOMPARE(BufferOffset, qint64(0));
  }

  void load_data() {
    QTest::addColumn<QString>("fixture");
    QTest::addColumn<QString>("answer");
    QTest::addColumn<QString>("bufferAddress");
    QTest::addColumn<int>("address");  // checked after the load
    QTest::addColumn<int>("value");
    QTest::addColumn<QString>("message");  // empty: loads
    QTest::newRow("Intel HEX at 8000") << "standard.hex" << "hex" << "8000" << 0x8010 << 0x10 << "";
    QTest::newRow("the same file as binary") << "standard.hex" << "binary" << "0" << 0 << int(':') << "";
    QTest::newRow("checksum error") << "checksum_line3.hex" << "hex" << "0" << 0 << 0xFF
                                    << "Line 3: Checksum Error in hex file!";
    QTest::newRow("outside the buffer") << "standard.hex" << "hex" << "11150" << 0x11150 << 0xFF
                                        << "Line 3: the byte at file address 21H would land at buffer address 11171H";
  }
  void load() {
    QFETCH(QString, fixture);
    QFETCH(QString, answer);
    QFETCH(QString, bufferAddress);
    QFETCH(int, address);
    QFETCH(int, value);
    QFETCH(QString, message);
    const QString path = Fixtures + "/" + fixture;
    AnswerFileDialog(path);
    AnswerOptions(answer, bufferAddress);
    window->FileLoad_Click();

    QCOMPARE(seen, QStringList({"file dialog: Intel HEX (*.hex), Binary (*.bin), All files (*)", "options: hex"}));
    QCOMPARE(Buffer[address], uint8_t(value));
    const auto messages = answerer->TakeMessages();
    if (message.isEmpty()) {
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
    QTest::addColumn<bool>("inFileDialog");
    QTest::newRow("file dialog") << true;
    QTest::newRow("options") << false;
  }
  void loadCancelled() {
    QFETCH(bool, inFileDialog);
    AnswerFileDialog(inFileDialog ? QString() : Fixtures + "/standard.hex");
    if (!inFileDialog) AnswerOptions("cancel");
    window->FileLoad_Click();
    QCOMPARE(seen.size(), inFileDialog ? 1 : 2);
    QCOMPARE(Buffer[0], uint8_t(0xFF));
    QCOMPARE(window->PanelText(4), QString("File:"));
  }

  // A name that looks like markup is shown as typed, in the panel and in
  // the message.
  void fileNameIsShownAsTyped() {
    const QString path = Scratch("<b>chip&amp;.hex");
    QVERIFY(QFile::copy(Fixtures + "/standard.hex", path));
    window->OpenHexFile(path);
    QCOMPARE(window->PanelText(4), "File: " + path);
    auto* panel = window->statusBar()->findChildren<QLabel*>().value(3);
    QVERIFY(panel && panel->text() == "File: " + path);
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
    QTest::newRow("binary over a longer file") << "chip.bin" << "binary" << QByteArray(10000, 'x');
  }
  void save() {
    QFETCH(QString, name);
    QFETCH(QString, answer);
    QFETCH(QByteArray, oldContent);
    const QString path = Scratch(name);
    if (!oldContent.isEmpty()) {
      QVERIFY(WriteFile(path, oldContent));
      answerer->AnswerNextMessage(QMessageBox::Yes);
    }
    Buffer[0] = 0x12;
    Buffer[DeviceSize - 1] = 0x34;
    AnswerFileDialog(path);
    AnswerOptions(answer);
    window->FileSave_Click();

    const QByteArray written = ReadFile(path);
    if (answer == "hex") {
      QCOMPARE(written.count("\r\n"), 129);
      QVERIFY(written.startsWith(":1000000012FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFED\r\n"));
    } else {
      QCOMPARE(written.size(), DeviceSize);
      QCOMPARE(written.front(), char(0x12));
      QCOMPARE(written.back(), char(0x34));
    }
    QCOMPARE(window->PanelText(4), "File: " + path);
    const auto messages = answerer->TakeMessages();
    QCOMPARE(messages.size(), oldContent.isEmpty() ? 0 : 1);
    if (!messages.isEmpty()) QCOMPARE(messages[0].title, QString("File Save"));
  }

  void saveAsksBeforeReplacing() {
    const QString path = Scratch("chip.hex");
    QVERIFY(WriteFile(path, "old"));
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
    const bool oldFile = !name.contains('/');
    if (oldFile) QVERIFY(WriteFile(path, "old"));
    {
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
    QCOMPARE(QDir(scratch->path()).entryList(QDir::Files), oldFile ? QStringList{name} : QStringList{});
    QCOMPARE(window->PanelText(4), QString("File:"));
  }
};

QTEST_MAIN(FileCommandsTest)
#include "tst_file_commands.moc"
