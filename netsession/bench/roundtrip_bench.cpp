// Request to answer to callback over loopback: the library asks the service
// simulator for the versions (GetVersionInfo); each iteration times the span
// from the request's call to the start of the callback that reports the
// answer (the wake-up of the benchmark's own thread after it is not counted).
// Beside it, over the same ejabberd: a raw client that sends the library's
// own request stanza to the simulator and reads its answer (the same work on
// the wire, one thread, blocking calls), and a raw iq round trip between two
// libstrophe clients (one asks, the other answers). All use direct TLS.
//
// The server's own time moves by a fifth between runs, so the ratio of the
// library to the raw stanza is taken in one benchmark that alternates the two
// round trips, each iteration swapping which goes first
// (BM_LibraryAgainstRawStanza: medians and their ratio as counters).
//
// Needs a running rig and simulator (KT_RIG_ENV), for example:
//
//   bash tests/rig/rig.sh start /tmp/rig.env
//   KQVSIM_BIN=<build>/tools/kqvsim/kqvsim bash tools/kqvsim/sim.sh start /tmp/rig.env
//       tools/kqvsim/tests/e2e.conf /tmp/kqvsim.state      (one line)
//   KT_RIG_ENV=/tmp/rig.env <build>/netsession/netsession_roundtrip_bench 2>/dev/null
//
// Argument of the library's round trips: its log (bench_support.h).
#include <strophe.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "JabberStanzas.h"
#include "bench_support.h"
#include "kelmo/KelmoMessage.h"
#include "rig_bench.h"

namespace {

const bench::AceOnce kAce;

using Clock = std::chrono::steady_clock;

class VersionSession : public KelmoMessage {
 public:
  ~VersionSession() override { Logout(); }
  void USER_CALLBACK(KTMESSAGE_STATUS* status) override {
    const Clock::time_point now = Clock::now();
    const bool versions = status->CallState == KTSTATUS_VERSIONINFO;
    delete status;
    if (!versions) return;
    {
      std::lock_guard<std::mutex> g(m);
      reportedAt = now;
      ++versionsSeen;
    }
    // Outside the lock: the woken benchmark thread need not wait for it.
    changed.notify_all();
  }
  // Logs in over direct TLS; the log-in ends with the versions' first report.
  bool log_in(const ktrig::RigEnv& rig, const ktrig::Account& account) {
    SetServerInfo(PROXY_DIRECT, rig.domain.c_str(), rig.tls_port, "", 0, 0, 0);
    Login(account.user.c_str(), account.password.c_str(), 77);
    return wait_versions(1);
  }
  // One request to its callback, in seconds; nothing when the answer is lost.
  std::optional<double> round_trip() {
    const Clock::time_point start = Clock::now();
    GetVersionInfo(1);
    if (!wait_versions(++expected_)) return std::nullopt;
    std::lock_guard<std::mutex> g(m);
    return std::chrono::duration<double>(reportedAt - start).count();
  }

 private:
  bool wait_versions(long n) {
    std::unique_lock<std::mutex> g(m);
    return changed.wait_for(g, std::chrono::seconds(10), [&] { return versionsSeen >= n; });
  }
  std::mutex m;
  std::condition_variable changed;
  long versionsSeen = 0;
  long expected_ = 1;
  Clock::time_point reportedAt;
};

// The library's own stanza for the version request, sent by a raw client
// logged in the same way (legacy digest log-in, then the account check the
// simulator wants first) and answered by the simulator.
class RawStanzaClient {
 public:
  explicit RawStanzaClient(const std::string& caFile)
      : ctx_(bench::RawJabber::make_context(caFile)), raw_(ctx_.get()) {}

  bool log_in(const ktrig::RigEnv& rig, const ktrig::Account& account) {
    RpcMsg msg;
    msg.toUser = msg.toResource = "kqvserver";
    msg.passcode = account.password;
    msg.resellerId = 77;
    msg.command = CMD_VALIDATE_PIN;
    SecretText accountCheck;
    std::string logText;
    stanza::rpc_request(msg, rig.domain, 0, accountCheck, logText);
    msg.command = CMD_GET_VERSION_INFO;
    stanza::rpc_request(msg, rig.domain, 0, versions_, logText);
    return raw_.connect(rig.host, rig.tls_port, rig.domain) &&
           raw_.legacy_log_in(rig.domain, account.user, account.password) && raw_.send(accountCheck.view()) &&
           raw_.read_past("</iq>");
  }
  // One request to its answer, in seconds; nothing when the answer is lost.
  std::optional<double> round_trip() {
    const Clock::time_point start = Clock::now();
    std::string answer;
    if (!raw_.send(versions_.view()) || !raw_.read_past("</iq>", &answer) ||
        answer.find("<string>62,") == std::string::npos) {
      return std::nullopt;
    }
    return std::chrono::duration<double>(Clock::now() - start).count();
  }

 private:
  struct FreeContext {
    void operator()(SSL_CTX* ctx) const { SSL_CTX_free(ctx); }
  };
  // Declared first: the connection closes before its context goes.
  std::unique_ptr<SSL_CTX, FreeContext> ctx_;
  bench::RawJabber raw_;
  SecretText versions_;
};

void BM_LibraryRequestToCallback(benchmark::State& state) {
  ktrig::RigEnv rig;
  if (!bench::load_rig(state, &rig, true)) return;
  bench::LogLevel log(state.range(0));
  VersionSession session;
  log.apply();
  if (!session.log_in(rig, rig.account("e2e8"))) return state.SkipWithError("log-in did not complete");
  for (auto _ : state) {
    const std::optional<double> seconds = session.round_trip();
    if (!seconds) return state.SkipWithError("an answer was lost");
    state.SetIterationTime(*seconds);
  }
}
BENCHMARK(BM_LibraryRequestToCallback)
    ->Apply(bench::log_levels)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);

void BM_RawLibraryStanzaRoundTrip(benchmark::State& state) {
  ktrig::RigEnv rig;
  if (!bench::load_rig(state, &rig, false)) return;
  RawStanzaClient raw(rig.ca_file);
  if (!raw.log_in(rig, rig.account("e2e8"))) return state.SkipWithError("raw log-in failed");
  for (auto _ : state) {
    const std::optional<double> seconds = raw.round_trip();
    if (!seconds) return state.SkipWithError("an answer was lost");
    state.SetIterationTime(*seconds);
  }
}
BENCHMARK(BM_RawLibraryStanzaRoundTrip)->UseManualTime()->Unit(benchmark::kMicrosecond);

double median(std::vector<double>& values) {
  const auto middle = values.begin() + static_cast<std::ptrdiff_t>(values.size() / 2);
  std::nth_element(values.begin(), middle, values.end());
  return *middle;
}

// The library and the raw stanza in turns, both logged in to the one account
// at once; an iteration is one round trip of each (its time their sum).
// Counters: each one's median in microseconds and the ratio of the medians.
void BM_LibraryAgainstRawStanza(benchmark::State& state) {
  ktrig::RigEnv rig;
  if (!bench::load_rig(state, &rig, true)) return;
  const ktrig::Account account = rig.account("e2e8");
  bench::LogLevel log(state.range(0));
  VersionSession session;
  log.apply();
  RawStanzaClient raw(rig.ca_file);
  if (!session.log_in(rig, account) || !raw.log_in(rig, account)) {
    return state.SkipWithError("log-in did not complete");
  }
  std::vector<double> library, rawStanza;
  bool libraryFirst = true;
  for (auto _ : state) {
    std::optional<double> fromLibrary, fromRaw;
    if (libraryFirst) {
      fromLibrary = session.round_trip();
      fromRaw = raw.round_trip();
    } else {
      fromRaw = raw.round_trip();
      fromLibrary = session.round_trip();
    }
    libraryFirst = !libraryFirst;
    if (!fromLibrary || !fromRaw) return state.SkipWithError("an answer was lost");
    library.push_back(*fromLibrary);
    rawStanza.push_back(*fromRaw);
    state.SetIterationTime(*fromLibrary + *fromRaw);
  }
  if (library.empty()) return;
  const double libraryMedian = median(library) * 1e6;
  const double rawMedian = median(rawStanza) * 1e6;
  state.counters["library_us"] = libraryMedian;
  state.counters["raw_us"] = rawMedian;
  state.counters["ratio"] = libraryMedian / rawMedian;
}
BENCHMARK(BM_LibraryAgainstRawStanza)
    ->Apply(bench::log_levels)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);

// Two libstrophe clients, each on its own event loop and thread like two
// programs: "asker" (the benchmark's thread, blocked in its loop until
// input comes, as the library's reactor is) sends an iq to "answerer", whose
// handler answers it at once.
struct RawClient {
  xmpp_ctx_t* ctx = nullptr;
  xmpp_conn_t* conn = nullptr;
  std::atomic<int> connected{0};
  std::atomic<int> closed{0};
  std::atomic<bool> leave{false};  // asks the client's own thread to disconnect
  // The id of the request the asker waits for, and whether its answer came
  // (answers to the client's own log-in steps do not count).
  std::string awaited;
  bool answered = false;
};

// Runs on the client's own loop: libstrophe is used from one thread only.
int raw_leave(xmpp_conn_t* conn, void* data) {
  if (!static_cast<RawClient*>(data)->leave.load()) return 1;
  xmpp_disconnect(conn);
  return 0;
}

void raw_conn(xmpp_conn_t*, xmpp_conn_event_t event, int, xmpp_stream_error_t*, void* data) {
  auto* client = static_cast<RawClient*>(data);
  if (event == XMPP_CONN_CONNECT) {
    client->connected = 1;
  } else {
    client->closed = 1;
    xmpp_stop(client->ctx);
  }
}

int raw_answer(xmpp_conn_t* conn, xmpp_stanza_t* stanza, void* data) {
  auto* client = static_cast<RawClient*>(data);
  xmpp_stanza_t* reply = xmpp_iq_new(client->ctx, "result", xmpp_stanza_get_id(stanza));
  xmpp_stanza_set_to(reply, xmpp_stanza_get_from(stanza));
  xmpp_send(conn, reply);
  xmpp_stanza_release(reply);
  return 1;
}

int raw_result(xmpp_conn_t*, xmpp_stanza_t* stanza, void* data) {
  auto* client = static_cast<RawClient*>(data);
  const char* id = xmpp_stanza_get_id(stanza);
  if (id != nullptr && client->awaited == id) client->answered = true;
  return 1;
}

void raw_start(RawClient& client, const ktrig::RigEnv& rig, const ktrig::Account& account,
               const std::string& jid) {
  client.ctx = xmpp_ctx_new(nullptr, nullptr);
  client.conn = xmpp_conn_new(client.ctx);
  xmpp_conn_set_jid(client.conn, jid.c_str());
  xmpp_conn_set_pass(client.conn, account.password.c_str());
  xmpp_conn_set_flags(client.conn, XMPP_CONN_FLAG_LEGACY_SSL | XMPP_CONN_FLAG_MANDATORY_TLS);
  xmpp_conn_set_cafile(client.conn, rig.ca_file.c_str());
  xmpp_connect_client(client.conn, rig.host.c_str(), static_cast<unsigned short>(rig.tls_port), raw_conn,
                      &client);
}

void raw_free(RawClient& client) {
  xmpp_conn_release(client.conn);
  xmpp_ctx_free(client.ctx);
}

template <class Done>
bool run_until(xmpp_ctx_t* ctx, Done done) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!done()) {
    if (std::chrono::steady_clock::now() >= end) return false;
    xmpp_run_once(ctx, 100);
  }
  return true;
}

void BM_RawIqRoundTrip(benchmark::State& state) {
  ktrig::RigEnv rig;
  if (!bench::load_rig(state, &rig, false)) return;
  const ktrig::Account alice = rig.account("alice");
  const ktrig::Account bob = rig.account("bob");
  const std::string answererJid = bob.user + "@" + rig.domain + "/answerer";
  RawClient asker;
  RawClient answerer;
  raw_start(answerer, rig, bob, answererJid);
  xmpp_handler_add(answerer.conn, raw_answer, nullptr, "iq", "get", &answerer);
  xmpp_timed_handler_add(answerer.conn, raw_leave, 50, &answerer);
  std::thread answering([&] { xmpp_run(answerer.ctx); });  // until its connection closes
  raw_start(asker, rig, alice, alice.user + "@" + rig.domain + "/asker");
  xmpp_handler_add(asker.conn, raw_result, nullptr, "iq", "result", &asker);
  if (!run_until(asker.ctx, [&] { return asker.connected || asker.closed; }) || !asker.connected ||
      !run_until(asker.ctx, [&] { return answerer.connected || answerer.closed; }) || !answerer.connected) {
    state.SkipWithError("the two clients did not connect");
  } else {
    long sent = 0;
    for (auto _ : state) {
      asker.awaited = "r" + std::to_string(++sent);
      asker.answered = false;
      xmpp_stanza_t* iq = xmpp_iq_new(asker.ctx, "get", asker.awaited.c_str());
      xmpp_stanza_set_to(iq, answererJid.c_str());
      xmpp_stanza_t* query = xmpp_stanza_new(asker.ctx);
      xmpp_stanza_set_name(query, "query");
      xmpp_stanza_set_ns(query, "jabber:iq:version");
      xmpp_stanza_add_child(iq, query);
      xmpp_stanza_release(query);
      xmpp_send(asker.conn, iq);
      xmpp_stanza_release(iq);
      if (!run_until(asker.ctx, [&] { return asker.answered; })) {
        state.SkipWithError("an answer was lost");
        break;
      }
    }
  }
  // The answerer's loop ends once its connection has closed.
  xmpp_disconnect(asker.conn);
  run_until(asker.ctx, [&] { return asker.closed.load() != 0; });
  answerer.leave = true;
  answering.join();
  raw_free(asker);
  raw_free(answerer);
}
BENCHMARK(BM_RawIqRoundTrip)->UseRealTime()->Unit(benchmark::kMicrosecond);

}  // namespace
