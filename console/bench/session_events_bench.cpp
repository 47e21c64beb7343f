// The main window under a flood of the network's reports: the real main
// window and conference panel (headless, on the real clock) take a party's
// states that a thread of the session client reports without end, as fast
// as it can, while another thread posts the window a message every
// millisecond. The flood has spent the budget of the server's lines in the
// log already, as every flood does within its first second or two (its
// lines are then counted, not written). Each iteration runs the window's
// loop for 100 ms. Counters:
// the records the window takes a second ("records"; "records_per_cpu_s" per
// second of the window thread's own CPU time, which a loaded machine moves
// less) and the wait of a posted message from its post to its handling,
// median, 99th percentile and most ("posted_wait_median_ms",
// "posted_wait_p99_ms", "posted_wait_max_ms").
#include <benchmark/benchmark.h>
#include <time.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "bench_root.h"
#include "client/InstanceChecker.h"
#include "client/LogMessage.h"
#include "client/Message.h"
#include "client/PartyStatus.h"
#include "client/ServerLines.h"
#include "client/SessionClient.h"
#include "client/SessionEventRoute.h"
#include "client/TessarovalApp.h"
#include "client/TessarovalDlg.h"
#include "console/Dialout.h"
#include "kt_registry_values.h"
#include "qvshared/QvSettings.h"
#include "scripted_session.h"
#include "skin/skin_control.h"
#include "ui/harness.h"
#include "win32/clock.h"
#include "window_proc_hook.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr UINT kProbe = WM_APP + 91;
constexpr auto kRun = std::chrono::milliseconds(100);

double ThreadCpuSeconds() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

// The session client's reports, without end until stopped: a party's hold
// and busy in turn, never equal to the one before.
class Flood {
 public:
  explicit Flood(kt::client::SessionEventRoute& route)
      : thread_([this, &route] {
          kt::client::SessionClient client(route);
          for (int i = 0; !stop_; ++i) {
            auto* record = new KTMESSAGE_STATUS;
            record->CallStatus = KTSTATUS_OK;
            record->CallState = i % 2 == 0 ? KTSTATUS_HOLD : KTSTATUS_BUSY;
            record->LegID = 3;
            client.USER_CALLBACK(record);
          }
        }) {}
  ~Flood() {
    stop_ = true;
    thread_.join();
  }
  Flood(const Flood&) = delete;
  Flood& operator=(const Flood&) = delete;

 private:
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

// Posts the window kProbe every millisecond, with the time of the post; the
// window's hook notes how long each waited.
class Prober {
 public:
  explicit Prober(HWND window)
      : hook_(window,
              [this](HWND, UINT message, WPARAM, LPARAM lparam) -> std::optional<LRESULT> {
                if (message != kProbe) return std::nullopt;
                const auto posted = Clock::time_point(Clock::duration(static_cast<Clock::rep>(lparam)));
                waits_ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - posted).count());
                return 0;
              }),
        thread_([this, window] {
          while (!stop_) {
            ::PostMessageA(window, kProbe, 0, static_cast<LPARAM>(Clock::now().time_since_epoch().count()));
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
          }
        }) {}
  ~Prober() {
    stop_ = true;
    thread_.join();
  }
  Prober(const Prober&) = delete;
  Prober& operator=(const Prober&) = delete;

  std::vector<double> waits_ms;  // the window's thread only

 private:
  kt::client::testing::WindowProcHook hook_;
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

// Runs `body` inside the real main window's modal loop, the conference panel
// made on a scripted session, as the program starts them.
void RunMainWindow(const std::function<void(CTessarovalDlg&, CDialout&)>& body) {
  BenchRoot root;
  kt::ui::Harness ui([](const std::string& m) { std::fprintf(stderr, "harness: %s\n", m.c_str()); });
  // The real clock: slices and timers as the program has them.
  kt::clock::Clock* fake = kt::clock::SetClock(nullptr);
  const kt::com::ClassRegistration skin = kt::skin::RegisterSkinControl();
  kt::client::RegisterMainWindowResources();
  kt::console::RegisterDialoutResources();
  kt_test::PutRegistryText(HKEY_LOCAL_MACHINE, QV_SETTINGS_KEY, "InstallPath",
                           (root.path / "install").string());
  kt_test::PutRegistryText(HKEY_LOCAL_MACHINE, QV_SETTINGS_KEY, "AppExecName", "tessaroval");
  kt::client::MainWindowParts parts;
  CDialout* panel = nullptr;
  parts.conference_panel = [&](CTessarovalDlg& main) -> std::unique_ptr<kt::client::ConferencePanel> {
    auto made = std::make_unique<CDialout>(&main, std::make_unique<kt::client::testing::ScriptedSession>());
    panel = made.get();
    return made;
  };
  CTessarovalDlg* main = nullptr;
  CTessarovalApp app;
  std::string line;
  app.m_lpCmdLine = line.data();
  app.SetProcessCounter([](const char*, int) { return 0; });
  app.SetMainWindowFactory([&](const kt::client::PendingRequest& request) {
    auto made = std::make_unique<CTessarovalDlg>(request, parts);
    main = made.get();
    return made;
  });
  ui.script().OnModal(kt::client::IDD_TESSAROVAL_DIALOG, [&](HWND dialog) {
    body(*main, *panel);
    ::EndDialog(dialog, IDCANCEL);
  });
  app.InitInstance();
  app.ExitInstance();
  kt::client::ReleaseInstanceMapping();
  kt::clock::SetClock(fake);
}

void BM_WindowUnderAFlood(benchmark::State& state) {
  RunMainWindow([&](CTessarovalDlg& main, CDialout& panel) {
    panel.Session().SetConnectionState(kt::client::kStateLoggedIn);
    panel.SetModerator("Mod", "Co", "2125550000", "");
    panel.Parties().AddParty("Ann", "2125550100", "", "Co", 10, nullptr);
    const int row = panel.Parties().FindByDataId(10);
    panel.Parties().SetStatus(row, kt::client::PartyStatusText(kt::client::kPartyOn));
    panel.Parties().SetCallId(row, 3);
    {
      const kt::client::ServerCausedLines server;
      const std::string line(7'000, 'x');
      for (std::size_t spent = 0; spent <= kt::client::ServerLineBudget::kBudget; spent += line.size())
        LogMessage("%s", line.c_str());
    }
    kt::client::SessionEventRoute& route = panel.Session().EventRoute();
    Flood flood(route);
    // The flood is ahead of the window before it is measured; only then are
    // messages posted (one posted meanwhile would wait for the fill).
    while (route.Pending() < kt::client::kSessionEventsPendingMax) std::this_thread::yield();
    Prober prober(main.m_hWnd);
    const std::uint64_t taken_before = route.TakenSoFar();
    const double cpu_before = ThreadCpuSeconds();
    MSG msg;
    for (auto _ : state) {
      const auto end = Clock::now() + kRun;
      while (Clock::now() < end) {
        if (::PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
          ::TranslateMessage(&msg);
          ::DispatchMessageA(&msg);
        }
      }
    }
    const double taken = static_cast<double>(route.TakenSoFar() - taken_before);
    state.counters["records"] = benchmark::Counter(taken, benchmark::Counter::kIsRate);
    state.counters["records_per_cpu_s"] = taken / (ThreadCpuSeconds() - cpu_before);
    std::vector<double>& waits = prober.waits_ms;
    if (waits.empty()) {
      state.SkipWithError("no posted message was handled");
      return;
    }
    std::sort(waits.begin(), waits.end());
    state.counters["posted_wait_median_ms"] = waits[waits.size() / 2];
    state.counters["posted_wait_p99_ms"] = waits[waits.size() * 99 / 100];
    state.counters["posted_wait_max_ms"] = waits.back();
    state.counters["posted_messages"] = static_cast<double>(waits.size());
  });
}

BENCHMARK(BM_WindowUnderAFlood)->Iterations(20)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace
