// Converting a 1 MB rich-text mail to HTML: ConvertRtf against the unrtf
// program (`unrtf --html`) on the same file in the same run. The unrtf run is
// timed from its start to the end of its output, read fully through a pipe;
// it is left out, with a note, where unrtf is not installed.
//
// Both do the same work: before timing, the words a reader sees in both
// outputs (tags taken out, entities read) are compared, and a benchmark whose
// output differs from the other's is reported as an error.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "Rtf2Html.h"
#include "rtf2html_mail.h"
#include "rtf2html_markup.h"
#include "rtf2html_unrtf.h"

namespace {

namespace fs = std::filesystem;
using rtf2html_test::CompareWords;
using rtf2html_test::FindUnrtf;
using rtf2html_test::RunUnrtf;

constexpr size_t kMailBytes = 1 << 20;

// The mail, once in memory and once in a file of its own.
struct Mail {
  Mail() : rtf(rtf2html_test::MakeRtfMail(kMailBytes)) {
    std::string dir = (fs::temp_directory_path() / "rtf2html_bench.XXXXXX").string();
    folder = mkdtemp(dir.data());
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

BENCHMARK(BM_ConvertRtf)->Unit(benchmark::kMillisecond)->UseRealTime();
// Real time: the work happens in the child process.
BENCHMARK(BM_Unrtf)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
