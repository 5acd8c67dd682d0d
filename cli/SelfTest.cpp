/*
 * Supplies what a self-test run needs around the chip operations: the step order, a random image,
 * the comparison of what was read with it, and the lines to print. The functions keep nothing of a
 * run between calls, so the caller runs and times the steps and passes in the results.
 */
#include "cli/SelfTest.h"

#include <QRandomGenerator>
#include <algorithm>

namespace SelfTest {

const std::vector<Operation>& Steps() {
  static const std::vector<Operation> steps{Operation::Erase, Operation::Blank, Operation::Program, Operation::Verify,
                                            Operation::Read};
  return steps;
}

// Blocks are 256 bytes from address 0 and the last may be shorter: size 300 gives 0 to 255 and 256
// to 299. A negative size gives an empty image.
QByteArray RandomImage(int size) {
  QByteArray image(std::max(size, 0), '\0');
  QRandomGenerator* random = QRandomGenerator::global();
  for (char& byte : image) byte = char(random->bounded(256));
  // A block the random bytes left all FF would be a block never tested.
  for (int first = 0; first < image.size(); first += 256)
    if (std::all_of(image.begin() + first, image.begin() + std::min<int>(first + 256, image.size()),
                    [](char b) { return uint8_t(b) == 0xFF; }))
      image[first] = 0x00;
  return image;
}

QString StepLine(const QString& step, const QString& verdict, double seconds, double limitSeconds) {
  // A limit of zero or less leaves the ratio out, so nothing is divided by zero; 3 s against 4 s
  // gives " (0.75)".
  const QString ratio = limitSeconds > 0 ? QString(" (%1)").arg(seconds / limitSeconds, 0, 'f', 2) : QString();
  return QString("%1: %2 in %3 s; the line allows %4 s%5")
      .arg(step, verdict)
      .arg(seconds, 0, 'f', 3)
      .arg(limitSeconds, 0, 'f', 3)
      .arg(ratio);
}

QString VerdictLine(ExitCode code, const QString& endedAt) {
  if (code == ExitSucceeded) return "Self-test passed.";
  return QString(code == ExitStopped ? "Self-test stopped: %1" : "Self-test failed: %1").arg(endedAt);
}

int FirstDifference(const QByteArray& image, const QByteArray& bytes) {
  // A difference in length counts too: four image bytes against the same first three give 3.
  const auto at = std::mismatch(image.begin(), image.end(), bytes.begin(), bytes.end());
  return at.first == image.end() && at.second == bytes.end() ? -1 : int(at.first - image.begin());
}

}  // namespace SelfTest
