/*
 * Runs Lock for four algorithm codes and checks the frames, progress values and messages against
 * lists built by repeating one run. The rows give that run and how often it is repeated; an empty
 * run stands for a code that Lock does not support.
 */
#include <QtTest/QtTest>

#include "tests/ops/FunctionRig.h"

namespace {

// The three passes differ only in the last bytes of the setup frame, so each is the shared start s
// with its own ending, followed by the same lock frame.
QList<QByteArray> LockRun(const char* v, const char* s, const char* sPass1, const char* sPass2, const char* sPass3) {
  const QByteArray lock = Hex("000000034C FF00");
  return {Hex(v), Hex(s) + Hex(sPass1), lock, Hex(s) + Hex(sPass2), lock, Hex(s) + Hex(sPass3), lock};
}

}  // namespace

// Lock: two or three complete runs of seven frames in one session.
class LockTest : public QObject {
  Q_OBJECT

private slots:
  void lockRuns_data() {
    QTest::addColumn<int>("algorithm");
    QTest::addColumn<QList<QByteArray>>("run");
    QTest::addColumn<int>("runs");
    const QList<QByteArray> code1{Hex("0000000456 0C0032"), Hex("0000000653 01A03FFBC0"), Hex("000000034C FF00"),
                                  Hex("0000000653 01A03FFB00"), Hex("000000034C FF00"),
                                  Hex("0000000653 01A03FF940"), Hex("000000034C FF00")};
    QTest::newRow("code 1: fourteen frames") << 1 << code1 << 2;
    QTest::newRow("code 2: twenty-one") << 2 << LockRun("0000000456 0C0032", "0000000653 018037", "FBC8", "FB08", "F948")
                                        << 3;
    QTest::newRow("code 4: twenty-one") << 4 << LockRun("0000000456 0C0041", "0000000653 018027", "FBC8", "FB08", "F948")
                                        << 3;
    QTest::newRow("code 20: not supported") << 20 << QList<QByteArray>{} << 2;
  }
  void lockRuns() {
    QFETCH(int, algorithm);
    QFETCH(QList<QByteArray>, run);
    QFETCH(int, runs);
    FunctionRig rig({"chip", "", "", int16_t(algorithm), 8192, 8, 0, 0});
    QVERIFY2(rig.Failure().isEmpty(), qPrintable(rig.Failure()));
    rig.Run(Operation::Lock);

    QList<QByteArray> expected;
    // The 0 comes once, not per run: two runs give 0, 33, 66, 100, 33, 66, 100.
    QList<int> progress{0};
    QStringList msgs;
    for (int i = 0; i < runs; ++i) {
      expected += run;
      if (run.isEmpty()) {
        msgs << "0:Function not supported!";
      } else {
        progress << 33 << 66 << 100;
        msgs << "0:Locking ..." << "0:Locking ...   OK!";
      }
    }
    QUORVEN_COMPARE_FRAMES(rig.Frames(), expected + EndSessionFrames());
    QCOMPARE(rig.window->ProgressShown, progress);
    QCOMPARE(rig.window->MsgsShown, msgs);
    if (!run.isEmpty()) {
      // A lower bound made of the pauses alone: two runs need at least 2700 ms, three need 3800
      // ms.
      const int pausesMs = runs * (500 + 6 * 100) + 500;
      QVERIFY2(rig.RunMs() >= pausesMs, qPrintable(QString("ran %1 ms").arg(rig.RunMs())));
    }
    QVERIFY(!rig.window->Ops().OpFailed);
    QUORVEN_ASSERT_NO_MODAL_LEFT(rig.answerer);
  }
};

QTEST_MAIN(LockTest)
#include "tst_lock.moc"
