#include "sim/Options.h"
#include "sim/Unit.h"

#include <csignal>
#include <cstdio>
#include <sys/prctl.h>
#include <unistd.h>

namespace {

volatile std::sig_atomic_t stopRequested = 0;

extern "C" void OnStopSignal(int) { stopRequested = 1; }

}  // namespace

int main(int argc, char** argv) {
  const pid_t parent = ::getppid();
  sim::Options options;
  std::string error;
  if (!sim::ParseOptions(argc, argv, options, error)) {
    std::fprintf(stderr, "quorven-sim: %s\n", error.c_str());
    return 2;
  }
  if (options.help) {
    std::fputs(sim::HelpText().c_str(), stdout);
    return 0;
  }
  if (options.version) {
    std::puts("quorven-sim " QUORVEN_VERSION);
    return 0;
  }
  // A test that stops reading the path lines must not kill the unit.
  std::signal(SIGPIPE, SIG_IGN);
  // The stop signals stay blocked except while the unit sleeps in ppoll, so
  // one that arrives mid-answer is handled at the next sleep, never lost.
  sigset_t stopSignals, waitMask;
  sigemptyset(&stopSignals);
  for (const int s : {SIGINT, SIGTERM, SIGHUP}) sigaddset(&stopSignals, s);
  sigprocmask(SIG_BLOCK, &stopSignals, &waitMask);
  for (const int s : {SIGINT, SIGTERM, SIGHUP}) sigdelset(&waitMask, s);
  struct sigaction action {};
  action.sa_handler = OnStopSignal;
  sigemptyset(&action.sa_mask);
  for (const int s : {SIGINT, SIGTERM, SIGHUP}) sigaction(s, &action, nullptr);
  // A parent that is already gone by now sends no signal: look once.
  if (options.withParent && (::prctl(PR_SET_PDEATHSIG, SIGTERM) != 0 || ::getppid() != parent)) return 0;

  // The pacing sleeps to the nanosecond; the kernel's default slack of
  // 50 us would add itself to nearly every paced byte's wake and make the
  // line look slower than its baud rate.
  ::prctl(PR_SET_TIMERSLACK, 1UL);

  sim::Unit unit(options);
  return unit.Run(stopRequested, waitMask);
}
