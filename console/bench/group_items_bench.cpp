// Load and save of a group dial list of 10,000 records (a file as the client
// writes it, in name order) against a plain read and a plain write of the
// same file's bytes, in the same run. The load baseline reads the whole file
// and makes the same backup copy as a load (CopyFile: temporary file, sync,
// rename); a bare read is shown beside it. The save baseline replaces the
// file as the save does (temporary file, sync, rename, sync of the folder).
// What the store adds is the parsing, checking and sorting of the records
// and the formatting of the file. Goal: at most 5 times the baselines.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <tuple>

#include "console/GroupDialList.h"
#include "console/GroupItemsFile.h"
#include "fake_call_list_host.h"
#include "win32/files.h"

namespace {

using namespace kt::console;
namespace fs = std::filesystem;

constexpr int kRecords = 10000;

// A folder of its own for the run (the log and the data), removed at the end.
struct BenchRoot {
  BenchRoot() {
    char tmpl[] = "/tmp/ktbench.XXXXXX";
    if (mkdtemp(tmpl) != nullptr) path = tmpl;
    setenv("TESSAROVAL_ROOT", path.c_str(), 1);
    fs::create_directories(data());
    std::string text;
    std::vector<GroupItem> items;
    for (int id = 1; id <= kRecords; ++id) {
      GroupItem g;
      g.data_id = id;
      g.name = "Party " + std::to_string(id);
      g.company = "Company " + std::to_string(id % 97);
      g.groups = id % 50 == 0 ? "Sales,DialPad" : "Sales,Customers";
      g.work1 = "2125" + std::to_string(100000 + id);
      g.work1ext = std::to_string(id % 1000);
      g.mobile = "3125" + std::to_string(100000 + id);
      g.def = g.work1;
      g.defext = g.work1ext;
      g.email1 = "party" + std::to_string(id) + "@example.com";
      g.defeml = g.email1;
      items.push_back(g);
    }
    // In the order the client writes it: by name, then company.
    std::sort(items.begin(), items.end(), [](const GroupItem& a, const GroupItem& b) {
      return std::tie(a.name, a.company) < std::tie(b.name, b.company);
    });
    bytes = WriteGroupItems(items);
    std::ofstream(file(), std::ios::binary) << bytes;
  }
  ~BenchRoot() {
    std::error_code ec;
    fs::remove_all(path, ec);
  }
  fs::path data() const { return path / "data"; }
  fs::path file() const { return data() / kGroupItemsFile; }

  fs::path path;
  std::string bytes;
};

BenchRoot& Root() {
  static BenchRoot root;
  return root;
}

void BM_LoadItems(benchmark::State& state) {
  FakeCallListHost host;
  for (auto _ : state) {
    GroupDialList store(host, Root().data().string(), (Root().path / "install").string());
    store.LoadItems();
    if (store.GetCount() != kRecords) state.SkipWithError("records lost");
    benchmark::DoNotOptimize(store.GetCount());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                          static_cast<int64_t>(Root().bytes.size()));
}

void BM_PlainRead(benchmark::State& state) {
  for (auto _ : state) {
    std::ifstream in(Root().file(), std::ios::binary | std::ios::ate);
    std::string text(static_cast<std::size_t>(in.tellg()), '\0');
    in.seekg(0);
    in.read(text.data(), static_cast<std::streamsize>(text.size()));
    if (!in || text.size() != Root().bytes.size()) state.SkipWithError("short read");
    benchmark::DoNotOptimize(text.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                          static_cast<int64_t>(Root().bytes.size()));
}

void BM_PlainReadAndCopy(benchmark::State& state) {
  const std::string backup =
      (Root().data() / ("000000_000000" + std::string(kGroupItemsBackupSuffix))).string();
  for (auto _ : state) {
    std::ifstream in(Root().file(), std::ios::binary | std::ios::ate);
    std::string text(static_cast<std::size_t>(in.tellg()), '\0');
    in.seekg(0);
    in.read(text.data(), static_cast<std::streamsize>(text.size()));
    if (!in || !CopyFile(Root().file().c_str(), backup.c_str(), FALSE)) state.SkipWithError("read failed");
    benchmark::DoNotOptimize(text.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                          static_cast<int64_t>(Root().bytes.size()));
}

void BM_SaveItems(benchmark::State& state) {
  FakeCallListHost host;
  GroupDialList store(host, Root().data().string(), (Root().path / "install").string());
  store.LoadItems();
  for (auto _ : state) {
    if (!store.SaveItems()) state.SkipWithError("save failed");
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                          static_cast<int64_t>(Root().bytes.size()));
}

void BM_PlainWrite(benchmark::State& state) {
  for (auto _ : state) {
    if (!kt::files::WriteWholeFile(Root().file().string(), Root().bytes, 0600))
      state.SkipWithError("write failed");
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                          static_cast<int64_t>(Root().bytes.size()));
}

BENCHMARK(BM_PlainRead)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainReadAndCopy)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadItems)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainWrite)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SaveItems)->Unit(benchmark::kMillisecond);

}  // namespace
