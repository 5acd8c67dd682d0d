#include <QtTest/QtTest>

#include "app/modFunc.h"
#include "buffer/Buffer.h"
#include "link/Busy.h"
#include "tests/ops/FunctionRig.h"
#include "tests/ops/OpsFixtures.h"

using namespace modFunc;

namespace {

constexpr int ChipBytes = 4096;
constexpr int Blocks = ChipBytes / 256;

const QList<QByteArray> ReadOpening{Hex("0000000456050032"), Hex("0000000653 01A03FF8C0")};

QList<QByteArray> Scan() {
  QList<QByteArray> frames = ReadOpening;
  for (int i = 0; i < Blocks; ++i) frames << ReadFrame(i, 0x08);
  return frames;
}

QList<QByteArray> ProgramFrames() {
  QList<QByteArray> frames{Hex("0000000456 0C0032"), Hex("0000000854 01A03FFAC0F8C0")};
  for (int k = 0; k < Blocks; ++k) {
    frames << Hex("0000010144") + QByteArray(reinterpret_cast<const char*>(&Buffer[k * 256]), 256);
    frames << Hex("0000000857") + char(k) + '\0' + char(k) + '\xFF' + Hex("080401");
  }
  return frames;
}

QList<QByteArray> LockRuns() {
  const QByteArray lock = Hex("000000034C FF00");
  const QList<QByteArray> run{Hex("0000000456 0C0032"),
                              Hex("0000000653 01A03FFBC0"),
                              lock,
                              Hex("0000000653 01A03FFB00"),
                              lock,
                              Hex("0000000653 01A03FF940"),
                              lock};
  return run + run;
}

// The frames of the run had nobody stopped it, the closing pair after the last left off.
QList<QByteArray> Uninterrupted(int index) {
  switch (index) {
    case 3:
      return ProgramFrames();
    case 5:
      return LockRuns();
    case 6:
      return Scan() + EndSessionFrames() + Scan();
    default:
      return Scan();
  }
}

int CountOf(const QList<QByteArray>& frames, char letter) {
  return int(std::count_if(frames.begin(), frames.end(),
                           [letter](const QByteArray& f) { return f.size() > 4 && f[4] == letter; }));
}

// How the stop is asked for: by the operations' own call, or as a user
// does, with the window's Stop button (Close otherwise) or Esc.
enum class StopBy { Call, Button, Esc };

struct StopCase {
  int index = 0;
  QString delay;  // the sim's --delay, so that the run lasts long enough to stop it
  QList<int> autoSteps;
  // The stop comes once this many progress values were shown, or, when
  // given, once line 0 ends with this text.
  int afterProgress = 0;
  QString afterLine0;
  int line = 0;
  QString text;
  Operation operation = Operation::Read;
  StopBy by = StopBy::Call;
};

}  // namespace

Q_DECLARE_METATYPE(StopCase)

// A stop asked for from a timer while a run goes on, as a click handled
// inside a wait would ask for it: the exchange in progress ends whole, the
// session is closed, the line says so, and what was transferred stays.
class StopTest : public QObject {
  Q_OBJECT

private slots:
  void stopsBetweenTwoExchanges_data() {
    QTest::addColumn<StopCase>("c");
    QTest::newRow("Read") << StopCase{0, "R:20", {}, 4, {}, 0, "Reading ...   Stopped.", Operation::Read};
    QTest::newRow("Program") << StopCase{3, "W:20", {}, 4, {}, 0, "Programming ...   Stopped.", Operation::Program};
    QTest::newRow("Verify") << StopCase{4, "R:20", {}, 4, {}, 0, "Verifying ...   Stopped.", Operation::Verify};
    // The runs of Lock share one session, closed once.
    QTest::newRow("Lock, in its second run")
        << StopCase{5, "L:20", {}, 4, {}, 0, "Locking ...   Stopped.", Operation::Lock};
    QTest::newRow("Auto, inside a step") << StopCase{
        6, "R:20", {2, 4}, 4, {}, 0, "Blank Checking ...   Stopped.", Operation::Blank};
    // Between two steps no session is open: the next step does not start.
    QTest::newRow("Auto, between two steps")
        << StopCase{6, "R:0", {2, 4}, 0, "OK!", 1, "   Stopped.", Operation::Verify};
    QTest::newRow("Read, Stop button")
        << StopCase{0, "R:20", {}, 4, {}, 0, "Reading ...   Stopped.", Operation::Read, StopBy::Button};
    QTest::newRow("Program, Stop button")
        << StopCase{3, "W:20", {}, 4, {}, 0, "Programming ...   Stopped.", Operation::Program, StopBy::Button};
    QTest::newRow("Verify, Esc")
        << StopCase{4, "R:20", {}, 4, {}, 0, "Verifying ...   Stopped.", Operation::Verify, StopBy::Esc};
  }
  void stopsBetweenTwoExchanges() {
    QFETCH(StopCase, c);
    const QByteArray pattern = ChipPattern(ChipBytes);
    // Verify and Program find the pattern in the buffer, Read and Blank on the chip.
    Buffer.fill(Untouched);
    if (c.index == 3 || c.index == 4) std::copy(pattern.begin(), pattern.end(), Buffer.begin());
    const auto bufferBefore = Buffer;
    const QList<QByteArray> uninterrupted = Uninterrupted(c.index);
    AutoCount = int16_t(c.autoSteps.size());
    for (int k = 0; k < c.autoSteps.size(); ++k) AutoSteps[k + 1] = int16_t(c.autoSteps[k]);
    const bool erasedChip = c.index == 3 || c.index == 6;
    FunctionRig rig({"27C32", "", "", 1, ChipBytes, 0, 0, 0}, {"--delay", c.delay},
                    erasedChip ? QByteArray() : pattern);
    QVERIFY2(rig.Failure().isEmpty(), qPrintable(rig.Failure()));

    bool asked = false, busyWhenAsked = false;
    QString buttonWhenAsked;
    QTimer probe;
    connect(&probe, &QTimer::timeout, [&] {
      const bool due = c.afterLine0.isEmpty() ? rig.window->ProgressShown.size() >= c.afterProgress
                                              : rig.window->Lines()[0].endsWith(c.afterLine0);
      if (asked || !due) return;
      asked = true;
      busyWhenAsked = LinkBusy();
      QPushButton* button = rig.window->cmdClose;
      buttonWhenAsked = button->text() + (button->isEnabled() ? "" : " (disabled)") +
                        (rig.window->cmdRun->isEnabled() ? ", Run enabled" : "");
      switch (c.by) {
        case StopBy::Call:
          rig.window->Ops().RequestStop();
          break;
        case StopBy::Button:
          button->click();
          break;
        case StopBy::Esc:
          QTest::keyClick(rig.window.get(), Qt::Key_Escape);
          break;
      }
    });
    probe.start(5);
    rig.Run(c.index);
    probe.stop();

    QVERIFY(asked && busyWhenAsked);
    QCOMPARE(buttonWhenAsked, QString("Stop"));
    QVERIFY(!LinkBusy());
    const QList<QByteArray> frames = rig.Frames();
    for (const QByteArray& frame : frames) {
      const int length = frame.size() < 5 ? -1 : (uint8_t(frame[2]) << 8) | uint8_t(frame[3]);
      QVERIFY2(frame.size() == 4 + length, qPrintable("not a whole frame: " + frame.toHex(' ')));
    }
    // What went out is the start of the uninterrupted run, then the closing pair.
    QVERIFY(frames.size() >= 4);
    QCOMPARE(frames.mid(frames.size() - 2), EndSessionFrames());
    const int sent = int(frames.size()) - 2;
    QUORVEN_COMPARE_FRAMES(frames.mid(0, sent), uninterrupted.mid(0, sent));
    QVERIFY2(sent > 2 && sent < uninterrupted.size(), qPrintable(QString("%1 frames before the closing").arg(sent)));
    QCOMPARE(CountOf(frames, 'S') - CountOf(uninterrupted.mid(0, sent), 'S'), 1);

    QStringList lines(6, QString());
    if (c.line > 0) lines[0] = "Blank Checking ...   OK!";
    lines[c.line] = c.text;
    QCOMPARE(rig.window->Lines(), lines);
    QVERIFY(rig.window->Ops().OpFailed);
    QCOMPARE(rig.window->Ops().Outcome().result, OperationOutcome::Stopped);
    QCOMPARE(rig.window->Ops().Outcome().operation, c.operation);
    QVERIFY(rig.window->isVisible() && rig.window->cmdRun->isEnabled() && rig.window->cmdClose->isEnabled());
    QCOMPARE(rig.window->cmdClose->text(), QString("Close"));

    // The reply to every block asked for was taken whole.
    const int blocksRead = CountOf(frames, 'R');
    if (c.index == 0) {
      QCOMPARE(QByteArray(reinterpret_cast<const char*>(Buffer.data()), blocksRead * 256),
               pattern.left(blocksRead * 256));
      QVERIFY(std::all_of(Buffer.begin() + blocksRead * 256, Buffer.end(), [](uint8_t b) { return b == Untouched; }));
      QVERIFY(!rig.main->BufferEditor());
    } else {
      QVERIFY(Buffer == bufferBefore);
    }
    if (c.index == 3) {
      const int written = CountOf(frames, 'W') * 256;
      QCOMPARE(rig.sim.ChipImage().left(written), pattern.left(written));
      QCOMPARE(rig.sim.ChipImage().mid(written), QByteArray(ChipBytes - written, char(0xFF)));
    }
    QUORVEN_ASSERT_NO_MODAL_LEFT(rig.answerer);

    // Once the run is over the button closes the window again.
    QTest::keyClick(rig.window.get(), Qt::Key_Escape);
    QVERIFY(!rig.window->isVisible());
  }

  // A stop asked for before Run, or by the run before, does not stop the next one.
  void clearedAtTheStartOfEachRun() {
    FunctionRig rig({"chip", "", "", 1, 256, 0, 0, 0});
    QVERIFY2(rig.Failure().isEmpty(), qPrintable(rig.Failure()));
    rig.window->Ops().RequestStop();
    rig.Run(Operation::Blank);
    QCOMPARE(rig.window->Lines()[0], QString("Blank Checking ...   OK!"));
    QCOMPARE(rig.window->Ops().Outcome().result, OperationOutcome::Succeeded);
    QUORVEN_ASSERT_NO_MODAL_LEFT(rig.answerer);
  }
};

QTEST_MAIN(StopTest)
#include "tst_stop.moc"
