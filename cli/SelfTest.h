#pragma once
#include <QByteArray>
#include <QString>
#include <vector>

#include "ops/OperationTable.h"
#include "production/ExitCodes.h"

// quorven-cli selftest: how the owner of a unit proves a build on it, with a
// chip that may be wiped. Erase (where the device has it), Blank check,
// Program of a random image, Verify, and a Read compared with the image,
// each timed against what the line allows.
namespace SelfTest {

constexpr int Baud = 57600;

// The steps in running order.
const std::vector<Operation>& Steps();

// Random bytes, none of whose blocks is blank, so that every block is written.
QByteArray RandomImage(int size);

// One step's line, e.g. "Verify: passed in 13.012 s; the line allows 12.906 s (1.01)".
QString StepLine(const QString& step, const QString& verdict, double seconds, double limitSeconds);

// The run's last line: "Self-test passed.", else the step it ended at,
// "Self-test failed: Verify" or "Self-test stopped: Program".
QString VerdictLine(ExitCode code, const QString& endedAt);

// The first address where bytes differs from image, or -1.
int FirstDifference(const QByteArray& image, const QByteArray& bytes);

}  // namespace SelfTest
