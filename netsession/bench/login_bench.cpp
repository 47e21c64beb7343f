// Log-in over direct TLS against the rig's ejabberd and the service
// simulator: the library's Login to the record "account accepted" (TCP, TLS
// handshake with the certificate checks, stream header, log-in query, digest
// log-in, presence, and the account check's round trip to the simulator),
// beside a raw legacy-auth log-in in the same run (TCP, TLS handshake with the
// same checks, stream header, digest log-in), whose context of trusted roots
// is made once beforehand as the library's store is. Each iteration times one
// log-in; the log-out after it is not timed. Needs a running rig and
// simulator (KT_RIG_ENV), as described in roundtrip_bench.cpp.
#include <chrono>
#include <condition_variable>
#include <mutex>

#include "bench_support.h"
#include "kelmo/KelmoMessage.h"
#include "rig_bench.h"

namespace {

const bench::AceOnce kAce;

using Clock = std::chrono::steady_clock;

class AccountSession : public KelmoMessage {
 public:
  ~AccountSession() override { Logout(); }
  void USER_CALLBACK(KTMESSAGE_STATUS* status) override {
    const bool accepted = status->CallState == KTSTATUS_BAUTH && status->CallStatus == KTSTATUS_OK;
    const bool versions = status->CallState == KTSTATUS_VERSIONINFO;
    delete status;
    if (!accepted && !versions) return;
    std::lock_guard<std::mutex> g(m);
    if (accepted) acceptedAt = Clock::now();
    if (versions) ++versionsSeen;
    changed.notify_all();
  }
  bool wait_accepted(Clock::time_point& at) {
    std::unique_lock<std::mutex> g(m);
    if (!changed.wait_for(g, std::chrono::seconds(10), [&] { return acceptedAt != Clock::time_point(); })) {
      return false;
    }
    at = std::exchange(acceptedAt, Clock::time_point());
    return true;
  }
  // The chained version request is answered before the log-out, so that no
  // answer of one log-in meets the next.
  bool wait_versions(long n) {
    std::unique_lock<std::mutex> g(m);
    return changed.wait_for(g, std::chrono::seconds(10), [&] { return versionsSeen >= n; });
  }
  std::mutex m;
  std::condition_variable changed;
  Clock::time_point acceptedAt;
  long versionsSeen = 0;
};

void BM_LibraryLogInToAccountAccepted(benchmark::State& state) {
  ktrig::RigEnv rig;
  if (!bench::load_rig(state, &rig, true)) return;
  const ktrig::Account account = rig.account("e2e8");
  bench::LogLevel log(state.range(0));
  AccountSession session;
  log.apply();
  session.SetServerInfo(PROXY_DIRECT, rig.domain.c_str(), rig.tls_port, "", 0, 0, 0);
  long logins = 0;
  for (auto _ : state) {
    const Clock::time_point start = Clock::now();
    session.Login(account.user.c_str(), account.password.c_str(), 77);
    Clock::time_point accepted;
    if (!session.wait_accepted(accepted) || !session.wait_versions(++logins)) {
      return state.SkipWithError("log-in did not complete");
    }
    state.SetIterationTime(std::chrono::duration<double>(accepted - start).count());
    session.Logout();
  }
}
BENCHMARK(BM_LibraryLogInToAccountAccepted)
    ->Apply(bench::log_levels)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);

void BM_RawLegacyAuthLogIn(benchmark::State& state) {
  ktrig::RigEnv rig;
  if (!bench::load_rig(state, &rig, false)) return;
  const ktrig::Account account = rig.account("e2e8");
  SSL_CTX* ctx = bench::RawJabber::make_context(rig.ca_file);
  for (auto _ : state) {
    bench::RawJabber raw(ctx);
    const Clock::time_point start = Clock::now();
    if (!raw.connect(rig.host, rig.tls_port, rig.domain) ||
        !raw.legacy_log_in(rig.domain, account.user, account.password)) {
      state.SkipWithError("raw log-in failed");
      break;
    }
    state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
  }
  SSL_CTX_free(ctx);
}
BENCHMARK(BM_RawLegacyAuthLogIn)->UseManualTime()->Unit(benchmark::kMicrosecond);

}  // namespace
