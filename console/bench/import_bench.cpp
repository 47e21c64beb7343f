// A thousand contacts onto the call list, end to end as a person meets it:
// the client program (headless) imports the contacts selected in a stand-in
// host program over the automation wire.
//   BM_OutlookSelectionImport  the mail client's selection, on the add-in's
//                              request (the record of "Add Parties");
//   BM_ActDialSelectedContacts the contact manager's contact list, on the
//                              message a second start with "99" hands over
//                              ("Dial Selected Contacts").
// Timed: from the request to the log line of the last contact added. Not
// timed: filling the host (once), and the client's start (up to its group
// dial list loaded) and end for each run. The counter "per_contact" is the
// time of one contact in milliseconds. Each run takes seconds: run with
// --benchmark_repetitions=3 and compare the medians.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "client/MainWindowMessages.h"
#include "kt_host_program.h"
#include "published_window.h"
#include "qvshared/QvContracts.h"
#include "ui/cross_process.h"
#include "win32/messages.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int kContacts = 1000;
// Bounds that only end a broken run.
constexpr auto kStartLimit = std::chrono::seconds(60);
constexpr auto kImportLimit = std::chrono::minutes(10);

std::string Name(int i) { return "Person " + std::to_string(10000 + i).substr(1); }
std::string Number(int i) { return "(212) 555-" + std::to_string(10000 + i).substr(1); }

void Pause() {
  const timespec pause{0, 2'000'000};
  nanosleep(&pause, nullptr);
}

// Set by Ctrl-C, a hang-up or TERM: the waits give up, so that the client
// and the host are ended and the folder removed as on any other end.
volatile sig_atomic_t g_interrupted = 0;

void OnInterrupt(int) { g_interrupted = 1; }

void CatchInterrupts() {
  struct sigaction action {};
  action.sa_handler = OnInterrupt;
  sigemptyset(&action.sa_mask);
  for (const int signal : {SIGINT, SIGTERM, SIGHUP}) sigaction(signal, &action, nullptr);
}

// A TESSAROVAL_ROOT of its own with the client installed and its moderator
// set up, the client's windows headless; removed at the end.
class Root {
 public:
  Root() {
    char path[] = "/tmp/ktbench.XXXXXX";
    if (!mkdtemp(path)) return;
    path_ = path;
    setenv("TESSAROVAL_ROOT", path, 1);
    setenv("TESSAROVAL_HEADLESS", "1", 1);
    const fs::path program = KT_PROGRAM_PATH;
    fs::create_directories(path_ / "machine");
    std::ofstream(path_ / "machine" / "machine.reg")
        << "TESSAROVAL REGISTRY 1\n[SOFTWARE\\Tessaroval\\Tessaroval]\n"
        << "\"InstallPath\" = sz:\"" << program.parent_path().string() << "\"\n"
        << "\"AppExecName\" = sz:\"" << program.filename().string() << "\"\nEND\n";
    fs::create_directories(data());
    std::ofstream(data() / "modinfo.cfg")
        << "NAME=Mo Derator\nCOMPANY=Example Inc\nWORK1=5550100000\n"
        << "WORK1EXT=\nWORK2=\nWORK2EXT=\nMOBILE=\nHOME=\nOTHER=\nOTHEREXT=\n"
        << "DEF=1\n";
    linked_ = kt::ui::StartCrossProcessMessages();
  }
  ~Root() {
    if (linked_) kt::ui::StopCrossProcessMessages();
    std::error_code ignored;
    if (!path_.empty()) fs::remove_all(path_, ignored);
  }
  Root(const Root&) = delete;
  Root& operator=(const Root&) = delete;

  bool ok() const { return !path_.empty() && linked_; }
  const fs::path& path() const { return path_; }
  fs::path data() const { return path_ / "appdata" / "Tessaroval"; }

 private:
  fs::path path_;
  bool linked_ = false;
};

// What the client's log gains from a point on, read as it grows.
class LogTail {
 public:
  explicit LogTail(fs::path file) : file_(std::move(file)) {}
  // Waits until `text` is written after what was read so far; false after `limit`.
  bool WaitFor(const std::string& text, Clock::duration limit) {
    const Clock::time_point end = Clock::now() + limit;
    while (Clock::now() < end && !g_interrupted) {
      if (fd_ < 0) fd_ = open(file_.c_str(), O_RDONLY | O_CLOEXEC);
      if (fd_ >= 0) {
        char chunk[65536];
        ssize_t n;
        while ((n = read(fd_, chunk, sizeof chunk)) > 0) seen_.append(chunk, static_cast<std::size_t>(n));
        if (const auto at = seen_.find(text); at != std::string::npos) {
          seen_.erase(0, at + text.size());
          return true;
        }
        // Only the end can hold the start of the text.
        if (seen_.size() > text.size()) seen_.erase(0, seen_.size() - text.size());
      }
      Pause();
    }
    return false;
  }
  ~LogTail() {
    if (fd_ >= 0) close(fd_);
  }

 private:
  fs::path file_;
  int fd_ = -1;
  std::string seen_;
};

// The client program, started on a fresh call list holding one party.
class Client {
 public:
  explicit Client(const Root& root) : log_(root.data() / "KQV.LOG") {
    std::error_code ignored;
    fs::remove(root.data() / "KQV.LOG", ignored);
    for (const auto& entry : fs::directory_iterator(root.data(), ignored)) {
      if (entry.path().filename().string().find("grpitems") != std::string::npos) fs::remove(entry, ignored);
    }
    std::ofstream(root.data() / "grpitems.dat", std::ios::binary)
        << "ID=1\r\nCAT=DialPad\r\nNAME=Zz Seed\r\nWORK1=5550100009\r\nWORK1EXT=\r\nWORK2=\r\nWORK2EXT=\r\n"
        << "MOBILE=\r\nHOME=\r\nOTHER=\r\nOTHEREXT=\r\nDEF=1\r\n";
    std::string path = KT_PROGRAM_PATH;
    char* argv[] = {path.data(), nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addchdir_np(&actions, root.path().c_str());
    if (posix_spawn(&pid_, path.c_str(), &actions, nullptr, argv, environ) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
  }
  ~Client() {
    if (pid_ <= 0) return;
    kill(pid_, SIGTERM);
    const Clock::time_point end = Clock::now() + std::chrono::seconds(30);
    while (waitpid(pid_, nullptr, WNOHANG) == 0) {
      if (Clock::now() >= end) {
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
        break;
      }
      Pause();
    }
  }
  Client(const Client&) = delete;
  Client& operator=(const Client&) = delete;

  // Its start is over once its group dial list has loaded (its deferred start).
  bool Ready() { return pid_ > 0 && log_.WaitFor("data archives", kStartLimit); }
  LogTail& log() { return log_; }

 private:
  LogTail log_;
  pid_t pid_ = -1;
};

// Sends `line` `count` times in rounds of a hundred, reading each answer (of
// `lines` lines) between rounds, so that neither pipe fills while the other
// side waits; the first line of each answer, in order.
std::vector<std::string> Fill(KtHostProgram& host, int lines, const std::function<std::string(int)>& line) {
  std::vector<std::string> first;
  for (int start = 1; start <= kContacts; start += 100) {
    const int end = std::min(kContacts, start + 99);
    for (int i = start; i <= end; ++i) host.Send(line(i));
    for (int i = start; i <= end; ++i) {
      first.push_back(host.ReadLine());
      for (int l = 1; l < lines; ++l) host.ReadLine();
    }
  }
  return first;
}

// Runs the import `request` starts, on a fresh client each iteration.
void TimeImports(benchmark::State& state, const Root& root, const std::function<bool()>& request) {
  double seconds = 0;
  for (auto _ : state) {
    Client client(root);
    if (!client.Ready()) {
      state.SkipWithError("the client did not start");
      break;
    }
    const Clock::time_point start = Clock::now();
    if (!request()) {
      state.SkipWithError("the client took no request");
      break;
    }
    if (!client.log().WaitFor("Successfully added contact to call list [" + Name(kContacts) + " ",
                              kImportLimit)) {
      state.SkipWithError("the import did not end");
      break;
    }
    const double took = std::chrono::duration<double>(Clock::now() - start).count();
    state.SetIterationTime(took);
    seconds += took;
  }
  if (state.iterations() > 0) state.counters["per_contact"] = 1000 * seconds / state.iterations() / kContacts;
}

// A host program with the contacts, shown and selected as the user leaves them.
struct Host {
  const char* program;
  const char* store;
  int answer_lines;                         // an added contact's answer
  std::function<std::string(int)> contact;  // the script line that adds contact i
  const char* show;                         // the view or folder the contacts are in
  const char* select;                       // the command that selects ids
  std::function<bool()> request;            // the client's request for the selection
};

void TimeImportsFrom(benchmark::State& state, const Host& spec) {
  CatchInterrupts();
  if (g_interrupted) {
    state.SkipWithError("interrupted");
    return;
  }
  Root root;
  KtHostProgram host(spec.program);
  if (!root.ok() || KtHostProgram::Run(spec.program, {"--register"}) != 0 ||
      !host.Start({"--store", (root.path() / spec.store).string()}, "ready")) {
    state.SkipWithError("the host did not start");
    return;
  }
  std::string select = spec.select;
  for (const std::string& id : Fill(host, spec.answer_lines, spec.contact)) select += " " + id;
  host.Send(spec.show);
  host.Send(select);
  if (host.ReadLine() != "ok" || host.ReadLine() != "ok") {
    state.SkipWithError("the host took no selection");
    return;
  }
  TimeImports(state, root, spec.request);
}

void BM_OutlookSelectionImport(benchmark::State& state) {
  TimeImportsFrom(state, {KT_OUTLOOK_HOST_PATH, "outlook.sqlite", 2,
                          [](int i) {
                            return "add-contact FullName=\"" + Name(i) + "\" CompanyName=\"Company " +
                                   std::to_string(i % 37) + "\" BusinessTelephoneNumber=\"" + Number(i) +
                                   "\" Email1Address=p" + std::to_string(i) + "@example.com";
                          },
                          "explorer folder Contacts", "select",
                          [] {
                            // The add-in's "Add Parties": the contacts selected (an empty EntryID).
                            QV_COPYDATA_COMMAND record{};
                            record.cmdtype = CMD_ADD_CONTACT;
                            record.source = OUTLOOK_INSPECTOR;
                            COPYDATASTRUCT data{0, 804, &record};
                            DWORD_PTR reply = 0;
                            return SendMessageTimeoutA(PublishedWindow(), WM_COPYDATA, 0,
                                                       reinterpret_cast<LPARAM>(&data), SMTO_ABORTIFHUNG,
                                                       5'000, &reply) != 0;
                          }});
}
BENCHMARK(BM_OutlookSelectionImport)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);

void BM_ActDialSelectedContacts(benchmark::State& state) {
  TimeImportsFrom(state, {KT_ACT_PATH, "act.sqlite", 1,
                          [](int i) {
                            return "contact 26=\"" + Name(i) + "\" 25=\"Company " + std::to_string(i % 37) +
                                   "\" 35=\"" + Number(i) + "\" 200=p" + std::to_string(i) + "@example.com";
                          },
                          "view list", "select list",
                          [] {
                            // What a second start with "99" hands the running client.
                            return PostMessageA(PublishedWindow(), WM_REFRESH_ACTSEL, 0, 0) != 0;
                          }});
}
BENCHMARK(BM_ActDialSelectedContacts)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);

}  // namespace
