// The CRC-32 of a 64 KiB range (aim: well under 1 ms), and saving and loading
// the whole buffer as S-records, each the best of several runs.
#include <QElapsedTimer>
#include <algorithm>
#include <cstdio>
#include <functional>

#include "buffer/Buffer.h"
#include "buffer/Crc32.h"
#include "files/FileWriters.h"
#include "files/SRecordReader.h"

using namespace modFunc;

namespace {

// The shortest run counts because interruptions only ever lengthen one. The starting 1e18 lies
// above any real time, so the first run replaces it.
double BestMicroseconds(int runs, const std::function<void()>& work) {
  double best = 1e18;
  for (int i = 0; i < runs; ++i) {
    QElapsedTimer timer;
    timer.start();
    work();
    best = std::min(best, timer.nsecsElapsed() / 1000.0);
  }
  return best;
}

}  // namespace

int main() {
  // The second term shifts the pattern from one 256-byte page to the next: address 0 holds 00,
  // address 256 holds 3333 mod 256 = 05.
  for (int a = 0; a < BufferSize; ++a) Buffer[a] = uint8_t(a * 13 + (a >> 8) * 5);

  volatile uint32_t crc = 0;
  const double crcUs = BestMicroseconds(200, [&] { crc = BufferCrc32(65536); });
  // Bytes per microsecond are megabytes per second: 100 us would print as 655 MB/s.
  std::printf("CRC-32 of 64 KiB:             %8.1f us (%.0f MB/s), %08X\n", crcUs, 65536 / crcUs,
              unsigned(crc));

  QByteArray text;
  const double writeUs = BestMicroseconds(20, [&] { text = SRecordFileText(BufferSize, "bench.s28"); });
  std::printf("S-records of the whole buffer: %8.1f us to write %lld bytes\n", writeUs, qlonglong(text.size()));

  bool failed = false;
  // A returned value counts as failure, and one is enough to mark the figure and the exit status.
  const double readUs = BestMicroseconds(20, [&] { failed = failed || ReadSRecordFile(text, 0, 0).has_value(); });
  std::printf("                               %8.1f us to read them back%s\n", readUs, failed ? " (FAILED)" : "");
  return failed ? 1 : 0;
}
