/*
 * Logs how many network reports were merged or replaced while the window fell behind. Begin sets
 * the baseline. Tick runs once per tick, logs at most every kEveryMs, and returns true once the
 * counts stop changing. Flush logs whatever is left. The last logged counts are kept in said_, so
 * each message gives only the increase since the previous one.
 */
#include "client/CoalescedReport.h"

#include "client/LogMessage.h"
#include "client/ServerLines.h"

namespace kt::client {

void CoalescedReport::Begin(const Coalesced& now, std::uint64_t ticks) {
  seen_ = now;
  said_at_ = ticks;
}

bool CoalescedReport::Tick(const Coalesced& now, std::uint64_t ticks) {
  if (now == seen_) {
    // Nothing merged or replaced for a whole tick: the flood is over.
    Say(now);
    return true;
  }
  seen_ = now;
  // Unsigned subtraction stays correct even if the tick counter wraps between calls.
  if (ticks - said_at_ >= kEveryMs) {
    Say(now);
    said_at_ = ticks;
  }
  return false;
}

void CoalescedReport::Flush(const Coalesced& now) {
  Say(now);
  seen_ = now;
}

void CoalescedReport::Say(const Coalesced& now) {
  // Nothing new since the last message, so Flush or a quiet Tick after a periodic report logs
  // nothing.
  if (now == said_) return;
  const ClientOwnLines own;
  LogMessage(
      "The window was behind the network's reports: %llu repeated report(s) merged, %llu replaced by a newer "
      "one about the same party, conference or kind (CoalescedReport::Say())",
      static_cast<unsigned long long>(now.merged - said_.merged),
      static_cast<unsigned long long>(now.replaced - said_.replaced));
  said_ = now;
}

}  // namespace kt::client
