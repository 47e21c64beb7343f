#include "PinAttempts.h"

namespace kqvsim {
namespace {

// Entries a table holds. Once it is full (after the expired ones went), the
// keys it does not hold share one count, so that many addresses (a local
// peer may use all of 127.0.0.0/8) neither grow it nor escape the limit.
constexpr size_t kMaxEntries = 4096;
const std::string kOthers = "(others)";

}  // namespace

const PinAttempts::Count* PinAttempts::find(const Counts& counts, const std::string& key) {
  auto it = counts.find(key);
  if (it == counts.end() && counts.size() >= kMaxEntries) it = counts.find(kOthers);
  return it == counts.end() ? nullptr : &it->second;
}

bool PinAttempts::allowed(const std::string& account, const std::string& peer, SimTime now,
                          std::string& why) {
  std::lock_guard<std::mutex> g(lock_);
  if (const Count* c = find(peers_, peer); c != nullptr && locked(*c, now)) {
    why = "too many wrong PINs from " + peer;
    return false;
  }
  if (account.empty()) return true;
  if (const Count* c = find(accounts_, account); c != nullptr && locked(*c, now)) {
    why = "too many wrong PINs for " + account;
    return false;
  }
  return true;
}

void PinAttempts::failed(const std::string& account, const std::string& peer, SimTime now) {
  std::lock_guard<std::mutex> g(lock_);
  fail(peers_, peer, kPeerLimit, now);
  if (!account.empty()) fail(accounts_, account, kAccountLimit, now);
}

void PinAttempts::succeeded(const std::string& account) {
  std::lock_guard<std::mutex> g(lock_);
  if (const auto it = accounts_.find(account); it != accounts_.end()) it->second.failures = 0;
}

void PinAttempts::fail(Counts& counts, const std::string& key, int limit, SimTime now) {
  if (!counts.contains(key) && counts.size() >= kMaxEntries) prune(counts, now);
  Count& c = counts[!counts.contains(key) && counts.size() >= kMaxEntries ? kOthers : key];
  if (c.failures == 0 || now - c.since >= kWindow) {
    c.failures = 0;
    c.since = now;
  }
  if (++c.failures >= limit) {
    c.failures = 0;
    c.locked_until = now + kLockTime;
  }
}

void PinAttempts::prune(Counts& counts, SimTime now) {
  std::erase_if(counts, [now](const auto& entry) {
    const Count& c = entry.second;
    return !locked(c, now) && (c.failures == 0 || now - c.since >= kWindow);
  });
}

}  // namespace kqvsim
