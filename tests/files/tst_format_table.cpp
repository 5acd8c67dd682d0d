/*
 * Registers one extra file format at run time and then checks, area by area, that the rest of the
 * program picks it up. The three free functions are the format's recogniser, reader and writer,
 * handed over in initTestCase before the first test. The tests work on global state (Buffer,
 * Devices, FileType), which init sets up again for each of them. Loaded bytes go from a scratch
 * file through ReadTestImage into Buffer, and saves go back through WriteTestImage.
 */
#include <QFileDialog>
#include <QLineEdit>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QtTest/QtTest>

#include "app/modFunc.h"
#include "buffer/Buffer.h"
#include "cli/CliOptions.h"
#include "files/FileCompare.h"
#include "files/FileFormat.h"
#include "files/FileLoad.h"
#include "files/FormatSniff.h"
#include "files/LoadOptions.h"
#include "files/OutsideBuffer.h"
#include "tests/support/ModalAnswerer.h"
#include "tests/support/ScratchAppFolder.h"
#include "ui/frmFileLoad.h"
#include "ui/mdiMain.h"

using namespace modFunc;

namespace {

// A format of this test alone: "TST", a newline, then the bytes from file
// address 0 on.
const FileFormat TestImage = FileFormat(100);
const QByteArray Header = "TST\n";

bool ContentIsTestImage(QByteArrayView content) { return content.startsWith(Header); }

// fileOffset is the first file address taken, and bufferOffset is added to the file address
// itself, not to the distance from fileOffset. With offsets 1 and 0x100, byte 1 lands at 0x101 and
// 0x100 is not written.
MaybeProblem ReadTestImage(const QByteArray& file, int64_t fileOffset, int64_t bufferOffset,
                             int64_t& lastFileAddress) {
  if (!file.startsWith(Header)) return Problem::AtLine(1, "no TST header");
  const QByteArray bytes = file.mid(Header.size());
  // A file with the header alone gives -1 here.
  lastFileAddress = bytes.size() - 1;
  // The first pass only checks addresses, so a file that does not fit leaves Buffer untouched. A
  // negative fileOffset starts at byte 0.
  for (int64_t f = std::max<int64_t>(fileOffset, 0); f < bytes.size(); ++f) {
    const int64_t a = f + bufferOffset;
    if (a < 0 || a > BufferLastAddress) return Problem{OutsideBufferReason(f, a)};
  }
  for (int64_t f = std::max<int64_t>(fileOffset, 0); f < bytes.size(); ++f)
    Buffer[size_t(f + bufferOffset)] = uint8_t(bytes[qsizetype(f)]);
  return std::nullopt;
}

// A negative size writes just the header, and one beyond BufferSize writes the whole buffer.
QByteArray WriteTestImage(int32_t size, const QString&) {
  return Header + QByteArray(reinterpret_cast<const char*>(Buffer.data()), std::clamp(size, 0, BufferSize));
}

}  // namespace

// A format added to the table, and nothing else, is one every reader of
// formats knows: the dialogs, the name rule, load, save, compare, the
// content check and the command line.
class FormatTableTest : public QObject {
  Q_OBJECT

  std::unique_ptr<ModalAnswerer> answerer;
  std::unique_ptr<ScratchAppFolder> appFolder;
  QTemporaryDir scratch;

  // Returns an empty path if the file can't be opened or is written short. Each call overwrites
  // the same chip.tst, and the QFile closes on return, so the bytes are on disk before a test
  // reads them.
  QString ImageFile(const QByteArray& bytes) const {
    const QString path = scratch.filePath("chip.tst");
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(Header + bytes) != Header.size() + bytes.size()) return {};
    return path;
  }

private slots:
  void initTestCase() {
    AddFileFormat({TestImage, "test images", "Test image", {"tst"}, "Test image", "tst", "test images for %1", nullptr,
                   ContentIsTestImage, ReadTestImage, WriteTestImage});
  }
  // The single device sits at index 1, which SelectedDevice names.
  void init() {
    answerer = std::make_unique<ModalAnswerer>();
    appFolder = std::make_unique<ScratchAppFolder>();
    ClearBuffer();
    Devices = {};
    Devices[1].Name = "T16";
    Devices[1].Size = 16;
    DeviceCount = SelectedDevice = 1;
  }
  // The check for leftover dialogs comes last, after the folder and path are reset.
  void cleanup() {
    appFolder.reset();
    AppPath.clear();
    QUORVEN_ASSERT_NO_MODAL_LEFT(*answerer);
  }

  void namesAndFilters() {
    QCOMPARE(FormatFromName("/data/chip.TST"), TestImage);
    QCOMPARE(FormatFromName("/data/chip.hex"), FileFormat::IntelHex);
    QCOMPARE(FormatOfWord("tst"), std::optional<FileFormat>(TestImage));
    QCOMPARE(FormatName(TestImage), QString("Test image"));
    // The added format comes before Binary, both in the combined pattern and in the list.
    QCOMPARE(OpenFilters(),
             QStringList({"All supported files (*.hex *.s19 *.s28 *.s37 *.srec *.mot *.tst *.bin)", "Intel HEX (*.hex)",
                          "Motorola S-record (*.s19 *.s28 *.s37 *.srec *.mot)", "Test image (*.tst)", "Binary (*.bin)",
                          "All files (*)"}));
    QCOMPARE(WithFilterExtension("/data/chip", "Test image (*.tst)"), QString("/data/chip.tst"));
  }

  void loadSaveCompareAndContent() {
    const QString path = ImageFile("\x11\x22\x33");
    QVERIFY(!path.isEmpty());
    QCOMPARE(FormatFromContent(Header + "abc"), TestImage);
    QCOMPARE(ContentMismatch(path, FileFormat::Binary), std::optional<FileFormat>(TestImage));
    QCOMPARE(ContentMismatch(path, TestImage), std::optional<FileFormat>());

    // An empty result means success, hence the negation.
    QVERIFY(!LoadFileIntoBuffer(path, TestImage, 1, 0x100));
    QCOMPARE(Buffer[0x100], uint8_t(0xFF));
    QCOMPARE(Buffer[0x101], uint8_t(0x22));
    QCOMPARE(Buffer[0x102], uint8_t(0x33));
    // Address 3 is one past the last of three bytes. ReadTestImage copies nothing and reports no
    // problem, so this message comes from its caller.
    const auto nothing = LoadFileIntoBuffer(path, TestImage, 3, 0);
    QVERIFY(nothing && nothing->text.contains("lies above every byte of the file"));

    const QString saved = scratch.filePath("saved.tst");
    Buffer[0] = 0x5A;
    QVERIFY(!SaveBufferToFile(saved, TestImage, 16));
    QFile file(saved);
    QVERIFY(file.open(QIODevice::ReadOnly));
    // The load above touched only 0x101 and 0x102, so the other 15 bytes still hold the 0xFF of a
    // cleared buffer.
    QCOMPARE(file.readAll(), Header + "\x5A" + QByteArray(15, char(0xFF)));
    Buffer[0] = 0x00;
    const FileComparison c = CompareFileWithBuffer(saved, TestImage, 0, 0, 16);
    QVERIFY(!c.Error);
    QCOMPARE(c.DifferenceCount, 1);
  }

  // File > Load with the real dialogs: the filter is listed, the name
  // preselects the format's own button, and OK loads it.
  void loadThroughTheDialogs() {
    const QString path = ImageFile("\xA1\xA2");
    mdiMain window;
    QStringList filters;
    // Both answers must be queued before FileLoad_Click, which blocks while its dialogs are open.
    // An unexpected dialog is closed so that the click can return.
    answerer->WhenModal([&](QWidget* modal) {
      auto* dialog = qobject_cast<QFileDialog*>(modal);
      if (!dialog) {
        modal->close();
        return;
      }
      filters = dialog->nameFilters();
      dialog->findChild<QLineEdit*>("fileNameEdit")->setText(path);
      // QFileDialog makes accept protected, but it is public in QDialog, and the virtual call
      // still reaches the file dialog's own version.
      static_cast<QDialog*>(dialog)->accept();
    });
    // Checked after the click, since a failing QVERIFY inside the lambda would leave only the
    // lambda.
    bool preselected = false;
    answerer->WhenModal([&](QWidget* modal) {
      auto* dialog = qobject_cast<frmFileLoad*>(modal);
      if (!dialog) {
        modal->close();
        return;
      }
      QRadioButton* option = dialog->OptionFor(TestImage);
      preselected = option && option->text() == "Test image" && option->isChecked() && option != dialog->Option2;
      dialog->cmdOk->click();
    });
    window.FileLoad_Click();
    QVERIFY(filters.contains("Test image (*.tst)"));
    QVERIFY(preselected);
    QCOMPARE(FileType, TestImage);
    QCOMPARE(FileIsHex, false);
    QCOMPARE(Buffer[0], uint8_t(0xA1));
    QCOMPARE(Buffer[1], uint8_t(0xA2));
    QCOMPARE(window.PanelText(4), "File: " + path);
  }

  void commandLine() {
    // The .img name does not point to the format, so the option decides, in either case of
    // letters.
    const auto options = ParseCliOptions({"program", "chip.img", "--format", "TST"});
    QVERIFY2(options, qPrintable(options ? QString() : options.Fault().text));
    QCOMPARE(options->FileFormat(), TestImage);
    const auto named = ParseCliOptions({"verify", "chip.tst"});
    QVERIFY2(named, qPrintable(named ? QString() : named.Fault().text));
    QCOMPARE(named->FileFormat(), TestImage);
    // s19 is a file extension, not a format word.
    const auto refused = ParseCliOptions({"program", "chip.img", "--format", "s19"});
    QVERIFY(!refused);
    QCOMPARE(refused.Fault().text, QString("--format s19: expected hex, bin, srec or tst"));
    // Collapsing white space keeps the help's line breaks and indentation out of the comparison.
    const QString help = HelpText().simplified();
    QVERIFY2(help.contains("--format hex|bin|srec|tst file format: Intel HEX, binary, Motorola S-records or test"
                           " images; default: from the name"),
             qPrintable(help));
    QVERIFY2(help.contains("S-records for .s19, .s28, .s37, .srec or .mot, test images for .tst, else binary; from the content for -)"),
             qPrintable(help));
  }
};

// The main window and dialogs are widgets, so this needs the QApplication that QTEST_MAIN creates.
QTEST_MAIN(FormatTableTest)
#include "tst_format_table.moc"
