/*
 * Runs the unit as a single loop that reads input, answers frames, sends noise and then sleeps
 * until the next thing is due. Bytes pass from the line through the input pacer into the frame
 * reader; each frame is judged for faults and, unless one stops it, answered by the protocol and
 * queued for the line. A failed line or a hang-up fault clears the state of the exchange and sets
 * replugAt, and the loop opens the line again once that time has come. The chip is kept across a
 * replug and saved when the loop ends.
 */
#include "sim/Unit.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <poll.h>
#include <vector>

namespace sim {

namespace {

void Complain(const std::string& text) { std::fprintf(stderr, "quorven-sim: %s\n", text.c_str()); }

}  // namespace

// Members are built in the order the header declares them, so chip exists before protocol takes a
// reference to it. Options are kept by reference and must outlive the unit.
Unit::Unit(const Options& options)
    : options(options),
      chip(options.size, options.stuck, options.dumpPath, options.flash),
      line(options.linkPath),
      protocol(options, chip),
      faults(options),
      replies(options.baud, options.burst),
      inputPacer(options.baud) {}

int Unit::Run(const volatile std::sig_atomic_t& stop, const sigset_t& waitMask) {
  std::string error;
  // The chain stops at the first failure, so the device path is printed only once the log is open
  // and the chip's content is in place.
  const bool ready = log.Open(options.logPath, error) &&
                     (options.loadPath.empty() ? chip.Save(error) : chip.Load(options.loadPath, error)) &&
                     Plug(error);
  if (!ready) {
    Complain(error);
    return 1;
  }
  int status = 0;
  bool readable = false;
  while (!stop) {
    const TimePoint now = Clock::now();
    if (replugAt && now >= *replugAt) {
      replugAt.reset();
      // A replug that fails ends the loop with status 1, but the chip is still saved below.
      if (!Plug(error)) {
        Complain(error);
        status = 1;
        break;
      }
    }
    // Receiving comes first so that Pump can send a new answer in the same pass. If Receive itself
    // pulls the cable, the queue and the noise are already cleared, and the two calls after it
    // leave the line alone.
    if (line.IsOpen() && (!Receive(now, readable) || !replies.Pump(line, now) || !SendNoise(now))) {
      Complain("the line failed; pulling the cable");
      PullCable(now);
    }
    readable = Sleep(waitMask);
  }
  if (!chip.Save(error)) Complain(error);
  line.HangUp();
  return status;
}

bool Unit::Plug(std::string& error) {
  const std::vector<uint8_t> stale(static_cast<size_t>(options.stale), '?');
  if (!line.Open(stale, error)) return false;
  std::printf("%s\n", line.DevicePath().c_str());
  // A piped stdout is buffered in full, so without the flush a program reading the path would keep
  // waiting for it.
  std::fflush(stdout);
  return true;
}

void Unit::PullCable(TimePoint now) {
  line.HangUp();
  noiseAt.reset();
  replies.Clear();
  reader.Reset();
  inputPacer.Stop();
  protocol.PowerCycle();
  replugAt = now + Millis(options.replugMs);
}

bool Unit::Receive(TimePoint now, bool readable) {
  // Only an idle pacer is started, since a second Begin would push back the byte already on its
  // way. At 57600 baud the first byte is due 173611 ns after the start.
  if (readable && inputPacer.On() && !inputPacer.Running()) inputPacer.Begin(now);
  if (readable || inputPacer.Running()) {
    uint8_t chunk[512];
    for (;;) {
      // Without pacing Due gives the largest size_t, so the chunk size is the limit and the loop
      // runs until a short read.
      const size_t allowed = std::min(sizeof chunk, inputPacer.Due(now));
      if (allowed == 0) break;
      bool failed = false;
      const size_t got = line.Read(chunk, allowed, failed);
      if (failed) return false;
      inputPacer.Passed(got);
      reader.Append(chunk, got, now);
      if (got < allowed) {
        inputPacer.Stop();
        break;
      }
    }
  }
  // Handle may pull the cable, so the line is checked before each frame.
  while (line.IsOpen()) {
    std::optional<Received> next = reader.Next();
    if (!next) next = reader.DropIdle(now);
    if (!next) break;
    Handle(*next, now);
  }
  return true;
}

void Unit::Handle(const Received& received, TimePoint now) {
  // Bytes that form no frame are logged too, but get no answer.
  log.Record(received.bytes);
  if (!received.isFrame) return;
  const char letter = static_cast<char>(received.bytes[4]);
  switch (faults.Judge(letter)) {
    case Faults::Verdict::HangUp:
      PullCable(now);
      return;
    case Faults::Verdict::Ignore:
      return;
    case Faults::Verdict::Reset: {
      // The identify answer, held back by the fault's ms, takes the place of an answer to this
      // frame.
      protocol.PowerCycle();
      Reply identity = protocol.Identify();
      identity.front().delayMs = faults.ChosenNow(options.reset, letter)->ms;
      replies.Add(std::move(identity), now);
      return;
    }
    case Faults::Verdict::Answer: {
      Reply reply = protocol.Answer(received.bytes, faults.ChosenNow(options.repeatBlock, letter) != nullptr);
      faults.Shape(reply, letter);
      replies.Add(std::move(reply), now);
      // Noise that is already running keeps its timing; a second match does not restart it.
      if (const FrameFault* noise = faults.ChosenNow(options.noise, letter); noise && !noiseAt) {
        noiseAt = now + Millis(noise->ms);
        noiseEveryMs = noise->everyMs;
      }
      return;
    }
  }
}

bool Unit::SendNoise(TimePoint now) {
  if (!noiseAt || now < *noiseAt) return true;
  // As fast as the line takes them, or one byte each time one is due.
  uint8_t bytes[4096];
  const size_t count = noiseEveryMs > 0 ? 1 : sizeof bytes;
  for (size_t i = 0; i < count; ++i) {
    noiseState = noiseState * 1664525u + 1013904223u;
    bytes[i] = static_cast<uint8_t>(noiseState >> 24);
  }
  bool failed = false;
  const size_t put = line.Write(bytes, count, failed);
  noiseBlocked = put < count;
  // Counting from the due time keeps small delays from adding up, and max drops the intervals
  // missed. Due at 100 and every 10 ms, a write at 105 sets 110, while one at 130 sets 130.
  if (noiseEveryMs > 0 && put > 0) noiseAt = std::max(*noiseAt + Millis(noiseEveryMs), now);
  return !failed;
}

bool Unit::Sleep(const sigset_t& waitMask) {
  std::optional<TimePoint> until = replugAt;
  const auto sooner = [&until](std::optional<TimePoint> t) {
    if (t && (!until || *t < *until)) until = t;
  };
  pollfd fd{line.Descriptor(), 0, 0};
  if (line.IsOpen()) {
    sooner(reader.DropTime());
    sooner(replies.WakeTime());
    // While the pacer holds bytes back, POLLIN would report them at once and the loop would spin,
    // so the time of the next byte wakes it instead.
    if (inputPacer.Running())
      sooner(inputPacer.NextDue());
    else
      fd.events |= POLLIN;
    // POLLOUT is asked for only after a write fell short, because a port with room would end the
    // sleep at once.
    if (replies.WantsWritable() || (noiseAt && noiseBlocked)) fd.events |= POLLOUT;
    if (noiseAt && !noiseBlocked) sooner(noiseAt);
  }
  timespec timeout{};
  if (until) {
    const TimePoint now = Clock::now();
    // Exact: a rounded-up wake would add its rounding to every paced
    // exchange and make the line look slower than 57600 baud.
    const auto wait = std::max(*until - now, Clock::duration::zero());
    const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(wait).count();
    timeout.tv_sec = static_cast<time_t>(ns / 1'000'000'000);
    timeout.tv_nsec = static_cast<long>(ns % 1'000'000'000);
  }
  // With the line closed no descriptor is watched and this is a plain timed sleep until the
  // replug. With nothing due it waits without limit; a stop signal ends it with EINTR, and Run
  // then sees stop.
  const int ready = ::ppoll(&fd, line.IsOpen() ? 1 : 0, until ? &timeout : nullptr, &waitMask);
  if (ready < 0 && errno != EINTR) Complain(std::string("poll failed: ") + std::strerror(errno));
  if (ready <= 0) return false;
  // A hang-up or error on the master also counts as input, so the next read
  // finds it and the cable is pulled instead of polling a dead line.
  return (fd.revents & (POLLIN | POLLHUP | POLLERR | POLLNVAL)) != 0;
}

}  // namespace sim
