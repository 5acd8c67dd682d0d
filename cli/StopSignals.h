#pragma once
#include <QSocketNotifier>
#include <functional>
#include <memory>

// SIGINT, SIGTERM and SIGHUP as events of the event loop that every wait of
// the program already runs: the signal handler only writes a byte into a
// pipe, and the handler set here runs from the loop, between two events, so
// it can ask the operation in progress to stop without cutting an exchange.
// SIGPIPE is ignored for the same reason.
class StopSignals {
public:
  StopSignals();
  ~StopSignals();
  StopSignals(const StopSignals&) = delete;
  StopSignals& operator=(const StopSignals&) = delete;

  // Runs in the event loop after each signal.
  void SetHandler(std::function<void()> handler) { onStop = std::move(handler); }
  bool Interrupted() const { return interrupted; }

private:
  void TakeSignal();

  std::unique_ptr<QSocketNotifier> notifier;
  std::function<void()> onStop;
  bool interrupted = false;
};
