#include <QtTest/QtTest>
#include <algorithm>

#include "app/modFunc.h"
#include "buffer/Buffer.h"
#include "tests/ops/FunctionRig.h"
#include "tests/ops/OperationRows.h"
#include "tests/ops/OpsFixtures.h"

using namespace modFunc;

namespace {

enum StepCode { ProgramStep = 3, VerifyStep = 4 };

constexpr int DirtyAddress = 0x3A5;
const ModalAnswerer::Message DeviceFound{"Device Found!", "Firmware: QUORVEN V1.0", QMessageBox::Information};

bool OnlyCommunicationErrors(const QList<ModalAnswerer::Message>& messages) {
  return std::all_of(messages.begin(), messages.end(), [](const auto& m) { return m == CommunicationError; });
}

// Read and Verify find the pattern on the chip; Blank a blank chip with one
// programmed byte, so that a comparison shifted by even one byte shows.
QByteArray ChipFor(int operation) {
  if (operation != Blank) return ChipPattern(Chip1K.Size);
  QByteArray chip(Chip1K.Size, char(0xFF));
  chip[DirtyAddress] = 0;
  return chip;
}

QString CleanLine(int operation) {
  if (operation == Read) return "Reading ...   OK!";
  if (operation == Verify) return "Verifying ...   OK!";
  return "Blank Error at 03A5";
}

// The line ends as it should for the chip, and the buffer holds what a Read
// must have put there.
void CheckCleanRun(FunctionRig& rig, int operation) {
  QCOMPARE(rig.window->Lines()[0], CleanLine(operation));
  if (operation == Read) QCOMPARE(BufferBytes(0, Chip1K.Size), ChipPattern(Chip1K.Size));
  QCOMPARE(Buffer[Chip1K.Size], uint8_t(0x5A));
}

}  // namespace

// Replies that come after their one-second wait, from a unit that answers
// every later frame only after the late one. A late reply must never be
// taken for the reply to a later frame: each run reads and compares the chip
// exactly, or reports the failure, and leaves nothing behind for the next run.
// And a line that is lost under a run: the run ends at once without an "OK",
// the main window says the line is lost, and the next Run finds the unit again.
class LateRepliesTest : public QObject {
  Q_OBJECT

private slots:
  void cleanup() { AutoCount = 0; }

  void lateReply_data() {
    QTest::addColumn<int>("operation");
    QTest::addColumn<QString>("late");
    QTest::addColumn<QString>("faultLine");
    const struct {
      const char* name;
      int operation;
      const char* faultLine;
    } operations[] = {{"Read", Read, "Reading ...   Device Fault!"},
                      {"Verify", Verify, "Verifying ...   Device Fault!"},
                      {"Blank", Blank, "Blank Checking ...   Device Fault!"}};
    for (const auto& op : operations) {
      // Within the grace that follows the time-out: the run goes on in step.
      QTest::addRow("%s, 'V' 1.3 s late", op.name) << int(op.operation) << "V1:1300" << QString();
      QTest::addRow("%s, 'S' 1.3 s late", op.name) << int(op.operation) << "S1:1300" << QString();
      // A block reply is judged by its wait: too late is a failure.
      QTest::addRow("%s, third 'R' 2.5 s late", op.name) << int(op.operation) << "R3:2500" << op.faultLine;
    }
  }
  void lateReply() {
    QFETCH(int, operation);
    QFETCH(QString, late);
    QFETCH(QString, faultLine);
    Buffer.fill(0x5A);
    if (operation == Verify) std::copy_n(ChipPattern(Chip1K.Size).begin(), Chip1K.Size, Buffer.begin());
    // Paced like the real line, so that a reply arrives a byte at a time and
    // a late one overlaps the frames after it as it would on the cable.
    FunctionRig rig(Chip1K, {"--late", late, "--baud", "57600"}, ChipFor(operation));
    QVERIFY2(rig.Failure().isEmpty(), qPrintable(rig.Failure()));
    rig.Run(operation);

    if (faultLine.isEmpty()) {
      QCOMPARE(rig.answerer.TakeMessages(), QList<ModalAnswerer::Message>{});
      CheckCleanRun(rig, operation);
      if (QTest::currentTestFailed()) return;
    } else {
      QCOMPARE(rig.answerer.TakeMessages(), QList<ModalAnswerer::Message>{CommunicationError});
      QCOMPARE(rig.window->Lines()[0], faultLine);
      if (operation == Read) {
        QCOMPARE(BufferBytes(0, 512), ChipPattern(512));
        QCOMPARE(BufferBytes(512, 512), QByteArray(512, 0x5A));
      }
    }

    // Whatever of the late reply came, nothing of it is left for the next run.
    rig.Run(operation);
    QCOMPARE(rig.answerer.TakeMessages(), QList<ModalAnswerer::Message>{});
    CheckCleanRun(rig, operation);
    QUORVEN_ASSERT_NO_MODAL_LEFT(rig.answerer);
  }

  // Frames are counted from the identify. Auto runs Verify, Program, Verify
  // on a chip that already holds the buffer, so the first Verify passes and
  // Program writes nothing new.
  void lineLost_data() {
    QTest::addColumn<int>("operation");
    QTest::addColumn<int>("answered");
    QTest::addColumn<int>("lostLine");
    QTest::addColumn<int>("pausesMs");
    QTest::addColumn<bool>("failureShown");
    QTest::newRow("mid-Read") << int(Read) << 5 << 0 << 200 + 200 + 500 << true;
    QTest::newRow("mid-Erase") << int(Erase) << 3 << 0 << 4 * 200 + 500 << false;
    QTest::newRow("in Auto") << int(Auto) << 13 << 1 << (400 + 500) + (700 + 500) + (400 + 500) << true;
  }
  void lineLost() {
    QFETCH(int, operation);
    QFETCH(int, answered);
    QFETCH(int, lostLine);
    QFETCH(int, pausesMs);
    QFETCH(bool, failureShown);
    const QByteArray pattern = ChipPattern(Chip1K.Size);
    Buffer.fill(0x5A);
    std::copy_n(pattern.begin(), Chip1K.Size, Buffer.begin());
    AutoCount = 3;
    AutoSteps[1] = VerifyStep;
    AutoSteps[2] = ProgramStep;
    AutoSteps[3] = VerifyStep;
    FunctionRig rig(Chip1K, {"--hangup-after", QString::number(answered)}, pattern);
    QVERIFY2(rig.Failure().isEmpty(), qPrintable(rig.Failure()));
    rig.Run(operation);

    const QList<ModalAnswerer::Message> messages = rig.answerer.TakeMessages();
    QVERIFY2(OnlyCommunicationErrors(messages), qPrintable(QString::number(messages.size()) + " message(s)"));
    if (failureShown) QVERIFY(!messages.isEmpty());
    QVERIFY(!Connected);
    QCOMPARE(rig.main->PanelText(1), QString("COM1 lost"));
    // No wait sat out its second on the dead line.
    QVERIFY2(rig.RunMs() < pausesMs + 1000, qPrintable(QString("ran %1 ms").arg(rig.RunMs())));
    // From the operation that lost the line on, nothing claims success.
    const QStringList shown = rig.window->MsgsShown;
    const auto lostAt = std::find_if(shown.begin(), shown.end(),
                                     [&](const QString& m) { return m.startsWith(QString("%1:").arg(lostLine)); });
    QVERIFY(lostAt != shown.end());
    const bool claimed = std::any_of(lostAt, shown.end(), [](const QString& m) { return m.contains("OK"); });
    QVERIFY2(!claimed, qPrintable(QStringList(lostAt, shown.end()).join(" | ")));

    // Back again: Run looks for the unit first, then does its work.
    QVERIFY(rig.sim.WaitForReplug());
    Buffer.fill(0x5A);
    rig.sim.ClearLog();
    rig.Run(Read);
    QCOMPARE(rig.answerer.TakeMessages(), QList<ModalAnswerer::Message>{DeviceFound});
    QVERIFY(Connected);
    QCOMPARE(rig.main->PanelText(1), QString("COM1"));
    QCOMPARE(rig.sim.Frames().value(0), Hex("0000000149"));
    CheckCleanRun(rig, Read);
    QUORVEN_ASSERT_NO_MODAL_LEFT(rig.answerer);
  }

  // While the unit is still away, Run tells why it cannot reach it and
  // sends nothing.
  void runWhileTheUnitIsAwayEndsThere() {
    Buffer.fill(0x5A);
    FunctionRig rig(Chip1K, {"--hangup-after", "5", "--replug-ms", "600000"}, ChipPattern(Chip1K.Size));
    QVERIFY2(rig.Failure().isEmpty(), qPrintable(rig.Failure()));
    rig.Run(Read);
    QCOMPARE(rig.answerer.TakeMessages(), QList<ModalAnswerer::Message>{CommunicationError});
    rig.sim.ClearLog();
    rig.Run(Read);

    const QList<ModalAnswerer::Message> messages = rig.answerer.TakeMessages();
    QCOMPARE(messages.size(), 1);
    QCOMPARE(messages[0].title, QString("Communication Port Error"));
    QVERIFY2(messages[0].text.startsWith("COM1, "), qPrintable(messages[0].text));
    QCOMPARE(rig.main->PanelText(1), QString("FAIL"));
    QVERIFY(!Connected);
    QCOMPARE(rig.window->Lines()[0], QString("Reading ...   Device Fault!"));
    QVERIFY(rig.sim.LogLines().isEmpty());
    QVERIFY(rig.window->cmdRun->isEnabled());
    QUORVEN_ASSERT_NO_MODAL_LEFT(rig.answerer);
  }
};

QTEST_MAIN(LateRepliesTest)
#include "tst_late_replies.moc"
