// Dispatcher throughput: status texts for a conference of 255 legs, queued
// the way the stream parser queues them (one text and one wake-up each) from
// a producer thread, translated on the dispatcher thread and delivered to the
// callback. Counts records per second and checks that none is lost. The
// session runs on the scripted network of the tests (no socket traffic).
//
// Argument: the library's log (bench_support.h); at 0 (errors only) the
// figure is the dispatcher's own. The callback counts records and wakes the
// benchmark's thread only once the count it waits for is reached, so that the
// benchmark does not measure its own wake-ups.
#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "bench_support.h"
#include "kelmo/KelmoMessage.h"
#include "scripted_transport.h"

namespace {

constexpr int kParties = 255;
const std::string kSender = ",kqvserver@localhost/kqvserver";

const bench::AceOnce kAce;

// Standard output goes to /dev/null for the scope (the library prints a
// line per event there); the benchmark's own report is written after it.
class QuietStdout {
 public:
  QuietStdout() : saved_(::dup(1)) {
    std::fflush(stdout);
    const int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (null >= 0) {
      ::dup2(null, 1);
      ::close(null);
    }
  }
  ~QuietStdout() {
    std::fflush(stdout);
    if (saved_ >= 0) {
      ::dup2(saved_, 1);
      ::close(saved_);
    }
  }

 private:
  int saved_;
};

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

// Logs in on the scripted network and waits until connected.
void connect(CountingSession& session) {
  session.SetServerInfo(PROXY_DIRECT, "localhost", 5223, "", 0, 0, 0);
  session.Login("4711", "1234", 7);
  session.wait_count(1);
}

void BM_DispatcherStatusRecords(benchmark::State& state) {
  QuietStdout quiet;
  bench::LogLevel log(state.range(0));
  TransportScript net;
  ScriptedFactory factory(net);
  {
    CountingSession session(&factory);
    log.apply();
    connect(session);
    // A conference of 255 parties: every leg holds its call id.
    ScriptedSSL* handler = factory.last;
    for (int leg = 1; leg <= kParties; ++leg) {
      handler->queue_data(
          ("3,5," + std::to_string(leg) + "," + std::to_string(9000 + leg) + ",77,16" + kSender).c_str());
    }
    session.wait_count(1 + kParties);
    std::vector<std::string> texts;
    for (int leg = 1; leg <= kParties; ++leg) {
      texts.push_back("17,5," + std::to_string(9000 + leg) + ",29" + kSender);
    }
    const long perRound = 100 * kParties;
    long delivered = 0;
    for (auto _ : state) {
      const long before = session.count.load();
      std::thread producer([&] {
        for (int round = 0; round < 100; ++round) {
          for (const std::string& t : texts) handler->queue_data(t.c_str());
        }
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
}
BENCHMARK(BM_DispatcherStatusRecords)->Apply(bench::log_levels)->UseRealTime()->Unit(benchmark::kMillisecond);

// One status text at a time, from the queue to the callback: the hand-off
// from the reactor's side to the dispatcher and out to a waiting thread.
void BM_DispatcherOneRecordLatency(benchmark::State& state) {
  QuietStdout quiet;
  bench::LogLevel log(state.range(0));
  TransportScript net;
  ScriptedFactory factory(net);
  CountingSession session(&factory);
  log.apply();
  connect(session);
  const std::string text = "17,5,0,29" + kSender;
  long expected = 1;
  for (auto _ : state) {
    factory.last->queue_data(text.c_str());
    session.wait_count(++expected);
  }
}
BENCHMARK(BM_DispatcherOneRecordLatency)
    ->Apply(bench::log_levels)
    ->UseRealTime()
    ->Unit(benchmark::kMicrosecond);

}  // namespace
