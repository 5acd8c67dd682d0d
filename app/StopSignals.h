#pragma once
#include <QSocketNotifier>
#include <functional>
#include <memory>

// SIGINT, SIGTERM and SIGHUP as events of the event loop that every wait of
// the program already runs: the signal handler only writes a byte into a
// pipe, and the handler set here runs from the loop, between two events, so
// it can ask the operation in progress to stop without cutting an exchange.
// SIGPIPE is ignored for the same reason. The signals and the pipe are
// POSIX calls and this is their one home: where they do not exist, no
// signal is taken and Interrupted stays false.
class StopSignals {
public:
  StopSignals();
  ~StopSignals();
  StopSignals(const StopSignals&) = delete;
  StopSignals& operator=(const StopSignals&) = delete;

  // Runs in the event loop after each signal.
  void SetHandler(std::function<void()> handler) { onStop = std::move(handler); }
  bool Interrupted() const { return interrupted; }
  // How many signals came; a stop the program asked for itself is none.
  int SignalsTaken() const { return signalsTaken; }
  // The program stops itself as a signal would stop it (its reader went
  // away): the handler runs once, unless a stop is already under way.
  void RequestStop();

private:
  void TakeSignal();

  std::unique_ptr<QSocketNotifier> notifier;
  std::function<void()> onStop;
  bool interrupted = false;
  int signalsTaken = 0;
};

// A reader that went away (quorven-cli ... | head -1) makes a write fail
// instead of ending the program.
void IgnoreBrokenPipe();
