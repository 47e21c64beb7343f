// Dispatcher throughput: status answers for a conference of 255 legs, written
// by the server into the session's connection and read, parsed and queued by
// the reactor (one text and one wake-up each, the lines of each read and
// text charged to the connection's budget), then translated on the
// dispatcher thread and delivered to the callback. Counts records per second
// and checks that none is lost. The session runs on the scripted network of
// the tests (a socket pair in place of TLS over TCP).
//
// Argument: the library's log (bench_support.h); at 0 (errors only) the
// figure is the dispatcher's own, at 1 and 2 it is the log as shipped: the
// lines the server's answers cause, within their budget. Standard error goes
// to a file for the benchmark; a run whose lines used up standard error's
// allowance for the process (after which nothing more is written there) is
// refused, since it would measure a log that writes nothing. The callback
// counts records and wakes the benchmark's thread only once the count it
// waits for is reached, so that the benchmark does not measure its own
// wake-ups.
#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "NetLog.h"
#include "bench_support.h"
#include "kelmo/KelmoMessage.h"
#include "scripted_transport.h"

namespace {

constexpr int kParties = 255;

const bench::AceOnce kAce;

// An answer of the service's responder whose string is `text`.
std::string answer(const std::string& text) {
  return "<iq type='result' from='kqvserver@localhost/kqvserver' to='4711@localhost/kqv' id='1'>"
         "<query xmlns='jabber:iq:rpc'><methodResponse><params><param><value><string>" +
         text + "</string></value></param></params></methodResponse></query></iq>";
}

// Standard error goes to a file in the temporary folder for the scope; what
// the library wrote there is read back before it is restored.
class StderrToFile {
 public:
  StderrToFile() : path_("/tmp/ktbenchstderr." + std::to_string(::getpid())), saved_(::dup(2)) {
    std::fflush(stderr);
    // Each figure starts with the allowance a new process has.
    netlog::set_stderr_limit(netlog::kStderrLimit);
    const int file = ::open(path_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (file >= 0) {
      ::dup2(file, 2);
      ::close(file);
    }
  }
  ~StderrToFile() {
    std::fflush(stderr);
    if (saved_ >= 0) {
      ::dup2(saved_, 2);
      ::close(saved_);
    }
    ::unlink(path_.c_str());
  }
  StderrToFile(const StderrToFile&) = delete;
  StderrToFile& operator=(const StderrToFile&) = delete;
  // What was written so far.
  std::string text() const {
    std::ifstream in(path_, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }

 private:
  std::string path_;
  int saved_;
};

// Refuses a figure measured after standard error stopped taking lines.
void check_stderr(benchmark::State& state, const StderrToFile& err) {
  const std::string text = err.text();
  state.counters["stderr bytes"] = static_cast<double>(text.size());
  if (text.find("Standard error has taken this process's") != std::string::npos) {
    state.SkipWithError("standard error's allowance was used up: the log wrote nothing at the end");
  }
}

class CountingSession : public KelmoMessage {
 public:
  explicit CountingSession(HandlerFactory* factory) { set_handler_factory(factory); }
  ~CountingSession() override { Logout(); }
  void USER_CALLBACK(KTMESSAGE_STATUS* status) override {
    if (status->LegID >= 0 && status->LegID < KelmoMessage::kLegs) ++perLeg[status->LegID];
    delete status;
    if (count.fetch_add(1) + 1 >= target.load()) {
      std::lock_guard<std::mutex> g(m);
      changed.notify_all();
    }
  }
  void wait_count(long n) {
    std::unique_lock<std::mutex> g(m);
    target = n;
    changed.wait(g, [&] { return count.load() >= n; });
  }
  std::mutex m;
  std::condition_variable changed;
  std::atomic<long> count{0};
  std::atomic<long> target{1};
  std::array<long, KelmoMessage::kLegs> perLeg{};
};

// Logs in on the scripted network and waits until the server's stream is
// open (the connection's record, then the stream's).
void connect(CountingSession& session, TransportScript& net) {
  session.SetServerInfo(PROXY_DIRECT, "localhost", 5223, "", 0, 0, 0);
  session.Login("4711", "1234", 7);
  session.wait_count(1);
  net.server_send(
      "<?xml version='1.0'?><stream:stream xmlns:stream='http://etherx.jabber.org/streams' "
      "xmlns='jabber:client' id='bench' from='localhost'>");
  session.wait_count(2);
}

void BM_DispatcherStatusRecords(benchmark::State& state) {
  StderrToFile err;
  bench::LogLevel log(state.range(0));
  TransportScript net;
  ScriptedFactory factory(net);
  {
    CountingSession session(&factory);
    log.apply();
    connect(session, net);
    // A conference of 255 parties: every leg holds its call id.
    std::string dialled;
    for (int leg = 1; leg <= kParties; ++leg) {
      dialled += answer("3,5," + std::to_string(leg) + "," + std::to_string(9000 + leg) + ",77,16");
    }
    net.server_send(dialled);
    session.wait_count(2 + kParties);
    std::string round;
    for (int leg = 1; leg <= kParties; ++leg) round += answer("17,5," + std::to_string(9000 + leg) + ",29");
    const long perRound = 100 * kParties;
    long delivered = 0;
    for (auto _ : state) {
      const long before = session.count.load();
      std::thread producer([&] {
        for (int i = 0; i < 100; ++i) net.server_send(round);
      });
      session.wait_count(before + perRound);
      producer.join();
      delivered += perRound;
    }
    state.counters["records/s"] =
        benchmark::Counter(static_cast<double>(delivered), benchmark::Counter::kIsRate);
    // None lost: every party leg got its share of ringing records.
    long ringing = 0;
    for (int leg = 1; leg <= kParties; ++leg) {
      if (session.perLeg[leg] != session.perLeg[1]) state.SkipWithError("a leg lost records");
      ringing += session.perLeg[leg];
    }
    if (ringing != delivered + kParties) state.SkipWithError("records lost");
  }
  check_stderr(state, err);
}
BENCHMARK(BM_DispatcherStatusRecords)->Apply(bench::log_levels)->UseRealTime()->Unit(benchmark::kMillisecond);

// One status answer at a time, from the server's bytes to the callback: the
// reactor's read and parse, the hand-off to the dispatcher and out to a
// waiting thread.
void BM_DispatcherOneRecordLatency(benchmark::State& state) {
  StderrToFile err;
  bench::LogLevel log(state.range(0));
  TransportScript net;
  ScriptedFactory factory(net);
  {
    CountingSession session(&factory);
    log.apply();
    connect(session, net);
    const std::string status = answer("17,5,0,29");
    long expected = 2;
    for (auto _ : state) {
      net.server_send(status);
      session.wait_count(++expected);
    }
  }
  check_stderr(state, err);
}
BENCHMARK(BM_DispatcherOneRecordLatency)
    ->Apply(bench::log_levels)
    ->UseRealTime()
    ->Unit(benchmark::kMicrosecond);

}  // namespace
