/*
 * Runs the same two checks against two FunctionView implementations, the real function window and
 * the console view. A data row carries just an implementation's name; Make turns it into a
 * ViewFixture, which pairs the view with the DeviceOperations that drive it. Control goes from the
 * test into the operations or the view's timer, and results come back through WaitDone, the
 * outcome and MsgText. The device table, the selection and the connection flag are globals, so
 * init sets them afresh before a fixture is built.
 */
#include <QElapsedTimer>
#include <QtTest/QtTest>

#include <functional>
#include <memory>

#include "app/modFunc.h"
#include "cli/Console.h"
#include "cli/ConsoleView.h"
#include "ops/DeviceOperations.h"
#include "tests/support/ModalAnswerer.h"
#include "ui/frmFunction.h"

using namespace modFunc;

namespace {

// One implementation of FunctionView with the operations it draws.
class ViewFixture {
public:
  virtual ~ViewFixture() = default;
  virtual FunctionView& View() = 0;
  virtual DeviceOperations& Ops() = 0;
};

class WindowFixture final : public ViewFixture {
public:
  FunctionView& View() override { return window; }
  DeviceOperations& Ops() override { return window.Ops(); }

private:
  frmFunction window{nullptr};
};

class ConsoleFixture final : public ViewFixture {
public:
  // View and operations need each other: ops is built from view, so view can learn of ops no
  // earlier than here, once the members exist.
  ConsoleFixture() { view.Attach(ops); }
  FunctionView& View() override { return view; }
  DeviceOperations& Ops() override { return ops; }

private:
  Console console{true, false};
  ConsoleView view{console};
  DeviceOperations ops{view};
};

const std::pair<const char*, std::function<std::unique_ptr<ViewFixture>()>> ViewImplementations[] = {
    {"function window", [] { return std::make_unique<WindowFixture>(); }},
    {"command line", [] { return std::make_unique<ConsoleFixture>(); }},
};

void AddImplementations() {
  QTest::addColumn<QString>("implementation");
  for (const auto& [name, make] : ViewImplementations) QTest::newRow(name) << QString(name);
}

std::unique_ptr<ViewFixture> Make(const QString& implementation) {
  for (const auto& [name, make] : ViewImplementations)
    if (implementation == name) return make();
  return nullptr;
}

const DeviceInfo Chip8K{"27C64", "", "", 1, 8192, 0, 0, 0};

}  // namespace

// What every FunctionView does, as the operations rely on it: its wait timer
// ends a pause once, no earlier than asked, and every report returns so that
// the run goes on to its end.
class FunctionViewContractTest : public QObject {
  Q_OBJECT

  std::unique_ptr<ModalAnswerer> answerer;
  // A member rather than a local, so that cleanup still destroys it when a failed check returns
  // early from the test.
  std::unique_ptr<ViewFixture> fixture;

private slots:
  void init() {
    answerer = std::make_unique<ModalAnswerer>();
    Devices = {};
    Devices[1] = Chip8K;
    DeviceCount = SelectedDevice = 1;
    Connected = false;
  }
  void cleanup() {
    fixture.reset();
    answerer->TakeMessages();
    QUORVEN_ASSERT_NO_MODAL_LEFT(*answerer);
  }

  void waitTimerTicksOnceAfterItsTime_data() { AddImplementations(); }
  void waitTimerTicksOnceAfterItsTime() {
    QFETCH(QString, implementation);
    fixture = Make(implementation);
    DeviceOperations& ops = fixture->Ops();
    for (const int ms : {100, 200}) {
      ops.WaitDone = false;
      QElapsedTimer clock;
      // Started before the timer, so the measured time covers the whole pause and cannot come out
      // too short through the test's own doing.
      clock.start();
      fixture->View().StartWaitTimer(ms);
      QVERIFY(QTest::qWaitFor([&] { return ops.WaitDone; }, 5000));
      QVERIFY2(clock.elapsed() >= ms, qPrintable(QString("%1 ms after a pause of %2").arg(clock.elapsed()).arg(ms)));
      ops.WaitDone = false;
      // A repeating timer of 100 ms would tick again within these 150 ms.
      QTest::qWait(ms + 50);
      QVERIFY2(!ops.WaitDone, "the timer ticked a second time");
    }
  }

  // The reports return, and so a run that cannot send anything still ends
  // with its outcome and its lines.
  void runsEndWhateverTheyReport_data() {
    QTest::addColumn<QString>("implementation");
    QTest::addColumn<int>("selected");
    QTest::addColumn<int>("result");
    QTest::addColumn<QString>("line");
    for (const auto& [name, make] : ViewImplementations) {
      QTest::addRow("%s, no device", name) << QString(name) << 0 << int(OperationOutcome::Refused) << QString();
      QTest::addRow("%s, line lost", name)
          << QString(name) << 1 << int(OperationOutcome::CommunicationFailure) << QString("   Device Fault!");
    }
  }
  void runsEndWhateverTheyReport() {
    QFETCH(QString, implementation);
    QFETCH(int, selected);
    QFETCH(int, result);
    QFETCH(QString, line);
    fixture = Make(implementation);
    // Row value 0 selects no device; 1 keeps the chip from init, whose run ends in a communication
    // failure while Connected is false.
    SelectedDevice = int16_t(selected);
    DeviceOperations& ops = fixture->Ops();
    for (const Operation operation : {Operation::Read, Operation::Program, Operation::Auto}) {
      AutoCount = 1;
      AutoSteps[1] = 2;
      const OperationOutcome outcome = ops.Run(RowOf(operation));
      QCOMPARE(int(outcome.result), result);
      QCOMPARE(ops.MsgText(0), line);
      // The three runs share one ops, so text left over from an earlier run would show up here.
      for (int k = 1; k < DeviceOperations::MsgLines; ++k) QCOMPARE(ops.MsgText(k), QString());
    }
  }
};

QTEST_MAIN(FunctionViewContractTest)
#include "tst_function_view_contract.moc"
