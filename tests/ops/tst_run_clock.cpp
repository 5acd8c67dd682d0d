#include <QtTest/QtTest>

#include "app/modFunc.h"
#include "ops/RunClock.h"

// The time beside the progress bar, worked out from made-up clock readings:
// a run starts at 0 ms, the progress values come at the given times.
class RunClockTest : public QObject {
  Q_OBJECT

private slots:
  void text_data() {
    QTest::addColumn<QList<int>>("progress");
    QTest::addColumn<QList<qint64>>("at");
    QTest::addColumn<qint64>("finishAt");  // -1: still running
    QTest::addColumn<qint64>("now");
    QTest::addColumn<QString>("text");
    QTest::newRow("just started") << QList<int>{0} << QList<qint64>{0} << qint64(-1) << qint64(0)
                                  << "0:00 elapsed";
    QTest::newRow("no progress yet") << QList<int>{0, 0} << QList<qint64>{0, 3000} << qint64(-1) << qint64(4999)
                                     << "0:04 elapsed";
    QTest::newRow("a quarter in ten seconds") << QList<int>{0, 25} << QList<qint64>{0, 10000} << qint64(-1)
                                              << qint64(10000) << "0:10 elapsed, about 0:30 left";
    QTest::newRow("counts down between values") << QList<int>{0, 25} << QList<qint64>{0, 10000} << qint64(-1)
                                                << qint64(15000) << "0:15 elapsed, about 0:25 left";
    QTest::newRow("late: nothing left, not less") << QList<int>{0, 25} << QList<qint64>{0, 10000} << qint64(-1)
                                                  << qint64(50000) << "0:50 elapsed, about 0:00 left";
    QTest::newRow("part of a second rounds up") << QList<int>{0, 80} << QList<qint64>{0, 6000} << qint64(-1)
                                                << qint64(6000) << "0:06 elapsed, about 0:02 left";
    QTest::newRow("at 100 only the session end is left") << QList<int>{0, 50, 100} << QList<qint64>{0, 5000, 9000}
                                                         << qint64(-1) << qint64(9400) << "0:09 elapsed";
    QTest::newRow("the next Auto step starts afresh")
        << QList<int>{0, 100, 0, 50} << QList<qint64>{0, 60000, 62000, 64000} << qint64(-1) << qint64(64000)
        << "1:04 elapsed, about 0:02 left";
    QTest::newRow("a step that starts above 0") << QList<int>{0, 100, 33, 66} << QList<qint64>{0, 1000, 2000, 3000}
                                                << qint64(-1) << qint64(3000) << "0:03 elapsed, about 0:02 left";
    QTest::newRow("after the run") << QList<int>{0, 50} << QList<qint64>{0, 5000} << qint64(52400) << qint64(90000)
                                   << "Took 0:52";
  }
  void text() {
    QFETCH(QList<int>, progress);
    QFETCH(QList<qint64>, at);
    QFETCH(qint64, finishAt);
    QFETCH(qint64, now);
    QFETCH(QString, text);
    RunClock clock;
    QCOMPARE(clock.Text(0), QString());
    clock.Start(0);
    for (int i = 0; i < progress.size(); ++i) clock.ProgressShown(progress[i], at[i]);
    if (finishAt >= 0) {
      clock.Finish(finishAt);
      // Progress after the end changes nothing.
      clock.ProgressShown(10, finishAt + 1);
    }
    QCOMPARE(clock.Running(), finishAt < 0);
    QCOMPARE(clock.Text(now), text);
  }

  // With the steps of an Auto sequence planned, the estimate is for the
  // whole sequence, at the pace kept since the start.
  void plannedSteps_data() {
    QTest::addColumn<QList<int>>("progress");
    QTest::addColumn<QList<int>>("steps");
    QTest::addColumn<QList<qint64>>("at");
    QTest::addColumn<qint64>("now");
    QTest::addColumn<QString>("text");
    QTest::newRow("half of the first step") << QList<int>{0, 50} << QList<int>{0, 0} << QList<qint64>{0, 5000}
                                            << qint64(5000) << "0:05 elapsed, about 0:35 left";
    QTest::newRow("the second step starts") << QList<int>{0, 100, 0} << QList<int>{0, 0, 1}
                                            << QList<qint64>{0, 9000, 10000} << qint64(12000)
                                            << "0:12 elapsed, about 0:28 left";
    QTest::newRow("the last step at 100") << QList<int>{0, 100, 0, 100} << QList<int>{0, 0, 1, 1}
                                          << QList<qint64>{0, 9000, 10000, 40000} << qint64(40000) << "0:40 elapsed";
    QTest::newRow("a step beyond the plan counts as the last")
        << QList<int>{0, 50} << QList<int>{0, 5} << QList<qint64>{0, 20000} << qint64(20000)
        << "0:20 elapsed, about 0:12 left";
  }
  void plannedSteps() {
    QFETCH(QList<int>, progress);
    QFETCH(QList<int>, steps);
    QFETCH(QList<qint64>, at);
    QFETCH(qint64, now);
    QFETCH(QString, text);
    RunClock clock;
    clock.Start(0);
    clock.PlanSteps({10, 30});
    for (int i = 0; i < progress.size(); ++i) clock.ProgressShown(progress[i], at[i], steps[i]);
    QCOMPARE(clock.Text(now), text);
    // A new run has no plan until it is given one.
    clock.Start(100000);
    clock.ProgressShown(50, 105000);
    QCOMPARE(clock.TimeLeft(105000), qint64(5000));
  }

  void autoSequenceWork() {
    modFunc::AutoCount = 4;
    modFunc::AutoSteps = {};
    const int16_t codes[] = {1, 3, 4, 9};
    std::copy(std::begin(codes), std::end(codes), modFunc::AutoSteps.begin() + 1);
    // 32 blocks: Erase its pauses, Program two exchanges a block, Verify
    // one, an unknown code only its session's end; each with that end.
    QCOMPARE(AutoSequenceWork(0x2000), (std::vector<int64_t>{36, 76, 44, 12}));
    // A part of a block is a block.
    QCOMPARE(AutoSequenceWork(0x2001)[2], int64_t(45));
    modFunc::AutoCount = 0;
    QVERIFY(AutoSequenceWork(0x2000).empty());
  }

  // A step is weighed by what its code stands for, not by where its row
  // stands: with the rows reversed (Lock first), each step keeps its work.
  void autoSequenceWorkWhateverTheRowsOrder() {
    modFunc::AutoSteps = {};
    const int16_t codes[] = {0, 1, 2, 3, 4, 5};
    std::copy(std::begin(codes), std::end(codes), modFunc::AutoSteps.begin() + 1);
    modFunc::AutoCount = int16_t(std::size(codes));
    const std::vector<OperationInfo> reversed(Operations().rbegin(), Operations().rend());
    // Read, Erase, Blank, Program, Verify, Lock on 32 blocks.
    const std::vector<int64_t> work{44, 36, 44, 76, 44, 18};
    QCOMPARE(AutoSequenceWork(0x2000), work);
    QCOMPARE(AutoSequenceWork(0x2000, reversed), work);
    modFunc::AutoCount = 0;
  }

  void startsAgain() {
    RunClock clock;
    clock.Start(0);
    clock.ProgressShown(100, 1000);
    clock.Finish(2000);
    clock.Start(10000);
    QCOMPARE(clock.Text(10000), QString("0:00 elapsed"));
    clock.ProgressShown(10, 11000);
    QCOMPARE(clock.TimeLeft(11000), qint64(9000));
  }

  void clockText_data() {
    QTest::addColumn<qint64>("ms");
    QTest::addColumn<QString>("text");
    QTest::newRow("0") << qint64(0) << "0:00";
    QTest::newRow("just under a minute") << qint64(59999) << "0:59";
    QTest::newRow("a minute") << qint64(60000) << "1:00";
    QTest::newRow("just under an hour") << qint64(3599000) << "59:59";
    QTest::newRow("an hour") << qint64(3600000) << "1:00:00";
    QTest::newRow("1:02:05") << qint64(3725000) << "1:02:05";
    QTest::newRow("negative") << qint64(-5000) << "0:00";
  }
  void clockText() {
    QFETCH(qint64, ms);
    QFETCH(QString, text);
    QCOMPARE(RunClock::ClockText(ms), text);
  }
};

QTEST_GUILESS_MAIN(RunClockTest)
#include "tst_run_clock.moc"
