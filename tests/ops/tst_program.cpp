/*
 * Checks Program by the frames it sends: the expected sequence is built from the global Buffer and
 * compared with what the rig recorded, followed by the window's text and progress, the message
 * boxes and the simulated chip. program_data() supplies the scheme and fault rows; program() loads
 * the Buffer, then builds the rig and runs. DataFrame() and WriteFrame() compute the frames of a
 * block, and the literals in some rows check them against bytes written out in full.
 */
#include <QtTest/QtTest>

#include "app/modFunc.h"
#include "buffer/Buffer.h"
#include "tests/ops/FunctionRig.h"

using namespace modFunc;

namespace {

struct ProgramCase {
  int16_t algorithm = 1;
  int32_t size = 0;
  int16_t pageSize = 0;
  QStringList simOptions;
  QList<QByteArray> opening;
  int blockBytes = 256;
  QByteArray writeTail;  // P(92), P(5) and the last byte of every 'W'
  int dataFrames = 0;
  int writeFrames = 0;
  QString line;
  bool failed = false;
  bool communicationError = false;
  QList<int> progress;
  QMap<int, QByteArray> literals;  // frames given byte for byte, by index
};

const QList<QByteArray> Code1Opening{Hex("0000000456 0C0032"), Hex("0000000854 01A03FFAC0F8C0")};
const QList<QByteArray> Code30Opening{Hex("0000000456 000000"), Hex("0000000653 0400000000")};
const QByteArray Code1Tail = Hex("080401");

// 0 from Run, then k * 100 \ n before each of n blocks, then 100.
QList<int> EvenProgress(int n) {
  // For n = 4 this gives 0, 0, 25, 50, 75, 100; the division drops fractions, so block 1 of 32
  // shows as 3.
  QList<int> shown{0};
  for (int k = 0; k < n; ++k) shown << k * 100 / n;
  return shown << 100;
}

// The length field is big-endian and counts the 'D' as well: 256 data bytes give 257, stored as 01
// 01, and 64 give 0x41. The data is read from Buffer at the time of the call, so the image must be
// in place first.
QByteArray DataFrame(int first, int bytes) {
  QByteArray frame(4, '\0');
  frame[2] = char((bytes + 1) >> 8);
  frame[3] = char((bytes + 1) & 0xFF);
  return frame + 'D' + QByteArray(reinterpret_cast<const char*>(&Buffer[first]), bytes);
}

// The frame names the first and last address. The high byte of the first is reused for the last,
// so a block must not cross a 256-byte boundary: 0x140 with 64 bytes gives 0140 and 017F. The
// fixed length of 8 counts 'W', four address bytes and a three-byte tail.
QByteArray WriteFrame(int first, int bytes, const QByteArray& tail) {
  const char high = char(first >> 8), low = char(first & 0xFF);
  return Hex("0000000857") + high + low + high + char(low + bytes - 1) + tail;
}

}  // namespace

Q_DECLARE_METATYPE(ProgramCase)

// Program: the 'V' and setup frames of the three schemes, then 'D' and 'W'
// for every block, and how each kind of 'W' reply ends it.
class ProgramTest : public QObject {
  Q_OBJECT

private slots:
  void program_data() {
    QTest::addColumn<ProgramCase>("c");
    ProgramCase c;

    // 32768 / 256 = 128 blocks. Two opening frames come first, then two per block, so the 'W' of
    // block 0x12 is frame 2 + 36 + 1 = 39.
    c = {1, 32768, 0, {}, Code1Opening, 256, Code1Tail, 128, 128, "Programming ...   OK!", false, false,
         EvenProgress(128), {{2 + 2 * 0x12 + 1, Hex("0000000857 1200 12FF 080401")}}};
    QTest::newRow("code 1, 32768 bytes") << c;
    c = {20, 2048, 64, {}, {Hex("0000000456 000000"), Hex("0000000653 0300000000")}, 64, Hex("140040"), 32, 32,
         "Programming ...   OK!", false, false, EvenProgress(32),
         {{2 + 2 * 5, Hex("00000041 44") + QByteArray(64, '\0')}, {2 + 2 * 5 + 1, Hex("0000000857 0140 017F 140040")}}};
    QTest::newRow("code 20, pages of 64") << c;
    c = {30, 1024, 0, {}, Code30Opening, 256, Hex("070000"), 4, 4, "Programming ...   OK!", false, false,
         EvenProgress(4), {{2 + 2 * 3 + 1, Hex("0000000857 0300 03FF 070000")}}};
    QTest::newRow("code 30") << c;
    // No setup frame and no block follow the 'V', the text line stays empty and progress stays at
    // Run's 0.
    c = {45, 1024, 0, {}, {Hex("0000000456 000000")}, 256, {}, 0, 0, "", false, false, {0}, {}};
    QTest::newRow("code 45: only 'V'") << c;
    c = {30, 256, 0, {}, Code30Opening, 256, Hex("070000"), 1, 1, "Programming ...   OK!", false, false, {0, 0, 100},
         {}};
    QTest::newRow("one block") << c;

    // 0x1A0 lies in the second of four blocks, so two 'D' and two 'W' go out and progress stops at
    // 25.
    const ProgramCase writeError{1, 1024, 0, {"--w-error", "0x1A0"}, Code1Opening, 256, Code1Tail, 2, 2,
                                 "Program Error at 01A0", true, false, {0, 0, 25}, {}};
    QTest::newRow("'E' 01 A0 in one piece") << writeError;
    c = writeError;
    c.simOptions << "--split-e" << "50";
    QTest::newRow("'E' 01 A0 split") << c;
    c = writeError;
    c.simOptions << "--w-short" << "1";
    c.line = "Program Error at 01??";
    QTest::newRow("'E' with one address byte") << c;
    c.simOptions.last() = "0";
    c.line = "Program Error at ????";
    QTest::newRow("'E' without its address") << c;

    // An 'X' sets OpFailed without a message box; the silent rows below do the reverse.
    c = {1, 1024, 0, {"--w-reply", "0x58"}, Code1Opening, 256, Code1Tail, 1, 1, "Programming ...   Device Fault!",
         true, false, {0, 0}, {}};
    QTest::newRow("'X'") << c;
    c = {1, 1024, 0, {"--silent-to", "D"}, Code1Opening, 256, Code1Tail, 1, 0, "Programming ...   Device Fault!",
         false, true, {0, 0}, {}};
    QTest::newRow("no answer to 'D'") << c;
    c.simOptions.last() = "W";
    c.writeFrames = 1;
    QTest::newRow("no answer to 'W'") << c;
  }
  void program() {
    QFETCH(ProgramCase, c);
    Buffer.fill(0xFF);
    const QByteArray image = ChipPattern(65536);
    std::copy(image.begin(), image.end(), Buffer.begin());
    // Page 5 of the page scheme starts where the literal expects zeros.
    std::fill(Buffer.begin() + 0x140, Buffer.begin() + 0x180, 0);
    FunctionRig rig({"chip", "", "", c.algorithm, c.size, c.pageSize, 0, 0}, c.simOptions);
    QVERIFY2(rig.Failure().isEmpty(), qPrintable(rig.Failure()));
    rig.Run(Operation::Program);

    QList<QByteArray> expected = c.opening;
    for (int k = 0; k < c.dataFrames; ++k) {
      expected << DataFrame(k * c.blockBytes, c.blockBytes);
      if (k < c.writeFrames) expected << WriteFrame(k * c.blockBytes, c.blockBytes, c.writeTail);
    }
    const QList<QByteArray> frames = rig.Frames();
    // The session is closed after a failed run too, so its end frames are expected whatever the
    // row.
    QUORVEN_COMPARE_FRAMES(frames, expected + EndSessionFrames());
    // For an index past the end value() returns an empty array, so the compare fails instead of
    // crashing.
    for (auto literal = c.literals.cbegin(); literal != c.literals.cend(); ++literal)
      QCOMPARE(frames.value(literal.key()).toHex(' '), literal.value().toHex(' '));

    QCOMPARE(rig.window->Lines(), (QStringList{c.line, "", "", "", "", ""}));
    QCOMPARE(rig.window->Ops().OpFailed, c.failed);
    QCOMPARE(rig.window->ProgressShown, c.progress);
    const auto messages = rig.answerer.TakeMessages();
    QCOMPARE(messages.size(), c.communicationError ? 1 : 0);
    if (c.communicationError)
      QCOMPARE(messages[0], (ModalAnswerer::Message{"Device Error", "Communication Error!", QMessageBox::Critical}));
    if (c.line.endsWith("OK!")) {
      const int programmed = std::min(c.size, c.dataFrames * c.blockBytes);
      QCOMPARE(rig.sim.ChipImage().left(programmed), QByteArray(reinterpret_cast<const char*>(Buffer.data()), programmed));
    }
    QUORVEN_ASSERT_NO_MODAL_LEFT(rig.answerer);
  }
};

QTEST_MAIN(ProgramTest)
#include "tst_program.moc"
