#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QtTest/QtTest>
#include <csignal>

// A process killed with SIGKILL at any moment while it saves leaves each of
// its files either as it was or as it was meant to become, never cut short.
class SaveKilledTest : public QObject {
  Q_OBJECT

  static QByteArray Content(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
  }

private slots:
  void killedWhileSavingLeavesWholeFiles() {
    const QByteArray settings[] = {"1\r\n17\r\n2\r\n\"1.0\"\r\n\"18/12/2026\"\r\n",
                                   "16\r\n50\r\n49\r\n\"1.0\"\r\n\"18/12/2026\"\r\n"};
    QByteArray autoSeq[2] = {"4\r\n1\r\n2\r\n3\r\n4\r\n", "20\r\n"};
    for (int k = 0; k < 20; ++k) autoSeq[1] += "5\r\n";

    QTemporaryDir dir;
    for (int round = 0; round < 40; ++round) {
      QProcess saver;
      saver.start(QUORVEN_SAVE_LOOP_PATH, {dir.path()});
      QVERIFY(saver.waitForReadyRead(10000));
      QTest::qSleep(int(QRandomGenerator::global()->bounded(15)));
      ::kill(pid_t(saver.processId()), SIGKILL);
      QVERIFY(saver.waitForFinished(5000));
      const QByteArray cfg = Content(dir.filePath("quorven.cfg"));
      const QByteArray aut = Content(dir.filePath("auto.cfg"));
      QVERIFY2(cfg == settings[0] || cfg == settings[1], cfg.constData());
      QVERIFY2(aut == autoSeq[0] || aut == autoSeq[1], aut.constData());
    }
  }
};

QTEST_GUILESS_MAIN(SaveKilledTest)
#include "tst_save_killed.moc"
