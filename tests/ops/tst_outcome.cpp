/*
 * Runs operations against a simulated device and checks the outcome record a run leaves behind,
 * not the text in the window. Rows built in outcome_data() reach outcome() through Qt's test
 * columns; there the global Buffer and Auto sequence are set first, then a FunctionRig is built
 * and run, and the window's Outcome() is compared field by field. Two further tests check the
 * operation table and a run started with no selection. The globals outlive a row, so outcome()
 * sets them again for each one.
 */
#include <QtTest/QtTest>

#include "app/modFunc.h"
#include "buffer/Buffer.h"
#include "ops/OperationTable.h"
#include "tests/ops/FunctionRig.h"

using namespace modFunc;

namespace {

struct OutcomeCase {
  int index = 0;
  DeviceInfo device;
  QStringList simOptions;
  QList<int> autoSteps;
  OperationOutcome::Result result = OperationOutcome::Succeeded;
  Operation operation = Operation::Read;
  // -1 means that no address is expected; 0 could not serve, being a valid chip address.
  int32_t address = -1;
  QString reason;
};

DeviceInfo Chip(int16_t algorithm, int32_t size) { return {"chip", "", "", algorithm, size, 8, 0, 0}; }

OutcomeCase Case(int index, const DeviceInfo& device, const QStringList& simOptions, const QList<int>& autoSteps,
                 OperationOutcome::Result result, Operation operation, int32_t address = -1,
                 const QString& reason = {}) {
  return {index, device, simOptions, autoSteps, result, operation, address, reason};
}

}  // namespace

// Lets QVariant carry the struct, which addColumn and QFETCH need. The macro specialises a Qt
// template, so it has to stand outside the unnamed namespace.
Q_DECLARE_METATYPE(OutcomeCase)

// What a run hands back to its front end: the kind of ending, the operation
// (inside Auto the step) it belongs to, the failing address, the reason for a
// refusal. The window shows the same runs as it always has.
class OutcomeTest : public QObject {
  Q_OBJECT

private slots:
  void operationTable() {
    QStringList captions, verbs;
    for (const OperationInfo& info : Operations()) {
      // The list's size before the append is the row's index, so this ties the row order to the
      // enum's values.
      QCOMPARE(int(info.operation), captions.size());
      captions << info.caption;
      verbs << info.verb;
    }
    QCOMPARE(captions, (QStringList{"Read", "Erase", "Blank", "Program", "Verify", "Lock", "Auto"}));
    QCOMPARE(verbs, (QStringList{"read", "erase", "blank", "program", "verify", "lock", "auto"}));
    const std::vector<OperationInfo> steps = AutoStepOperations();
    // Six steps for seven operations: Auto is left out, so a sequence cannot contain itself.
    QCOMPARE(int(steps.size()), 6);
    for (int code = 0; code < 6; ++code) QCOMPARE(int(steps[size_t(code)].operation), code);
    // The codes auto.cfg stores, whatever the rows' order.
    for (int code = 0; code < 6; ++code) QCOMPARE(OperationOfAutoCode(code), std::optional<Operation>(Operation(code)));
    // 6 is Auto's own enum value, yet as a step code it yields nothing, just like -1 and 7.
    for (const int code : {-1, 6, 7}) QCOMPARE(OperationOfAutoCode(code), std::optional<Operation>());
    QCOMPARE(OperationInfoOf(Operation::Auto).autoCode, std::optional<int>());
  }

  void outcome_data() {
    QTest::addColumn<OutcomeCase>("c");
    using R = OperationOutcome;
    const auto row = [](const char* name, const OutcomeCase& c) { QTest::newRow(name) << c; };
    row("Read", Case(0, Chip(1, 1024), {}, {}, R::Succeeded, Operation::Read));
    row("Read, no answer", Case(0, Chip(1, 1024), {"--silent-to", "R"}, {}, R::CommunicationFailure, Operation::Read));
    row("Blank error at 1234",
        Case(2, Chip(1, 8192), {"--stuck", "0x1234=0x7F"}, {}, R::ChipFailure, Operation::Blank, 0x1234));
    row("Verify error at 01A3",
        Case(4, Chip(1, 1024), {"--stuck", "0x1A3=0x00"}, {}, R::ChipFailure, Operation::Verify, 0x1A3));
    row("Program error at 01A0",
        Case(3, Chip(1, 1024), {"--w-error", "0x1A0"}, {}, R::ChipFailure, Operation::Program, 0x1A0));
    // Without the address bytes the failure still counts as the chip's, but the address stays -1.
    row("Program error without its address",
        Case(3, Chip(1, 1024), {"--w-error", "0x1A0", "--w-short", "0"}, {}, R::ChipFailure, Operation::Program, -1));
    row("Program, a status of 'X'",
        Case(3, Chip(1, 1024), {"--w-reply", "0x58"}, {}, R::CommunicationFailure, Operation::Program));
    row("Erase, code 25", Case(1, Chip(25, 1024), {}, {}, R::Refused, Operation::Erase, -1, "Function not supported!"));
    row("Lock, code 20", Case(5, Chip(20, 1024), {}, {}, R::Refused, Operation::Lock, -1, "Function not supported!"));
    row("Program, code 45",
        Case(3, Chip(45, 1024), {}, {}, R::Refused, Operation::Program, -1, "Function not supported!"));
    row("Auto, every step succeeds", Case(6, Chip(1, 512), {}, {1, 2, 4}, R::Succeeded, Operation::Auto));
    row("Auto, empty",
        Case(6, Chip(1, 512), {}, {}, R::Refused, Operation::Auto, -1, "The Auto sequence has no steps."));
    // Blank (code 2) fails at 0x105 and ends the sequence before Verify (code 4); the outcome
    // names Blank and not Auto.
    row("Auto, the blank error ends it",
        Case(6, Chip(1, 512), {"--stuck", "0x105=0x00"}, {1, 2, 4}, R::ChipFailure, Operation::Blank, 0x105));
    // Steps that do not succeed but do not stop the sequence: the first of them.
    row("Auto, a communication failure it ran past",
        Case(6, Chip(1, 512), {"--silent-to", "R"}, {4, 1}, R::CommunicationFailure, Operation::Verify));
    // Code 5 is Lock, refused for algorithm 30; the Blank after it succeeds, yet the refusal
    // remains the outcome.
    row("Auto, a refused step it ran past",
        Case(6, Chip(30, 512), {}, {5, 2}, R::Refused, Operation::Lock, -1, "Function not supported!"));
    // Code 9 matches no operation, so the refusal is booked on Auto itself.
    row("Auto, an unknown step code", Case(6, Chip(1, 512), {}, {9}, R::Refused, Operation::Auto, -1,
                                           "The Auto sequence holds the unknown step code 9."));
    // The step that ends the sequence outweighs one it ran past.
    row("Auto, a refusal, then the blank error",
        Case(6, Chip(30, 512), {"--stuck", "0x10=0x00"}, {5, 2}, R::ChipFailure, Operation::Blank, 0x10));
  }
  void outcome() {
    QFETCH(OutcomeCase, c);
    Buffer.fill(0xFF);
    AutoCount = int16_t(c.autoSteps.size());
    // AutoSteps counts from 1: {1, 2, 4} goes to slots 1 to 3 with AutoCount 3. Rows without steps
    // set the count to 0, which leaves older slots in place but out of the sequence.
    for (int k = 0; k < c.autoSteps.size(); ++k) AutoSteps[k + 1] = int16_t(c.autoSteps[k]);
    FunctionRig rig(c.device, c.simOptions);
    QVERIFY2(rig.Failure().isEmpty(), qPrintable(rig.Failure()));
    rig.Run(c.index);

    const OperationOutcome& outcome = rig.window->Ops().Outcome();
    QCOMPARE(outcome.result, c.result);
    QCOMPARE(outcome.operation, c.operation);
    QCOMPARE(outcome.address, c.address);
    QCOMPARE(outcome.reason, c.reason);
    QCOMPARE(outcome.Ok(), c.result == OperationOutcome::Succeeded);
    rig.answerer.TakeMessages();
    QUORVEN_ASSERT_NO_MODAL_LEFT(rig.answerer);
  }

  // Clicks the button directly, since rig.Run() is given an operation to run and here none may be
  // selected.
  void nothingSelected() {
    FunctionRig rig(Chip(1, 1024));
    QVERIFY2(rig.Failure().isEmpty(), qPrintable(rig.Failure()));
    rig.window->listFunction->clearSelection();
    rig.window->cmdRun->click();
    // No frame at all: the refusal comes before anything is sent to the device.
    QVERIFY(rig.Frames().isEmpty());
    QCOMPARE(rig.window->Ops().Outcome().result, OperationOutcome::Refused);
    QCOMPARE(rig.window->Ops().Outcome().reason, QString("No operation is selected."));
    QUORVEN_ASSERT_NO_MODAL_LEFT(rig.answerer);
  }
};

QTEST_MAIN(OutcomeTest)
#include "tst_outcome.moc"
