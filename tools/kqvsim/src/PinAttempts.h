// The call-request endpoint's limit on PIN guessing, as a service keeps it:
// wrong PINs are counted per account (the moderator's number) and per peer
// address; too many within a window lock that account, or that peer, for a
// while, during which even the right PIN is refused.
#pragma once

#include <chrono>
#include <map>
#include <mutex>
#include <string>

#include "Service.h"

namespace kqvsim {

class PinAttempts {
 public:
  // Wrong PINs for one account, and from one peer, within kWindow that lock it.
  static constexpr int kAccountLimit = 5;
  static constexpr int kPeerLimit = 20;
  static constexpr std::chrono::minutes kWindow{15};
  static constexpr std::chrono::minutes kLockTime{15};

  // Whether a PIN may be checked now for `account` (empty: a number that
  // names no account) from `peer`; when not, `why` says which lock holds.
  bool allowed(const std::string& account, const std::string& peer, SimTime now, std::string& why);
  // A wrong PIN, or a number that names no account (`account` empty).
  void failed(const std::string& account, const std::string& peer, SimTime now);
  // The right PIN: the account's count starts again (the peer's does not, so
  // that one known PIN does not open the way to guessing others).
  void succeeded(const std::string& account);

 private:
  struct Count {
    int failures = 0;
    SimTime since{};         // the first failure of the window
    SimTime locked_until{};  // locked while now is before it
  };
  using Counts = std::map<std::string, Count>;

  static bool locked(const Count& c, SimTime now) { return now < c.locked_until; }
  static const Count* find(const Counts& counts, const std::string& key);
  static void fail(Counts& counts, const std::string& key, int limit, SimTime now);
  static void prune(Counts& counts, SimTime now);

  std::mutex lock_;
  Counts accounts_;  // under lock_
  Counts peers_;     // under lock_
};

}  // namespace kqvsim
