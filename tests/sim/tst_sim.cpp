/*
 * Drives a simulated unit over a real serial port and checks its answers byte for byte, together
 * with its log of frames and its chip image. A test starts its own unit with the options for the
 * behaviour it wants, opens a port on the unit's device path or link, sends length-prefixed frames
 * and compares what comes back. Many tests ask for one byte more than they expect, with a short
 * wait, so that surplus bytes are caught too. Timing checks leave room for a slow machine.
 */
#include "link/PortDriver.h"
#include "tests/support/SimUnit.h"

#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSerialPort>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest/QTest>

namespace {

QByteArray Hex(const char* text) { return QByteArray::fromHex(text); }

// A frame: four length bytes, then the payload.
QByteArray Frame(const QByteArray& payload) {
  const auto n = static_cast<quint32>(payload.size());
  QByteArray frame;
  // The highest byte goes first: a 'D' with its 256 data bytes is a payload of 257, so the frame
  // begins 00 00 01 01.
  for (int shift = 24; shift >= 0; shift -= 8) frame.append(char((n >> shift) & 0xFF));
  return frame + payload;
}

// As 7 is odd, 256 bytes in a row take 256 different values, so a byte that lands at the wrong
// place within a block shows. Seed 3 gives 03 0A 11 and so on; the seed tells one pattern from
// another.
QByteArray Pattern(int size, int seed) {
  QByteArray bytes(size, 0);
  for (int i = 0; i < size; ++i) bytes[i] = char((i * 7 + seed) & 0xFF);
  return bytes;
}

const QByteArray Firmware = "QUORVEN V1.0";
const QByteArray Identify = Hex("0000000149");

// The payload is six bytes: 'R', the first address, the last address and 08. For high 0x12 that is
// 52 12 00 12 FF 08, the block 1200 to 12FF. The answer is 260 bytes: 52 12 00 08 and then the 256
// data bytes, which is why the tests skip four bytes to reach the data.
QByteArray ReadBlockFrame(int high) { return Hex("0000000652") + char(high) + '\0' + char(high) + '\xFF' + '\x08'; }

// The program's side of the cable, on the real serial port class.
class Port {
public:
  explicit Port(const QString& path) {
    port.setPortName(path);
    port.setBaudRate(57600);
  }
  bool Open() { return port.open(QIODevice::ReadWrite); }
  void Close() { port.close(); }
  QSerialPort& Serial() { return port; }

  void Send(const QByteArray& bytes) {
    port.write(bytes);
    // No event loop runs while a test works through its steps, so the bytes are pushed out here
    // rather than left in the port's buffer.
    port.waitForBytesWritten(1000);
  }
  // What has arrived once count bytes are there or ms have passed.
  QByteArray Read(int count, int ms = 2000) {
    // The result may be longer than count, since everything that has arrived is taken, or shorter
    // once the time is up. A count of zero or less returns at once with what is there.
    const QDeadlineTimer deadline(ms);
    while (port.bytesAvailable() < count && !deadline.hasExpired())
      port.waitForReadyRead(static_cast<int>(qMax<qint64>(1, deadline.remainingTime())));
    return port.readAll();
  }
  // An answer of count bytes, and whatever else follows it closely.
  QByteArray Exchange(const QByteArray& frame, int count) {
    // The first read empties the port, so the second usually waits out its 100 ms. A reply that
    // compares equal therefore also shows that no surplus byte came in that time.
    Send(frame);
    QByteArray reply = Read(count);
    return reply + Read(count + 1, 100);
  }

private:
  QSerialPort port;
};

}  // namespace

// Qt Test calls a slot ending in _data first and then runs the slot of the same name once for each
// row it added; QFETCH picks the row's columns by name.
class tst_sim : public QObject {
  Q_OBJECT

private slots:
  void identify_data();
  void identify();
  void framing_data();
  void framing();
  void readWriteEraseRoundTrip();
  void erase_data();
  void erase();
  void writeReplies_data();
  void writeReplies();
  void stuckBytesAndLoadedImage();
  void silence_data();
  void silence();
  void lateAndPacedReplies_data();
  void lateAndPacedReplies();
  void lateAnswerHoldsBackTheOnesAfterIt_data();
  void lateAnswerHoldsBackTheOnesAfterIt();
  void misbehavesOnTheChosenFrame_data();
  void misbehavesOnTheChosenFrame();
  void repeatsTheBlockBefore();
  void noiseNeverEnds();
  void flashWritesOnlyClearBits_data();
  void flashWritesOnlyClearBits();
  void staleBytesWaitInPort();
  void reopeningKeepsServing();
  void hangupThenReplug();
  void stopsCleanlyOnSignal();
  void stopsWithItsParent();
};

void tst_sim::identify_data() {
  QTest::addColumn<QStringList>("options");
  QTest::addColumn<QByteArray>("reply");
  QTest::newRow("firmware text") << QStringList{} << Firmware;
  // The firmware text has 12 characters, so 11 cuts off the final 0 and 13 makes the unit add a
  // '#'.
  QTest::newRow("one byte short") << QStringList{"--identify-len", "11"} << Firmware.left(11);
  QTest::newRow("one byte long") << QStringList{"--identify-len", "13"} << Firmware + '#';
  QTest::newRow("extra bytes") << QStringList{"--extra", "2"} << Firmware + "\xEE\xEE";
}

void tst_sim::identify() {
  QFETCH(QStringList, options);
  QFETCH(QByteArray, reply);
  SimUnit sim(options);
  QVERIFY2(sim.IsRunning(), qPrintable(sim.Errors()));
  Port port(sim.DevicePath());
  QVERIFY(port.Open());
  QCOMPARE(port.Exchange(Identify, reply.size()), reply);
  QCOMPARE(sim.LogLines(), QStringList{"00 00 00 01 49"});
}

void tst_sim::framing_data() {
  QTest::addColumn<QList<QByteArray>>("pieces");
  QTest::addColumn<QStringList>("log");
  QTest::addColumn<QByteArray>("replies");
  QTest::newRow("split at every byte") << QList<QByteArray>{Hex("00"), Hex("00"), Hex("00"), Hex("01"), Hex("49")}
                                       << QStringList{"00 00 00 01 49"} << Firmware;
  QTest::newRow("split inside the payload")
      << QList<QByteArray>{Hex("000000045605"), Hex("0032")} << QStringList{"00 00 00 04 56 05 00 32"}
      << QByteArray("K");
  QTest::newRow("two frames in one write")
      << QList<QByteArray>{Hex("000000014900000004560C0032")}
      << QStringList{"00 00 00 01 49", "00 00 00 04 56 0C 00 32"} << Firmware + 'K';
  QTest::newRow("zero length skipped") << QList<QByteArray>{Hex("00000000") + Identify}
                                       << QStringList{"00 00 00 00", "00 00 00 01 49"} << Firmware;
  // 0x12D is 301, the first length over the limit. The four length bytes are logged alone and
  // nothing after them is swallowed, so the Identify frame that follows is still understood.
  QTest::newRow("length above 300 skipped") << QList<QByteArray>{Hex("0000012D") + Identify}
                                            << QStringList{"00 00 01 2D", "00 00 00 01 49"} << Firmware;
}

void tst_sim::framing() {
  QFETCH(QList<QByteArray>, pieces);
  QFETCH(QStringList, log);
  QFETCH(QByteArray, replies);
  SimUnit sim;
  Port port(sim.DevicePath());
  QVERIFY(port.Open());
  for (const QByteArray& piece : pieces) {
    port.Send(piece);
    // The pause lets each piece reach the unit by itself; sent back to back, the pieces could
    // arrive joined and the split would not be tested.
    QTest::qWait(20);
  }
  const QByteArray got = port.Read(replies.size());
  QCOMPARE(got + port.Read(replies.size() + 1, 100), replies);
  QCOMPARE(sim.LogLines(), log);
}

void tst_sim::readWriteEraseRoundTrip() {
  SimUnit sim;
  Port port(sim.DevicePath());
  QVERIFY(port.Open());
  const QByteArray block = Pattern(256, 3);
  const QByteArray page = Pattern(64, 100);

  QCOMPARE(port.Exchange(Frame('D' + block), 1), QByteArray("K"));
  // 'W' writes the block held from the last 'D' to the range in the frame, here 1200 to 12FF, and
  // 'N' reports success.
  QCOMPARE(port.Exchange(Hex("0000000857120012FF080401"), 1), QByteArray("N"));
  QCOMPARE(port.Exchange(Frame('D' + page), 1), QByteArray("K"));
  // The range 0140 to 017F is 64 bytes, the size of the page just sent.
  QCOMPARE(port.Exchange(Hex("00000008570140017F140040"), 1), QByteArray("N"));
  QCOMPARE(port.Exchange(ReadBlockFrame(0x12), 260), Hex("52120008") + block);
  // The page sits 0x40 bytes into the block that starts at 0100, after the four echoed bytes.
  QCOMPARE(port.Exchange(ReadBlockFrame(0x01), 260).mid(4 + 0x40, 64), page);

  // The whole chip is compared, not just the two written ranges, so a write that spills over its
  // range fails the test.
  QByteArray expected(65536, '\xFF');
  expected.replace(0x1200, 256, block);
  expected.replace(0x140, 64, page);
  QCOMPARE(sim.ChipImage(), expected);

  QCOMPARE(port.Exchange(Hex("000000024500"), 1), QByteArray("K"));
  QCOMPARE(port.Exchange(ReadBlockFrame(0x12), 260), Hex("52120008") + QByteArray(256, '\xFF'));
  QCOMPARE(sim.ChipImage(), QByteArray(65536, '\xFF'));
  // Two 'D', two 'W', three 'R' and one 'E' make eight frames.
  QCOMPARE(sim.Frames().size(), 8);
  QCOMPARE(sim.Frames().at(0), Frame('D' + block));
}

void tst_sim::erase_data() {
  QTest::addColumn<QStringList>("options");
  QTest::addColumn<QByteArray>("frame");
  QTest::addColumn<int>("pieces");
  QTest::newRow("without parameter: one byte") << QStringList{} << Hex("000000024500") << 1;
  QTest::newRow("with parameter: three bytes, one at a time") << QStringList{} << Hex("000000024508") << 3;
  QTest::newRow("with parameter, two bytes") << QStringList{"--long-erase-bytes", "2"} << Hex("000000024508") << 2;
}

void tst_sim::erase() {
  QFETCH(QStringList, options);
  QFETCH(QByteArray, frame);
  QFETCH(int, pieces);
  SimUnit sim(options);
  Port port(sim.DevicePath());
  QVERIFY(port.Open());
  port.Send(frame);
  // Left in the port, the first answer holds the others back.
  QThread::msleep(300);
  // msleep runs no event loop, so the port object has not moved anything from the system's queue
  // into its own buffer. The one byte counted there shows that the unit waits for it to be taken
  // before it sends the next.
  QCOMPARE(modFunc::BytesQueuedInSystem(port.Serial()), 1);
  // Like the program: take what is there as soon as it is there, within the
  // one-second wait it gives every byte. A test the machine slows down may
  // find the next byte there already when it takes one.
  QByteArray answers;
  // A read may bring more than one byte, so the loop ends on the number of bytes received; pieces
  // reads are the most it makes.
  for (int i = 0; i < pieces && answers.size() < pieces; ++i) answers += port.Read(1, 1000);
  QCOMPARE(answers, QByteArray(pieces, 'K'));
  // A unit that answers once too often would be caught here.
  QCOMPARE(port.Read(1, 200), QByteArray());
}

void tst_sim::writeReplies_data() {
  QTest::addColumn<QStringList>("options");
  QTest::addColumn<QList<QByteArray>>("before");
  QTest::addColumn<QByteArray>("firstRead");
  QTest::addColumn<QByteArray>("secondRead");
  QTest::addColumn<int>("written");
  const QList<QByteArray> block{Frame('D' + Pattern(256, 9))};
  const QList<QByteArray> lockThenBlock{Hex("000000034CFF00"), block.first()};
  const QStringList error{"--w-error", "0x1234"};
  QTest::newRow("written") << QStringList{} << block << QByteArray("N") << QByteArray() << 256;
  // The block goes to 1200 to 12FF and the error strikes at 1234, so the 0x34 bytes from 1200 to
  // 1233 are on the chip. The answer is 'E' (45) and the address, high byte first.
  QTest::newRow("error at address") << error << block << Hex("451234") << QByteArray() << 0x34;
  QTest::newRow("error split") << error + QStringList{"--split-e", "0"} << block << QByteArray("E") << Hex("1234")
                               << 0x34;
  QTest::newRow("error with one address byte")
      << error + QStringList{"--w-short", "1"} << block << Hex("4512") << QByteArray() << 0x34;
  QTest::newRow("error without address") << error + QStringList{"--w-short", "0"} << block << QByteArray("E")
                                         << QByteArray() << 0x34;
  QTest::newRow("other byte") << QStringList{"--w-reply", "0x58"} << block << QByteArray("X") << QByteArray() << 0;
  // Here and in the next row the write fails at its very first address, 1200, so the chip stays
  // erased.
  QTest::newRow("locked chip") << QStringList{} << lockThenBlock << Hex("451200") << QByteArray() << 0;
  QTest::newRow("no block held") << QStringList{} << QList<QByteArray>{} << Hex("451200") << QByteArray() << 0;
}

void tst_sim::writeReplies() {
  QFETCH(QStringList, options);
  QFETCH(QList<QByteArray>, before);
  QFETCH(QByteArray, firstRead);
  QFETCH(QByteArray, secondRead);
  QFETCH(int, written);
  SimUnit sim(options);
  Port port(sim.DevicePath());
  QVERIFY(port.Open());
  for (const QByteArray& frame : before) QCOMPARE(port.Exchange(frame, 1), QByteArray("K"));

  port.Send(Hex("0000000857120012FF080401"));
  QCOMPARE(port.Read(firstRead.size(), 1000), firstRead);
  // With nothing more expected, this waits 200 ms for a byte that must not come. Otherwise it asks
  // for one byte more than expected, so a surplus one breaks the comparison.
  QCOMPARE(port.Read(secondRead.size() + 1, secondRead.isEmpty() ? 200 : 1000), secondRead);

  QByteArray expected(65536, '\xFF');
  // Only the first part of the pattern is laid over the erased chip; with 0x34 written, 1234 and
  // everything after it must still be FF.
  expected.replace(0x1200, written, Pattern(256, 9).left(written));
  QCOMPARE(sim.ChipImage(), expected);
}

void tst_sim::stuckBytesAndLoadedImage() {
  QTemporaryDir dir;
  const QString imagePath = dir.filePath("image.bin");
  const QByteArray image = Pattern(512, 1);
  QFile file(imagePath);
  QVERIFY(file.open(QIODevice::WriteOnly));
  file.write(image);
  // Closed before the unit starts, so that the whole image is in the file when the unit loads it.
  file.close();

  SimUnit sim({"--size", "1024", "--load", imagePath, "--stuck", "0x10=0x7F", "--stuck", "0x300=0"});
  QVERIFY2(sim.IsRunning(), qPrintable(sim.Errors()));
  // The file fills only half of the 1024 bytes, and the rest reads as erased. One stuck byte lies
  // in each half: the loaded 0x71 at 0x10 turns into 7F, and the FF at 0x300 into 00.
  QByteArray chip = image + QByteArray(512, '\xFF');
  chip[0x10] = '\x7F';
  chip[0x300] = '\0';
  QCOMPARE(sim.ChipImage(), chip);

  Port port(sim.DevicePath());
  QVERIFY(port.Open());
  QCOMPARE(port.Exchange(ReadBlockFrame(0), 260).mid(4), chip.left(256));
  QCOMPARE(port.Exchange(ReadBlockFrame(4), 260).mid(4), QByteArray(256, '\xFF'));  // beyond the chip

  QCOMPARE(port.Exchange(Hex("000000024500"), 1), QByteArray("K"));
  // Erasing does not free the stuck bytes.
  QByteArray erased(1024, '\xFF');
  erased[0x10] = '\x7F';
  erased[0x300] = '\0';
  QCOMPARE(sim.ChipImage(), erased);

  QCOMPARE(port.Exchange(Frame('D' + QByteArray(256, '\x11')), 1), QByteArray("K"));
  QCOMPARE(port.Exchange(Hex("0000000857000000FF080401"), 1), QByteArray("N"));
  // Skipping the four echoed bytes and 0x0F more gives addresses 0F to 11: the write took on both
  // sides of the stuck byte but not on it.
  QCOMPARE(port.Exchange(ReadBlockFrame(0), 260).mid(4 + 0x0F, 3), Hex("117F11"));
}

void tst_sim::silence_data() {
  QTest::addColumn<QStringList>("options");
  QTest::addColumn<QList<QByteArray>>("frames");
  QTest::addColumn<QByteArray>("replies");
  const QByteArray v = Hex("0000000456000000");
  QTest::newRow("silent") << QStringList{"--silent"} << QList<QByteArray>{Identify, v} << QByteArray();
  QTest::newRow("silent to I") << QStringList{"--silent-to", "I"} << QList<QByteArray>{Identify, v}
                               << QByteArray("K");
  QTest::newRow("silent after one") << QStringList{"--silent-after", "1"} << QList<QByteArray>{Identify, v, Identify}
                                    << Firmware;
  QTest::newRow("unknown letter") << QStringList{} << QList<QByteArray>{Hex("000000015A"), v} << QByteArray("K");
}

void tst_sim::silence() {
  QFETCH(QStringList, options);
  QFETCH(QList<QByteArray>, frames);
  QFETCH(QByteArray, replies);
  SimUnit sim(options);
  Port port(sim.DevicePath());
  QVERIFY(port.Open());
  QByteArray got;
  for (const QByteArray& frame : frames) {
    port.Send(frame);
    // A frame that gets no answer costs the full 300 ms. That wait also ties an answer to its
    // frame before the next one is sent.
    got += port.Read(1, 300);
  }
  QCOMPARE(got + port.Read(replies.size() + 1, 200), replies);
  // Frames left unanswered are logged all the same.
  QCOMPARE(sim.Frames(), frames);
}

void tst_sim::lateAndPacedReplies_data() {
  QTest::addColumn<QStringList>("options");
  QTest::addColumn<QByteArray>("frame");
  QTest::addColumn<int>("length");
  QTest::addColumn<int>("notBeforeMs");
  // 260 bytes at 57600 baud, ten bits a byte, take 45 ms.
  QTest::newRow("delay-ms") << QStringList{"--delay-ms", "300"} << Identify << 12 << 300;
  QTest::newRow("delay for the letter") << QStringList{"--delay", "R:300"} << ReadBlockFrame(0) << 260 << 300;
  // 260 bytes go out as 100, 100 and 60, with two pauses of 150 ms between them: 300 ms at least.
  QTest::newRow("pieces") << QStringList{"--chunk", "100:150"} << ReadBlockFrame(0) << 260 << 300;
  QTest::newRow("baud rate") << QStringList{"--baud", "57600"} << ReadBlockFrame(0) << 260 << 45;
  // 260 is no multiple of 7: the last byte must still come.
  QTest::newRow("baud rate, in bursts") << QStringList{"--baud", "57600", "--burst", "7"} << ReadBlockFrame(0) << 260
                                        << 45;
}

void tst_sim::lateAndPacedReplies() {
  QFETCH(QStringList, options);
  QFETCH(QByteArray, frame);
  QFETCH(int, length);
  QFETCH(int, notBeforeMs);
  SimUnit sim(options);
  Port port(sim.DevicePath());
  QVERIFY(port.Open());
  QElapsedTimer clock;
  // The clock starts before the frame is sent, so the time measured can only be longer than the
  // unit's own delay. A slow machine cannot make the lower bound fail.
  clock.start();
  port.Send(frame);
  const QByteArray reply = port.Read(length, 5000);
  const qint64 took = clock.elapsed();
  QCOMPARE(reply.size(), length);
  QVERIFY2(took >= notBeforeMs, qPrintable(QString("took %1 ms").arg(took)));
}

void tst_sim::lateAnswerHoldsBackTheOnesAfterIt_data() {
  QTest::addColumn<QStringList>("options");
  QTest::addColumn<int>("late");
  // The frames are V, R, V; late is the index of the answer held back.
  QTest::newRow("by frame number") << QStringList{"--late", "2:400"} << 1;
  QTest::newRow("by letter") << QStringList{"--late", "R1:400"} << 1;
  QTest::newRow("by later occurrence") << QStringList{"--late", "V2:400"} << 2;
  QTest::newRow("first frame") << QStringList{"--late", "V1:400"} << 0;
}

void tst_sim::lateAnswerHoldsBackTheOnesAfterIt() {
  QFETCH(QStringList, options);
  QFETCH(int, late);
  SimUnit sim(options);
  QVERIFY2(sim.IsRunning(), qPrintable(sim.Errors()));
  Port port(sim.DevicePath());
  QVERIFY(port.Open());
  const QByteArray v = Hex("0000000456050032");
  QElapsedTimer clock;
  clock.start();
  // All three frames go out in one write, so the later ones are already waiting while an answer is
  // held back.
  port.Send(v + ReadBlockFrame(0) + v);
  QByteArray got;
  QList<qint64> answeredMs;
  // These are running totals: 'K' makes 1 byte, the 260 of the block make 261, and the last 'K'
  // makes 262. If a read has brought more than its share, the next one asks for less.
  for (const int end : {1, 261, 262}) {
    got += port.Read(end - int(got.size()), 3000);
    answeredMs << clock.elapsed();
  }
  QCOMPARE(got, "K" + Hex("52000008") + QByteArray(256, '\xFF') + "K");
  for (int i = 0; i < answeredMs.size(); ++i) {
    // With late 1, answer 0 must come in under 300 ms, and answers 1 and 2 after 400 ms or more:
    // the answers keep their order, and the one behind the late one waits too.
    const bool heldBack = i >= late;
    const QString when = QString("answer %1 after %2 ms").arg(i).arg(answeredMs[i]);
    QVERIFY2(heldBack ? answeredMs[i] >= 400 : answeredMs[i] < 300, qPrintable(when));
  }
  QCOMPARE(sim.Frames().size(), 3);
}

void tst_sim::misbehavesOnTheChosenFrame_data() {
  QTest::addColumn<QStringList>("options");
  QTest::addColumn<QByteArray>("first");
  QTest::addColumn<QByteArray>("second");
  QTest::addColumn<QStringList>("log");
  const QStringList both{"00 00 00 04 56 05 00 32", "00 00 00 04 56 05 00 32"};
  // Two 'V' frames; what arrives after each, within 300 ms.
  QTest::newRow("answer sent twice") << QStringList{"--twice", "V1:50"} << QByteArray("KK") << QByteArray("K") << both;
  QTest::newRow("stray byte after the answer") << QStringList{"--stray", "2:50"} << QByteArray("K")
                                               << QByteArray("K\xA5") << both;
  QTest::newRow("reset: no answer, then the identity")
      << QStringList{"--reset", "V1:30"} << Firmware << QByteArray("K") << both;
}

void tst_sim::misbehavesOnTheChosenFrame() {
  QFETCH(QStringList, options);
  QFETCH(QByteArray, first);
  QFETCH(QByteArray, second);
  QFETCH(QStringList, log);
  SimUnit sim(options);
  QVERIFY2(sim.IsRunning(), qPrintable(sim.Errors()));
  Port port(sim.DevicePath());
  QVERIFY(port.Open());
  const QByteArray v = Hex("0000000456050032");
  port.Send(v);
  // Asking for one byte too many keeps this read open for the whole 300 ms, so a byte sent 30 or
  // 50 ms late is still counted with the frame that caused it.
  QCOMPARE(port.Read(first.size() + 1, 300), first);
  port.Send(v);
  QCOMPARE(port.Read(second.size() + 1, 300), second);
  QCOMPARE(sim.LogLines(), log);
}

// The chosen 'R' gets the answer of the 'R' before it, echo and block; the
// first has none before it, and the next is answered as always.
void tst_sim::repeatsTheBlockBefore() {
  SimUnit sim({"--stuck", "0x10=0x7F", "--repeat-block", "R1", "--repeat-block", "R3"});
  QVERIFY2(sim.IsRunning(), qPrintable(sim.Errors()));
  Port port(sim.DevicePath());
  QVERIFY(port.Open());
  QByteArray block0(256, '\xFF');
  // The stuck byte makes block 0 differ from block 1 in its data too; otherwise both would be all
  // FF and only the echo could tell them apart.
  block0[0x10] = '\x7F';
  const QByteArray reply0 = Hex("52000008") + block0;
  QCOMPARE(port.Exchange(ReadBlockFrame(0), 260), reply0);
  QCOMPARE(port.Exchange(ReadBlockFrame(0), 260), reply0);
  // Block 1 was asked for, yet the answer carries the echo and data of block 0.
  QCOMPARE(port.Exchange(ReadBlockFrame(1), 260), reply0);
  QCOMPARE(port.Exchange(ReadBlockFrame(1), 260), Hex("52010008") + QByteArray(256, '\xFF'));
  QCOMPARE(sim.Frames().size(), 4);
}

void tst_sim::noiseNeverEnds() {
  SimUnit sim({"--noise", "V1:20:2"});
  QVERIFY2(sim.IsRunning(), qPrintable(sim.Errors()));
  Port port(sim.DevicePath());
  QVERIFY(port.Open());
  port.Send(Hex("0000000456050032"));
  // The noise begins 20 ms after the answer, so a test the machine slows
  // down may find some of it beside the answer.
  const QByteArray answer = port.Read(1, 1000);
  QCOMPARE(answer.left(1), QByteArray("K"));
  // A byte every 2 ms: some 100 in 200 ms, and still coming after.
  const QByteArray noise = answer.mid(1) + port.Read(1000, 200);
  // The bound is far below the 100 or so expected, to allow for a slow machine.
  QVERIFY2(noise.size() > 30, qPrintable(QString::number(noise.size())));
  QVERIFY(!port.Read(1, 200).isEmpty());
}

void tst_sim::flashWritesOnlyClearBits_data() {
  QTest::addColumn<QStringList>("options");
  QTest::addColumn<bool>("flash");
  QTest::newRow("plain chip: a write replaces") << QStringList{} << false;
  QTest::newRow("flash: a write only clears bits") << QStringList{"--flash"} << true;
}

void tst_sim::flashWritesOnlyClearBits() {
  QFETCH(QStringList, options);
  QFETCH(bool, flash);
  // A chip of 256 bytes is exactly one block, so its image can be compared with a pattern
  // directly.
  SimUnit sim(options + QStringList{"--size", "256"});
  QVERIFY2(sim.IsRunning(), qPrintable(sim.Errors()));
  Port port(sim.DevicePath());
  QVERIFY(port.Open());
  const QByteArray first = Pattern(256, 3), second = Pattern(256, 0x5C);
  // Gives back a bool for QVERIFY to check outside: a Qt Test macro that fails inside a lambda
  // leaves only the lambda, not the test.
  const auto write = [&](const QByteArray& block) {
    return port.Exchange(Frame('D' + block), 1) == "K" && port.Exchange(Hex("0000000857000000FF080401"), 1) == "N";
  };
  QVERIFY(write(first));
  QVERIFY(write(second));
  QByteArray both = second;
  if (flash) {
    for (int i = 0; i < both.size(); ++i) both[i] = char(first[i] & second[i]);
    // If the AND equalled either pattern, the test could not tell clearing bits from replacing or
    // ignoring. At address 0 it is 03 & 5C = 00, unlike both.
    QVERIFY2(both != first && both != second, "the two patterns show the AND");
  }
  QCOMPARE(port.Exchange(ReadBlockFrame(0), 260).mid(4), both);
  QCOMPARE(sim.ChipImage(), both);

  // Erased, the chip takes any byte again.
  QCOMPARE(port.Exchange(Hex("000000024500"), 1), QByteArray("K"));
  // After the erase every bit is 1, and FF & b is b, so the block arrives unchanged on the flash
  // chip as well.
  QVERIFY(write(second));
  QCOMPARE(port.Exchange(ReadBlockFrame(0), 260).mid(4), second);
}

void tst_sim::staleBytesWaitInPort() {
  SimUnit sim({"--stale", "5"});
  Port port(sim.LinkPath());
  QVERIFY(port.Open());
  // The bytes are there before any frame is sent; reading them first keeps them out of the answer
  // below.
  QCOMPARE(port.Read(5, 1000), QByteArray("?????"));
  QCOMPARE(port.Exchange(Identify, 12), Firmware);
}

void tst_sim::reopeningKeepsServing() {
  SimUnit sim;
  for (int round = 0; round < 3; ++round) {
    Port port(sim.LinkPath());
    QVERIFY2(port.Open(), qPrintable(port.Serial().errorString()));
    QCOMPARE(port.Exchange(Identify, 12), Firmware);
    port.Close();
  }
  // The log runs on across the three openings: one unit served them all.
  QCOMPARE(sim.LogLines().size(), 3);
}

void tst_sim::hangupThenReplug() {
  SimUnit sim({"--hangup-after", "1", "--replug-ms", "1000", "--stale", "2"});
  Port port(sim.LinkPath());
  QVERIFY(port.Open());
  // The two stale bytes come ahead of the 12 of the firmware text, 14 in all.
  QCOMPARE(port.Exchange(Identify, 14), "??" + Firmware);

  port.Send(Identify);
  QCOMPARE(port.Read(1, 300), QByteArray());
  // Must be checked before the 1000 ms to the replug are over, when the link comes back.
  QVERIFY(!QFileInfo::exists(sim.LinkPath()));
  port.Close();

  QVERIFY(sim.WaitForReplug());
  QCOMPARE(QFileInfo(sim.LinkPath()).symLinkTarget(), sim.DevicePath());
  // A new port opens the link afresh and so reaches the device it points to after the replug.
  Port again(sim.LinkPath());
  QVERIFY(again.Open());
  QCOMPARE(again.Exchange(Identify, 14), "??" + Firmware);
  // The frame sent into the hang-up got no answer but is in the log, hence three lines.
  QCOMPARE(sim.LogLines(), QStringList(3, "00 00 00 01 49"));
}

void tst_sim::stopsCleanlyOnSignal() {
  SimUnit sim;
  Port port(sim.DevicePath());
  QVERIFY(port.Open());
  QCOMPARE(port.Exchange(Frame('D' + Pattern(256, 5)), 1), QByteArray("K"));
  QCOMPARE(port.Exchange(Hex("0000000857FF00FFFF080401"), 1), QByteArray("N"));
  QCOMPARE(sim.Stop(), 0);
  QVERIFY(!QFileInfo(sim.LinkPath()).isSymLink());
  // The image is read after the unit has ended, so the block written last must have outlived it.
  QCOMPARE(sim.ChipImage().right(256), Pattern(256, 5));
}

void tst_sim::stopsWithItsParent() {
  QTemporaryDir dir;
  const QString link = dir.filePath("tty");
  QProcess parent;
  // With -c, sh takes the arguments after the script as $0 and $1: the simulator's path and the
  // link. The shell starts the unit in the background and ends with the status of test -L, so exit
  // code 0 means that the link was there while the parent lived.
  parent.start("sh", {"-c", R"("$0" --with-parent --link "$1" >/dev/null & sleep 0.5; test -L "$1")", QUORVEN_SIM_PATH,
                      link});
  QVERIFY(parent.waitForFinished(5000));
  QCOMPARE(parent.exitCode(), 0);
  // The condition is evaluated anew at each try, with a fresh QFileInfo, so no cached state hides
  // the link's removal.
  QTRY_VERIFY_WITH_TIMEOUT(!QFileInfo(link).isSymLink(), 3000);
}

QTEST_GUILESS_MAIN(tst_sim)
#include "tst_sim.moc"
