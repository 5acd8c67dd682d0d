/*
 * Runs Erase for several algorithm codes and compares the frames, message lines, progress,
 * duration and outcome with each data row. The simulator's options change how the 'E' command is
 * answered, not what should be sent. Durations are checked from below only, so a slow machine
 * cannot fail that check.
 */
#include <QtTest/QtTest>

#include "tests/ops/FunctionRig.h"

// Erase from the list: variant A with its full opening, variant B with 'S'
// only and the further waits, the second session of code 4, the refusal.
class EraseTest : public QObject {
  Q_OBJECT

private slots:
  void eraseSessions_data() {
    QTest::addColumn<int>("algorithm");
    QTest::addColumn<QList<QByteArray>>("frames");
    QTest::addColumn<QString>("line");
    QTest::addColumn<int>("pausesMs");
    QTest::addColumn<QStringList>("simOptions");

    const QList<QByteArray> end = EndSessionFrames();
    // The least time is 200 ms for each of the four commands and 500 ms for the end of the
    // session, 1300 ms together.
    QTest::newRow("code 1")
        << 1
        << (QList<QByteArray>{Hex("0000000456 0C0032"), Hex("0000000653 01A03FF900"), Hex("000000024500"),
                              Hex("000000024500")} + end)
        << "Erasing ...OK" << 4 * 200 + 500 << QStringList{};
    QTest::newRow("code 31: no 'V'")
        << 31 << (QList<QByteArray>{Hex("0000000653 0400000000"), Hex("000000024508")} + end) << "Erasing ...OK"
        << 200 + 500 << QStringList{};
    const QList<QByteArray> code4{Hex("0000000456 0C0041"), Hex("0000000653 018027F908"), Hex("000000024500"),
                                  Hex("000000024500")};
    // Two full sessions of 1300 ms and 400 ms more make 3000 ms.
    QTest::newRow("code 4: two sessions") << 4 << (code4 + end + code4 + end) << "Erasing ...OK"
                                          << 2 * (4 * 200 + 500) + 2 * 200 << QStringList{};
    QTest::newRow("code 0: a row of zeros")
        << 0
        << (QList<QByteArray>{Hex("0000000456 000000"), Hex("0000000653 0000000000"), Hex("000000024500"),
                              Hex("000000024500")} + end)
        << "Erasing ...OK" << 4 * 200 + 500 << QStringList{};
    // The further bytes of variant B are the programmer's choice, and its
    // command has all three waits to answer in.
    const QList<QByteArray> code31{Hex("0000000653 0400000000"), Hex("000000024508")};
    // The two bytes that never come cost a full wait of 1000 ms each: 200 + 2000 + 500 = 2700 ms.
    QTest::newRow("code 31: one byte only") << 31 << (code31 + end) << "Erasing ...OK" << 200 + 2 * 1000 + 500
                                            << QStringList{"--long-erase-bytes", "1"};
    // At 1500 ms the first byte misses the first wait of 1000 ms but falls within the second, and
    // the erase still succeeds.
    QTest::newRow("code 31: the first byte late") << 31 << (code31 + end) << "Erasing ...OK" << 200 + 1500 + 500
                                                  << QStringList{"--delay", "E:1500"};
    // A refused code sends no erase command, yet the session is still closed, with its 500 ms.
    QTest::newRow("code 25: refused") << 25 << end << "Function not supported!" << 500 << QStringList{};
  }
  void eraseSessions() {
    QFETCH(int, algorithm);
    QFETCH(QList<QByteArray>, frames);
    QFETCH(QString, line);
    QFETCH(int, pausesMs);
    QFETCH(QStringList, simOptions);
    FunctionRig rig({"chip", "", "", int16_t(algorithm), 8192, 8, 0, 0}, simOptions);
    QVERIFY2(rig.Failure().isEmpty(), qPrintable(rig.Failure()));
    rig.Run(Operation::Erase);

    QUORVEN_COMPARE_FRAMES(rig.Frames(), frames);
    QCOMPARE(rig.window->Lines(), (QStringList{line, "", "", "", "", ""}));
    const bool refused = line.startsWith("Function");
    QCOMPARE(rig.window->ProgressShown.last(), refused ? 0 : 100);
    if (algorithm == 4)
      QCOMPARE(rig.window->MsgsShown,
               (QStringList{"0:Erasing ...", "0:Erasing ...OK", "0:Erasing ...", "0:Erasing ...OK"}));
    QVERIFY2(rig.RunMs() >= pausesMs, qPrintable(QString("ran %1 ms").arg(rig.RunMs())));
    // OpFailed stays false for a refusal too; only the outcome and the message line tell it from a
    // success.
    QVERIFY(!rig.window->Ops().OpFailed);
    QCOMPARE(rig.window->Ops().Outcome().result, refused ? OperationOutcome::Refused : OperationOutcome::Succeeded);
    QVERIFY(rig.answerer.TakeMessages().isEmpty());
    QUORVEN_ASSERT_NO_MODAL_LEFT(rig.answerer);
  }
};

QTEST_MAIN(EraseTest)
#include "tst_erase.moc"
