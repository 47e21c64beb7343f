// Converting a 1 MB rich-text mail to HTML: ConvertRtf against the unrtf
// program (`unrtf --html`) on the same file in the same run. The unrtf run is
// timed from its start to the end of its output, read fully through a pipe;
// it is left out, with a note, where unrtf is not installed.
//
// Both do the same work: before timing, the words a reader sees in both
// outputs (tags taken out, entities read) are compared, and a benchmark whose
// output differs from the other's is reported as an error.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "Rtf2Html.h"
#include "rtf2html_mail.h"
#include "rtf2html_markup.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

constexpr size_t kMailBytes = 1 << 20;

// The unrtf program on the PATH, or empty.
std::string FindUnrtf() {
  const char* path = getenv("PATH");
  std::string dirs = path ? path : "/usr/bin:/bin";
  for (size_t from = 0; from <= dirs.size();) {
    size_t end = dirs.find(':', from);
    if (end == std::string::npos) end = dirs.size();
    const fs::path candidate = fs::path(dirs.substr(from, end - from)) / "unrtf";
    if (access(candidate.c_str(), X_OK) == 0) return candidate.string();
    from = end + 1;
  }
  return {};
}

// The mail, once in memory and once in a file of its own.
struct Mail {
  Mail() : rtf(rtf2html_test::MakeRtfMail(kMailBytes)) {
    char dir[] = "/tmp/rtf2html_bench.XXXXXX";
    folder = mkdtemp(dir);
    file = folder / "mail.rtf";
    std::ofstream(file, std::ios::binary) << rtf;
  }
  ~Mail() { fs::remove_all(folder); }
  std::string rtf;
  fs::path folder;
  fs::path file;
};

const Mail& TheMail() {
  static const Mail mail;
  return mail;
}

// Runs unrtf on the file; its whole output, or false when it could not run
// or failed.
bool RunUnrtf(const std::string& unrtf, const fs::path& file, std::string* html) {
  int fds[2];
  if (pipe(fds) != 0) return false;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
  posix_spawn_file_actions_addclose(&actions, fds[0]);
  posix_spawn_file_actions_addclose(&actions, fds[1]);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  std::string arg0 = "unrtf", arg1 = "--html", arg2 = file.string();
  char* argv[] = {arg0.data(), arg1.data(), arg2.data(), nullptr};
  pid_t pid = 0;
  const int spawned = posix_spawn(&pid, unrtf.c_str(), &actions, nullptr, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  close(fds[1]);
  html->clear();
  char buffer[1 << 16];
  for (ssize_t n; spawned == 0 && (n = read(fds[0], buffer, sizeof buffer)) != 0;) {
    if (n < 0) {
      if (errno == EINTR) continue;
      break;
    }
    html->append(buffer, static_cast<size_t>(n));
  }
  close(fds[0]);
  if (spawned != 0) return false;
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// The words of unrtf's document body and of our fragment, compared; empty
// when they are the same, otherwise where they part.
std::string CompareWords(const std::string& ours, const std::string& theirs) {
  const size_t body = theirs.find("<body>");
  const size_t end = theirs.rfind("</body>");
  const std::string theirBody =
      body == std::string::npos ? theirs
                                : theirs.substr(body + 6, end == std::string::npos ? end : end - body - 6);
  const auto a = rtf2html_test::Words(rtf2html_test::VisibleText(ours, false));
  const auto b = rtf2html_test::Words(rtf2html_test::VisibleText(theirBody, true));
  for (size_t i = 0; i < std::min(a.size(), b.size()); ++i) {
    if (a[i] != b[i]) return "word " + std::to_string(i) + ": \"" + a[i] + "\" against \"" + b[i] + "\"";
  }
  if (a.size() != b.size()) return std::to_string(a.size()) + " words against " + std::to_string(b.size());
  return {};
}

// Checked once per run: both outputs carry the same words.
const std::string& SameTextFault() {
  static const std::string fault = [] {
    const std::string unrtf = FindUnrtf();
    if (unrtf.empty()) return std::string();
    std::string ours, theirs;
    if (!rtf2html::ConvertRtf(TheMail().rtf, "+H+G+T+I", ours)) return std::string("ConvertRtf failed");
    if (!RunUnrtf(unrtf, TheMail().file, &theirs)) return std::string("unrtf failed");
    std::string diff = CompareWords(ours, theirs);
    return diff.empty() ? diff : "the outputs differ at " + diff;
  }();
  return fault;
}

void BM_ConvertRtf(benchmark::State& state) {
  const std::string& rtf = TheMail().rtf;
  if (!SameTextFault().empty()) state.SkipWithError(SameTextFault().c_str());
  std::string html;
  for (auto _ : state) {
    if (!rtf2html::ConvertRtf(rtf, "+H+G+T+I", html)) state.SkipWithError("ConvertRtf failed");
    benchmark::DoNotOptimize(html.data());
  }
  state.counters["html_bytes"] = static_cast<double>(html.size());
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * rtf.size()));
}

void BM_Unrtf(benchmark::State& state) {
  const std::string unrtf = FindUnrtf();
  if (unrtf.empty()) {
    state.SkipWithError("unrtf is not installed (Debian package unrtf): nothing to compare with");
    for (auto _ : state) {
    }
    return;
  }
  if (!SameTextFault().empty()) state.SkipWithError(SameTextFault().c_str());
  std::string html;
  for (auto _ : state) {
    if (!RunUnrtf(unrtf, TheMail().file, &html)) state.SkipWithError("unrtf failed");
    benchmark::DoNotOptimize(html.data());
  }
  state.counters["html_bytes"] = static_cast<double>(html.size());
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * TheMail().rtf.size()));
}

BENCHMARK(BM_ConvertRtf)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Unrtf)->Unit(benchmark::kMillisecond);

}  // namespace
