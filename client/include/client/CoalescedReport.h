// Says in the log how many of the network's records the session's route
// merged or replaced while the window was behind (SessionEventRoute), once
// the flood is over: on the first tick of the main window's report timer
// that finds nothing more merged or replaced since the tick before. A flood
// that goes on is counted once every kEveryMs meanwhile. The lines are the
// client's own: they never count against the budget of the server's lines,
// which a flood has spent.
#pragma once

#include <cstdint>

#include "client/SessionEventRoute.h"

namespace kt::client {

class CoalescedReport {
 public:
  using Coalesced = SessionEventRoute::Coalesced;

  static constexpr unsigned kTickMs = 1000;
  static constexpr std::uint64_t kEveryMs = 60'000;

  // Whether records were merged or replaced that no line has counted yet.
  bool Unsaid(const Coalesced& now) const { return now != said_; }
  // The report timer has been started at `ticks`.
  void Begin(const Coalesced& now, std::uint64_t ticks);
  // A tick of the report timer at `ticks`; true once everything is said (the
  // timer may stop).
  bool Tick(const Coalesced& now, std::uint64_t ticks);
  // Says at once what no line has counted yet (the window is going).
  void Flush(const Coalesced& now);

 private:
  void Say(const Coalesced& now);

  Coalesced said_;  // counted by the lines so far
  Coalesced seen_;  // at the last tick
  std::uint64_t said_at_ = 0;
};

}  // namespace kt::client
