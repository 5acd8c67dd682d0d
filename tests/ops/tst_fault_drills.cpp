#include <QDialog>
#include <QSerialPort>
#include <QtTest/QtTest>

#include "app/modFunc.h"
#include "buffer/Buffer.h"
#include "tests/ops/FunctionRig.h"
#include "tests/ops/OperationRows.h"
#include "tests/ops/OpsFixtures.h"

using namespace modFunc;

namespace {

const DeviceInfo Chip4K{"AT89C51", "", "", 1, 4096, 0, 0, 0};

void FillBufferWith(const QByteArray& bytes) {
  Buffer.fill(0x5A);
  std::copy(bytes.begin(), bytes.end(), Buffer.begin());
}

}  // namespace

// The link misbehaving under a running operation: a unit that goes silent or
// whose cable is pulled mid-transfer, and replies that come late, in pieces
// or longer than asked for. Each run ends, tells the user, and leaves the
// buffer and the chip holding exactly what was transferred.
class FaultDrillsTest : public QObject {
  Q_OBJECT

private slots:
  // Frames are counted from the identify: I, then the opening, then the blocks.
  void unitGoesSilentMidTransfer_data() {
    QTest::addColumn<int>("operation");
    QTest::addColumn<int>("answered");
    QTest::addColumn<QString>("line");
    QTest::addColumn<int>("bytesDone");
    QTest::newRow("Read, after three blocks") << int(Read) << 6 << "Reading ...   Device Fault!" << 768;
    QTest::newRow("Program, after three blocks") << int(Program) << 9 << "Programming ...   Device Fault!" << 768;
    QTest::newRow("Verify, after two blocks") << int(Verify) << 5 << "Verifying ...   Device Fault!" << 512;
  }
  void unitGoesSilentMidTransfer() {
    QFETCH(int, operation);
    QFETCH(int, answered);
    QFETCH(QString, line);
    QFETCH(int, bytesDone);
    const QByteArray pattern = ChipPattern(4096);
    // Read and Verify find the pattern on the chip; Program takes it from the buffer.
    FillBufferWith(operation == Read ? QByteArray() : pattern);
    FunctionRig rig(Chip4K, {"--silent-after", QString::number(answered)}, operation == Program ? QByteArray() : pattern);
    QVERIFY2(rig.Failure().isEmpty(), qPrintable(rig.Failure()));
    rig.Run(operation);

    QCOMPARE(rig.answerer.TakeMessages(), QList<ModalAnswerer::Message>{CommunicationError});
    QCOMPARE(rig.window->Lines()[0], line);
    QVERIFY(!rig.window->Ops().OpFailed);
    QVERIFY(rig.window->cmdRun->isEnabled());
    if (operation == Read) {
      QCOMPARE(BufferBytes(0, bytesDone), pattern.left(bytesDone));
      QVERIFY(std::all_of(Buffer.begin() + bytesDone, Buffer.end(), [](uint8_t b) { return b == 0x5A; }));
    }
    if (operation == Program) {
      const QByteArray chip = rig.sim.ChipImage();
      QCOMPARE(chip.left(bytesDone), pattern.left(bytesDone));
      QCOMPARE(chip.mid(bytesDone), QByteArray(4096 - bytesDone, char(0xFF)));
    }
    if (operation == Verify) QCOMPARE(BufferBytes(0, 4096), pattern);
    QUORVEN_ASSERT_NO_MODAL_LEFT(rig.answerer);
  }

  // The cable pulled in the middle: the run ends with the communication
  // failure, and Options > Settings finds the unit again once it is back,
  // with the chip holding what reached it.
  void cablePulledMidTransferThenFoundAgain_data() {
    QTest::addColumn<int>("operation");
    QTest::addColumn<int>("answered");
    QTest::addColumn<QString>("line");
    QTest::newRow("Read") << int(Read) << 6 << "Reading ...   Device Fault!";
    QTest::newRow("Program") << int(Program) << 9 << "Programming ...   Device Fault!";
  }
  void cablePulledMidTransferThenFoundAgain() {
    QFETCH(int, operation);
    QFETCH(int, answered);
    QFETCH(QString, line);
    const QByteArray pattern = ChipPattern(4096);
    FillBufferWith(operation == Read ? QByteArray() : pattern);
    FunctionRig rig(Chip4K, {"--hangup-after", QString::number(answered), "--replug-ms", "200"},
                    operation == Read ? pattern : QByteArray());
    QVERIFY2(rig.Failure().isEmpty(), qPrintable(rig.Failure()));
    rig.Run(operation);

    QCOMPARE(rig.answerer.TakeMessages(), QList<ModalAnswerer::Message>{CommunicationError});
    QCOMPARE(rig.window->Lines()[0], line);
    QVERIFY(!rig.main->Port()->isOpen());
    if (operation == Read) QCOMPARE(BufferBytes(0, 1024), pattern.left(768) + QByteArray(256, 0x5A));
    if (operation == Program) QCOMPARE(rig.sim.ChipImage().left(1024), pattern.left(768) + QByteArray(256, char(0xFF)));

    QVERIFY(rig.sim.WaitForReplug());
    rig.window->hide();
    rig.answerer.WhenModal([](QWidget* settings) { qobject_cast<QDialog*>(settings)->reject(); });
    rig.main->OptionsSettings_Click();
    QCOMPARE(rig.answerer.TakeMessages(),
             (QList<ModalAnswerer::Message>{{"Device Found!", "Firmware: QUORVEN V1.0", QMessageBox::Information}}));
    QVERIFY(Connected);

    // The link works again: a Verify against the whole pattern stops where
    // the interrupted transfer stopped.
    FillBufferWith(pattern);
    rig.window->show();
    rig.Run(Verify);
    QCOMPARE(rig.window->Lines()[0], operation == Read ? QString("Verifying ...   OK!") : QString("Verify Error at 0300"));
    QUORVEN_ASSERT_NO_MODAL_LEFT(rig.answerer);
  }

  // Replies that come late (within the wait) or in pieces still read the
  // chip exactly.
  void awkwardRepliesStillReadTheChip_data() {
    QTest::addColumn<QStringList>("options");
    // The identify keeps its own timing: detection only waits 100 ms for it.
    QTest::newRow("late") << QStringList{"--delay", "V:300", "--delay", "S:300", "--delay", "R:300"};
    QTest::newRow("in pieces") << QStringList{"--chunk", "7:2"};
  }
  void awkwardRepliesStillReadTheChip() {
    QFETCH(QStringList, options);
    const QByteArray pattern = ChipPattern(1024);
    FillBufferWith(QByteArray());
    FunctionRig rig({"chip", "", "", 1, 1024, 0, 0, 0}, options, pattern);
    QVERIFY2(rig.Failure().isEmpty(), qPrintable(rig.Failure()));
    rig.Run(Read);
    QCOMPARE(rig.window->Lines()[0], QString("Reading ...   OK!"));
    QCOMPARE(BufferBytes(0, 1024), pattern);
    QCOMPARE(Buffer[1024], uint8_t(0x5A));
    QUORVEN_ASSERT_NO_MODAL_LEFT(rig.answerer);
  }

  // A block reply longer than 260 bytes means the stream is out of step:
  // which bytes are the block's cannot be told, so nothing is stored or
  // compared, and the run reports the communication failure, which ends an
  // Auto sequence as stray bytes in a read of their own do.
  void longBlockReplyIsOutOfStep_data() {
    QTest::addColumn<int>("operation");
    QTest::addColumn<QString>("line");
    QTest::newRow("Read") << int(Read) << "Reading ...   Device Fault!";
    QTest::newRow("Blank") << int(Blank) << "Blank Checking ...   Device Fault!";
    QTest::newRow("Verify") << int(Verify) << "Verifying ...   Device Fault!";
  }
  void longBlockReplyIsOutOfStep() {
    QFETCH(int, operation);
    QFETCH(QString, line);
    // Taken as data, the pattern would fail Blank and Verify at 0000: the
    // line shows that it was not.
    FillBufferWith(QByteArray());
    FunctionRig rig({"chip", "", "", 1, 1024, 0, 0, 0}, {"--extra", "3", "--extra-to", "R"}, ChipPattern(1024));
    QVERIFY2(rig.Failure().isEmpty(), qPrintable(rig.Failure()));
    rig.Run(operation);

    QUORVEN_COMPARE_FRAMES(rig.Frames(), (QList<QByteArray>{Hex("0000000456050032"), Hex("0000000653 01A03FF8C0"),
                                                            ReadFrame(0, 0x08)} + EndSessionFrames()));
    QCOMPARE(rig.answerer.TakeMessages(), QList<ModalAnswerer::Message>{CommunicationError});
    QCOMPARE(rig.window->Lines()[0], line);
    QCOMPARE(rig.window->Ops().Outcome().result, OperationOutcome::CommunicationFailure);
    QVERIFY(rig.window->Ops().OpFailed);
    QVERIFY(std::all_of(Buffer.begin(), Buffer.end(), [](uint8_t b) { return b == 0x5A; }));
    QUORVEN_ASSERT_NO_MODAL_LEFT(rig.answerer);
  }

  // Once the line is lost nothing can go out: every operation, Auto too,
  // reports the communication failure at once and sets OpFailed.
  void lineLostBeforeTheRun_data() {
    QTest::addColumn<int>("operation");
    for (int index = Read; index <= Auto; ++index)
      QTest::newRow(qPrintable(Operations()[size_t(index)].caption)) << index;
  }
  void lineLostBeforeTheRun() {
    QFETCH(int, operation);
    AutoCount = 2;
    AutoSteps[1] = 2;
    AutoSteps[2] = 4;
    FunctionRig rig(Chip4K);
    QVERIFY2(rig.Failure().isEmpty(), qPrintable(rig.Failure()));
    Connected = false;
    // Straight to the operations: the window's Run would look for the unit first.
    rig.window->Ops().Run(operation);

    QVERIFY2(rig.Frames().isEmpty(), qPrintable(Listing(rig.Frames())));
    QCOMPARE(rig.answerer.TakeMessages(), QList<ModalAnswerer::Message>{CommunicationError});
    QCOMPARE(rig.window->Lines(), (QStringList{"   Device Fault!", "", "", "", "", ""}));
    QVERIFY(rig.window->Ops().OpFailed);
    const OperationOutcome& outcome = rig.window->Ops().Outcome();
    QCOMPARE(outcome.result, OperationOutcome::CommunicationFailure);
    QCOMPARE(outcome.operation, operation == Auto ? Operation::Blank : Operations()[size_t(operation)].operation);
    QVERIFY(rig.window->cmdRun->isEnabled());
    QUORVEN_ASSERT_NO_MODAL_LEFT(rig.answerer);
  }

  // A line lost during a step: the step ends as it does, the next one sends
  // nothing, and the sequence stops there.
  void lineLostBetweenAutoSteps() {
    AutoCount = 3;
    AutoSteps[1] = 2;
    AutoSteps[2] = 4;
    AutoSteps[3] = 2;
    FunctionRig rig({"chip", "", "", 1, 256, 0, 0, 0});
    QVERIFY2(rig.Failure().isEmpty(), qPrintable(rig.Failure()));
    QTimer probe;
    connect(&probe, &QTimer::timeout, [&] {
      if (!rig.window->Lines()[0].isEmpty()) Connected = false;
    });
    probe.start(5);
    rig.Run(Auto);
    probe.stop();

    QUORVEN_COMPARE_FRAMES(rig.Frames(), (QList<QByteArray>{Hex("0000000456050032"), Hex("0000000653 01A03FF8C0"),
                                                            ReadFrame(0, 0x08)} + EndSessionFrames()));
    QCOMPARE(rig.answerer.TakeMessages(), QList<ModalAnswerer::Message>{CommunicationError});
    QCOMPARE(rig.window->Lines(),
             (QStringList{"Blank Checking ...   OK!", "   Device Fault!", "", "", "", ""}));
    QVERIFY(rig.window->Ops().OpFailed);
    QCOMPARE(rig.window->Ops().Outcome().result, OperationOutcome::CommunicationFailure);
    QCOMPARE(rig.window->Ops().Outcome().operation, Operation::Verify);
    QUORVEN_ASSERT_NO_MODAL_LEFT(rig.answerer);
  }

  // Erase and Lock do not judge what their commands answer, but a command
  // answered by nothing at all ends them: the box, "Device Fault!", OpFailed,
  // no further command of theirs, and an Auto sequence goes no further.
  void eraseOrLockUnanswered_data() {
    QTest::addColumn<int>("operation");
    QTest::addColumn<int>("algorithm");
    QTest::addColumn<QString>("silentTo");
    QTest::addColumn<QList<QByteArray>>("frames");
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<int>("ranAtLeastMs");
    const QList<QByteArray> end = EndSessionFrames();
    const QList<QByteArray> eraseOpeningCode1{Hex("0000000456 0C0032"), Hex("0000000653 01A03FF900")};
    const QByteArray erase0 = Hex("000000024500");
    const QStringList eraseLines{"Erasing ...   Device Fault!", "", "", "", "", ""};
    QTest::newRow("Erase, code 1") << int(Erase) << 1 << "E" << (eraseOpeningCode1 + QList<QByteArray>{erase0} + end)
                                   << eraseLines << 2 * 200 + 1000 + 500;
    QTest::newRow("Erase, code 4: no second session")
        << int(Erase) << 4 << "E"
        << (QList<QByteArray>{Hex("0000000456 0C0041"), Hex("0000000653 018027F908"), erase0} + end) << eraseLines
        << 2 * 200 + 1000 + 500;
    // The command and both further bytes go unanswered: three waits in all.
    QTest::newRow("Erase, code 31") << int(Erase) << 31 << "E"
                                    << (QList<QByteArray>{Hex("0000000653 0400000000"), Hex("000000024508")} + end)
                                    << eraseLines << 200 + 3 * 1000 + 500;
    QTest::newRow("Lock, code 1: no second run")
        << int(Lock) << 1 << "L"
        << (QList<QByteArray>{Hex("0000000456 0C0032"), Hex("0000000653 01A03FFBC0"), Hex("000000034C FF00")} + end)
        << QStringList{"Locking ...   Device Fault!", "", "", "", "", ""} << 500 + 100 + 1000 + 500;
    QTest::newRow("Auto: Erase, Program stops after the Erase")
        << int(Auto) << 1 << "E" << (eraseOpeningCode1 + QList<QByteArray>{erase0} + end) << eraseLines
        << 2 * 200 + 1000 + 500;
  }
  void eraseOrLockUnanswered() {
    QFETCH(int, operation);
    QFETCH(int, algorithm);
    QFETCH(QString, silentTo);
    QFETCH(QList<QByteArray>, frames);
    QFETCH(QStringList, lines);
    QFETCH(int, ranAtLeastMs);
    AutoCount = 2;
    AutoSteps[1] = 1;
    AutoSteps[2] = 3;
    FunctionRig rig({"chip", "", "", int16_t(algorithm), 1024, 0, 0, 0}, {"--silent-to", silentTo});
    QVERIFY2(rig.Failure().isEmpty(), qPrintable(rig.Failure()));
    rig.Run(operation);

    QUORVEN_COMPARE_FRAMES(rig.Frames(), frames);
    QCOMPARE(rig.answerer.TakeMessages(), QList<ModalAnswerer::Message>{CommunicationError});
    QCOMPARE(rig.window->Lines(), lines);
    QVERIFY(rig.window->Ops().OpFailed);
    QCOMPARE(rig.window->Ops().Outcome().result, OperationOutcome::CommunicationFailure);
    QCOMPARE(rig.window->Ops().Outcome().operation, operation == Lock ? Operation::Lock : Operation::Erase);
    QVERIFY2(rig.RunMs() >= ranAtLeastMs, qPrintable(QString("ran %1 ms").arg(rig.RunMs())));
    QVERIFY(rig.window->ProgressShown.last() < 100);
    QUORVEN_ASSERT_NO_MODAL_LEFT(rig.answerer);
  }

  // A 'W' answered with a byte that is neither 'N' nor 'E' is a device fault
  // that stops the run, whatever the byte.
  void garbageWriteReply_data() {
    QTest::addColumn<QString>("reply");
    QTest::newRow("0x00") << "0x00";
    QTest::newRow("0xFF") << "0xFF";
    QTest::newRow("'n'") << "0x6E";
  }
  void garbageWriteReply() {
    QFETCH(QString, reply);
    FillBufferWith(ChipPattern(1024));
    FunctionRig rig({"chip", "", "", 1, 1024, 0, 0, 0}, {"--w-reply", reply});
    QVERIFY2(rig.Failure().isEmpty(), qPrintable(rig.Failure()));
    rig.Run(Program);
    QCOMPARE(rig.window->Lines()[0], QString("Programming ...   Device Fault!"));
    QVERIFY(rig.window->Ops().OpFailed);
    const QList<QByteArray> frames = rig.Frames();
    const int writes =
        int(std::count_if(frames.begin(), frames.end(), [](const QByteArray& f) { return f.size() > 4 && f[4] == 'W'; }));
    QCOMPARE(writes, 1);
    QCOMPARE(rig.window->Ops().Outcome().result, OperationOutcome::CommunicationFailure);
    QUORVEN_ASSERT_NO_MODAL_LEFT(rig.answerer);
  }
};

QTEST_MAIN(FaultDrillsTest)
#include "tst_fault_drills.moc"
