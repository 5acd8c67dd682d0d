#include <QtTest/QtTest>
#include <algorithm>

#include "app/modFunc.h"
#include "buffer/Buffer.h"
#include "tests/ops/FunctionRig.h"
#include "tests/ops/OpsFixtures.h"

using namespace modFunc;

namespace {

const DeviceInfo Code31{"AT29C010", "", "", 31, 1024, 0, 0, 0};
// Where the buffer Verify compares against differs from the chip.
constexpr int VerifyDifference = 0x3A7;

struct StrayCase {
  Operation operation = Operation::Read;
  DeviceInfo device = Chip1K;
  QStringList simOptions;
  QString faultLine;
  // The line of the clean run that follows on the same unit; empty when the
  // unit stays broken.
  QString cleanLine;
};

// Read and Verify find the pattern on the chip, Blank an erased chip, and
// Program, Erase and Lock start from an erased one too.
QByteArray ChipFor(Operation operation) {
  return operation == Operation::Read || operation == Operation::Verify ? ChipPattern(Chip1K.Size) : QByteArray();
}

// Verify compares against the pattern with one byte changed, Program writes
// the pattern; elsewhere the buffer shows whether anything reached it.
void FillBufferFor(Operation operation) {
  Buffer.fill(0x5A);
  if (operation != Operation::Verify && operation != Operation::Program) return;
  const QByteArray pattern = ChipPattern(Chip1K.Size);
  std::copy(pattern.begin(), pattern.end(), Buffer.begin());
  if (operation == Operation::Verify) Buffer[VerifyDifference] ^= 0xFF;
}

}  // namespace

Q_DECLARE_METATYPE(StrayCase)

// Replies are matched to their frames only by counting bytes, so a byte
// that no reply asked for shifts every reply after it. A unit that answers
// late, twice, with a stray byte or noise, or that resets mid-run, ends the
// run as a communication failure with nothing of the shifted replies stored,
// compared or reported; the run after it on the same unit is exact.
class StrayRepliesTest : public QObject {
  Q_OBJECT

private slots:
  void cleanup() { AutoCount = 0; }

  void strayBytesFailTheRun_data() {
    QTest::addColumn<StrayCase>("c");
    const struct {
      const char* name;
      Operation operation;
      const char* faultLine;
      const char* cleanLine;
    } scans[] = {{"Read", Operation::Read, "Reading ...   Device Fault!", "Reading ...   OK!"},
                 {"Verify", Operation::Verify, "Verifying ...   Device Fault!", "Verify Error at 03A7"},
                 {"Blank", Operation::Blank, "Blank Checking ...   Device Fault!", "Blank Checking ...   OK!"}};
    for (const auto& scan : scans) {
      const auto row = [&](const char* what, const QStringList& options, bool unitRecovers = true,
                           const char* faultLine = nullptr) {
        StrayCase c;
        c.operation = scan.operation;
        c.simOptions = options;
        c.faultLine = faultLine ? faultLine : scan.faultLine;
        if (unitRecovers) c.cleanLine = scan.cleanLine;
        QTest::addRow("%s, %s", scan.name, what) << c;
      };
      // After its grace the link has given the 'S' reply up: the late byte
      // lands at the head of the first block reply.
      row("'S' 2.3 s late, a byte at a time", {"--late", "S1:2300", "--baud", "57600"});
      row("second 'R' answered twice", {"--delay-ms", "10", "--twice", "R2"});
      // At line pace the scan lasts long enough that a stray byte the unit
      // sends late still lands inside it, however busy the machine.
      row("a stray byte 200 ms after 'S'", {"--stray", "S1:200", "--baud", "57600"});
      row("noise after 'S'", {"--noise", "S1:50:5"}, false);
      // The opening fails before the line names the operation.
      row("every 'S' answered with a byte too many", {"--extra", "1", "--extra-to", "S"}, false, "   Device Fault!");
      // The echo of the second block's reply names the first block.
      row("the second 'R' answered with the first one's reply", {"--repeat-block", "R2"});
      // Only a success waits for the closing; Verify here finds its difference.
      if (scan.operation != Operation::Verify) row("a stray byte right behind the closing 'V'", {"--stray", "V2:0"});
    }
    StrayCase c;
    c.operation = Operation::Read;
    c.simOptions = {"--late", "S1:2300", "--baud", "57600", "--burst", "3"};
    c.faultLine = "Reading ...   Device Fault!";
    c.cleanLine = "Reading ...   OK!";
    QTest::newRow("Read, 'S' 2.3 s late, three bytes at a time") << c;
    c.simOptions = {"--baud", "57600", "--stray", "R4:2"};
    QTest::newRow("Read, a stray byte right after the last block") << c;
    // Past the quiet guard that follows the last reply.
    c.simOptions = {"--stray", "R4:25"};
    QTest::newRow("Read, a stray byte 25 ms after the last block") << c;
    c.operation = Operation::Blank;
    c.faultLine = "Blank Checking ...   Device Fault!";
    c.cleanLine = "Blank Checking ...   OK!";
    QTest::newRow("Blank, a stray byte 25 ms after the last block") << c;

    c = {};
    c.operation = Operation::Program;
    c.faultLine = "Programming ...   Device Fault!";
    c.cleanLine = "Programming ...   OK!";
    // Its identity is no acknowledgement of the block it lost.
    c.simOptions = {"--reset", "D2"};
    QTest::newRow("Program, the unit resets on the second 'D'") << c;
    c.simOptions = {"--reset", "D2", "--baud", "57600"};
    QTest::newRow("Program, the unit resets on the second 'D', a byte at a time") << c;
    c.simOptions = {"--twice", "D2", "--delay", "W:5"};
    QTest::newRow("Program, the second 'D' answered twice") << c;
    c.simOptions = {"--stray", "T1:100"};
    QTest::newRow("Program, a stray byte after 'T'") << c;
    c.simOptions = {"--stray", "W2:50", "--baud", "57600"};
    QTest::newRow("Program, a stray byte between two blocks") << c;
    // It comes in the same read as the 'N'.
    c.simOptions = {"--stray", "W2:0"};
    QTest::newRow("Program, a stray byte right behind a 'W' reply") << c;
    c.simOptions = {"--stray", "W4:25"};
    QTest::newRow("Program, a stray byte 25 ms after the last 'W'") << c;
    c.simOptions = {"--stray", "V2:0"};
    QTest::newRow("Program, a stray byte right behind the closing 'V'") << c;
    c.simOptions = {"--extra", "1", "--extra-to", "T"};
    c.faultLine = "   Device Fault!";
    c.cleanLine.clear();
    QTest::newRow("Program, 'T' answered with a byte too many") << c;

    c = {};
    c.operation = Operation::Erase;
    c.faultLine = "Erasing ...   Device Fault!";
    c.cleanLine = "Erasing ...OK";
    c.simOptions = {"--stray", "E1:50"};
    QTest::newRow("Erase, code 1, a stray byte after the first 'E'") << c;
    c.simOptions = {"--stray", "E2:50"};
    QTest::newRow("Erase, code 1, a stray byte after the second 'E'") << c;
    // Its identity is no answer to the 'E' it never carried out.
    c.simOptions = {"--reset", "E1"};
    QTest::newRow("Erase, code 1, the unit resets on the first 'E'") << c;
    // At line speed, the identity handed on whole, as a USB adapter does.
    c.simOptions = {"--reset", "E1", "--baud", "57600", "--burst", "12"};
    QTest::newRow("Erase, code 1, the unit resets on the first 'E', at line speed") << c;
    c.simOptions = {"--stray", "V2:0"};
    QTest::newRow("Erase, code 1, a stray byte right behind the closing 'V'") << c;
    c.device = Code31;
    c.simOptions = {"--reset", "E1"};
    QTest::newRow("Erase, code 31, the unit resets on 'E'") << c;
    c.simOptions = {"--reset", "E1", "--baud", "57600", "--burst", "12"};
    QTest::newRow("Erase, code 31, the unit resets on 'E', at line speed") << c;
    c.simOptions = {"--extra", "1", "--extra-to", "E"};
    c.cleanLine.clear();
    QTest::newRow("Erase, code 31, a fourth byte behind the three") << c;
    c.device = Chip1K;
    QTest::newRow("Erase, code 1, 'E' answered with a byte too many") << c;
    // I, V, S and both 'E' are answered, the closing 'V' and 'S' are not.
    c.simOptions = {"--silent-after", "5"};
    c.cleanLine.clear();
    QTest::newRow("Erase, code 1, the closing goes unanswered") << c;
    c.device = Code31;
    c.simOptions = {"--silent-after", "3"};
    QTest::newRow("Erase, code 31, the closing goes unanswered") << c;
    // The repeated 'S' byte must not pass for the answer to 'E', which is
    // never sent: the line has no "Erasing ..." yet.
    c.simOptions = {"--twice", "S1:50", "--silent-after", "2"};
    c.faultLine = "   Device Fault!";
    QTest::newRow("Erase, code 31, 'S' repeated, then the unit goes dead") << c;

    c = {};
    c.operation = Operation::Lock;
    c.faultLine = "Locking ...   Device Fault!";
    c.cleanLine = "Locking ...   OK!";
    c.simOptions = {"--stray", "L1:50"};
    QTest::newRow("Lock, a stray byte after the first 'L'") << c;
    c.simOptions = {"--stray", "L6:50"};
    QTest::newRow("Lock, a stray byte after the last 'L'") << c;
    c.simOptions = {"--reset", "L1"};
    QTest::newRow("Lock, the unit resets on the first 'L'") << c;
    c.simOptions = {"--reset", "L1", "--baud", "57600", "--burst", "12"};
    QTest::newRow("Lock, the unit resets on the first 'L', at line speed") << c;
    c.simOptions = {"--reset", "L6"};
    QTest::newRow("Lock, the unit resets on the last 'L'") << c;
    // Two runs of seven frames after I are answered, the closing is not.
    c.simOptions = {"--silent-after", "15"};
    c.cleanLine.clear();
    QTest::newRow("Lock, the closing goes unanswered") << c;
  }
  void strayBytesFailTheRun() {
    QFETCH(StrayCase, c);
    FillBufferFor(c.operation);
    const QByteArray bufferBefore = BufferBytes(0, int(Buffer.size()));
    FunctionRig rig(c.device, c.simOptions, ChipFor(c.operation));
    QVERIFY2(rig.Failure().isEmpty(), qPrintable(rig.Failure()));
    rig.Run(c.operation);

    QCOMPARE(rig.answerer.TakeMessages(), QList<ModalAnswerer::Message>{CommunicationError});
    QCOMPARE(rig.window->Lines()[0], c.faultLine);
    QCOMPARE(rig.window->Ops().Outcome().result, OperationOutcome::CommunicationFailure);
    QVERIFY(rig.window->isVisible());
    // The run that failed claimed no success on the way (an earlier Lock run
    // of the same session may have).
    const QStringList shown = rig.window->MsgsShown;
    const auto lastStart =
        std::find_if(shown.rbegin(), shown.rend(), [](const QString& m) { return m.endsWith(" ..."); });
    QVERIFY2(std::none_of(shown.rbegin(), lastStart, [](const QString& m) { return m.contains("OK"); }),
             qPrintable(shown.join(" | ")));
    QVERIFY(BufferBytes(0, int(Buffer.size())) == bufferBefore);
    QUORVEN_ASSERT_NO_MODAL_LEFT(rig.answerer);
    if (c.cleanLine.isEmpty()) return;

    rig.Run(c.operation);
    QCOMPARE(rig.answerer.TakeMessages(), QList<ModalAnswerer::Message>{});
    QCOMPARE(rig.window->Lines()[0], c.cleanLine);
    if (c.operation == Operation::Read) QCOMPARE(BufferBytes(0, Chip1K.Size), ChipPattern(Chip1K.Size));
    if (c.operation == Operation::Program) QCOMPARE(rig.sim.ChipImage(), ChipPattern(Chip1K.Size));
    if (c.operation == Operation::Erase) QCOMPARE(rig.sim.ChipImage(), QByteArray(Chip1K.Size, char(0xFF)));
    QCOMPARE(Buffer[Chip1K.Size], uint8_t(0x5A));
    QUORVEN_ASSERT_NO_MODAL_LEFT(rig.answerer);
  }

  // Nothing that follows a run out of step can be trusted: Auto goes no
  // further than the step it happened in.
  void strayBytesEndAnAutoSequence_data() {
    QTest::addColumn<int>("first");
    QTest::addColumn<QStringList>("simOptions");
    QTest::addColumn<QString>("line");
    QTest::newRow("Verify, a stray byte 200 ms after 'S'")
        << int(Operation::Verify) << QStringList{"--stray", "S1:200", "--baud", "57600"}
        << "Verifying ...   Device Fault!";
    QTest::newRow("Erase, the unit resets on 'E'") << int(Operation::Erase) << QStringList{"--reset", "E1"}
                                                   << "Erasing ...   Device Fault!";
    QTest::newRow("Lock, the unit resets on 'L'") << int(Operation::Lock) << QStringList{"--reset", "L1"}
                                                  << "Locking ...   Device Fault!";
  }
  void strayBytesEndAnAutoSequence() {
    QFETCH(int, first);
    QFETCH(QStringList, simOptions);
    QFETCH(QString, line);
    const Operation firstStep = Operation(first);
    AutoCount = 2;
    AutoSteps[1] = int16_t(*OperationInfoOf(firstStep).autoCode);
    AutoSteps[2] = int16_t(*OperationInfoOf(Operation::Program).autoCode);
    FillBufferFor(Operation::Verify);
    FunctionRig rig(Chip1K, simOptions, ChipFor(Operation::Verify));
    QVERIFY2(rig.Failure().isEmpty(), qPrintable(rig.Failure()));
    rig.Run(Operation::Auto);

    QCOMPARE(rig.answerer.TakeMessages(), QList<ModalAnswerer::Message>{CommunicationError});
    QCOMPARE(rig.window->Lines(), (QStringList{line, "", "", "", "", ""}));
    QVERIFY(rig.window->Ops().OpFailed);
    QCOMPARE(rig.window->Ops().Outcome().result, OperationOutcome::CommunicationFailure);
    QCOMPARE(rig.window->Ops().Outcome().operation, firstStep);
    const QList<QByteArray> frames = rig.Frames();
    QVERIFY(std::none_of(frames.begin(), frames.end(), [](const QByteArray& f) { return f.size() > 4 && f[4] == 'D'; }));
    QUORVEN_ASSERT_NO_MODAL_LEFT(rig.answerer);
  }

  // A 'W' reply "E hi lo" that came in one piece is all there is: no second
  // wait for its address, no grace for it before the closing.
  void writeErrorThatCameWholeIsNotWaitedOn() {
    FillBufferFor(Operation::Program);
    FunctionRig rig(Chip1K, {"--w-error", "0x1A0"});
    QVERIFY2(rig.Failure().isEmpty(), qPrintable(rig.Failure()));
    rig.Run(Operation::Program);
    QCOMPARE(rig.window->Lines()[0], QString("Program Error at 01A0"));
    QCOMPARE(rig.window->Ops().Outcome().result, OperationOutcome::ChipFailure);
    const int pausesMs = 500 + 200 + 500;
    QVERIFY2(rig.RunMs() < pausesMs + 500, qPrintable(QString("ran %1 ms").arg(rig.RunMs())));
    QUORVEN_ASSERT_NO_MODAL_LEFT(rig.answerer);
  }
};

QTEST_MAIN(StrayRepliesTest)
#include "tst_stray_replies.moc"
