// Load and save of a group dial list of 1,000, 10,000 and 100,000 records (a
// file as the client writes it, in name order) against a plain read and a
// plain write of the same file's bytes. The load baseline reads the whole
// file and makes the same backup copy as a load (CopyFile: temporary file,
// sync, rename); a bare read is shown beside it. The save baseline replaces
// the file as the save does (temporary file, sync, rename, sync of the
// folder). What the store adds is the parsing, checking and sorting of the
// records and the formatting of the file. Goal: at most 5 times the
// baselines at every size.
//
// BM_LoadThroughCallList loads a file whose every record is in "DialPad", so
// that each one is also put on the call list (a list view sorted by name),
// as a start with that many parties on the list shows them.
//
// BM_AddOne adds one party to a loaded list, as each dial link the client is
// handed does: the record goes into its place and the file is saved with it.
// Against BM_SaveItems of the same size it shows what the add itself costs.
//
// The benchmarks run interleaved (repetitions in random order), so that a
// change in the machine's load meets the store and its baselines alike; run
// with --benchmark_repetitions=5 and compare the medians. Every large block
// comes fresh from the system, as at a start (the allocator's threshold is
// fixed): otherwise what ran before decides whether a benchmark pays for
// touching new memory, and the order alone moved a figure tenfold.
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "bench_root.h"
#include "call_list_panel.h"
#include "console/GroupDialList.h"
#include "console/GroupItemsFile.h"
#include "fake_call_list_host.h"
#include "interleaved_main.h"
#include "ui/harness.h"
#include "win32/files.h"

namespace {

using namespace kt::console;
namespace fs = std::filesystem;

BenchRoot& Root() {
  // Fixed: large blocks always come fresh from the system.
  [[maybe_unused]] static const int fresh_blocks = mallopt(M_MMAP_THRESHOLD, 128 * 1024);
  static BenchRoot root;
  return root;
}

// A data folder with a "grpitems.dat" of `records` records.
struct ListFile {
  ListFile(int records, bool all_on_call_list) : records(records) {
    folder = Root().path / ("data-" + std::to_string(records) + (all_on_call_list ? "-dialpad" : ""));
    fs::create_directories(folder);
    std::vector<GroupItem> items;
    items.reserve(static_cast<std::size_t>(records));
    for (int id = 1; id <= records; ++id) {
      GroupItem g;
      g.data_id = id;
      g.name = "Party " + std::to_string(id);
      g.company = "Company " + std::to_string(id % 97);
      g.groups = all_on_call_list || id % 50 == 0 ? "Sales,DialPad" : "Sales,Customers";
      g.work1 = "2125" + std::to_string(100000 + id % 900000);
      g.work1ext = std::to_string(id % 1000);
      g.mobile = "3125" + std::to_string(100000 + id % 900000);
      g.def = g.work1;
      g.defext = g.work1ext;
      g.email1 = "party" + std::to_string(id) + "@example.com";
      g.defeml = g.email1;
      items.push_back(std::move(g));
    }
    // In the order the client writes it: by name, then company.
    std::sort(items.begin(), items.end(), [](const GroupItem& a, const GroupItem& b) {
      return std::tie(a.name, a.company) < std::tie(b.name, b.company);
    });
    bytes = WriteGroupItems(items);
    std::ofstream(file(), std::ios::binary) << bytes;
  }
  fs::path file() const { return folder / kGroupItemsFile; }

  int records;
  fs::path folder;
  std::string bytes;
};

const ListFile& File(int records, bool all_on_call_list = false) {
  static std::map<std::pair<int, bool>, std::unique_ptr<ListFile>> files;
  auto& file = files[{records, all_on_call_list}];
  if (!file) file = std::make_unique<ListFile>(records, all_on_call_list);
  return *file;
}

void CountBytes(benchmark::State& state, const ListFile& file) {
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(file.bytes.size()));
}

std::string ReadWhole(const fs::path& path) {
  std::ifstream in(path, std::ios::binary | std::ios::ate);
  std::string text(static_cast<std::size_t>(in.tellg()), '\0');
  in.seekg(0);
  in.read(text.data(), static_cast<std::streamsize>(text.size()));
  return in ? text : std::string();
}

void BM_PlainRead(benchmark::State& state) {
  const ListFile& file = File(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    const std::string text = ReadWhole(file.file());
    if (text.size() != file.bytes.size()) state.SkipWithError("short read");
    benchmark::DoNotOptimize(text.data());
  }
  CountBytes(state, file);
}

void BM_PlainReadAndCopy(benchmark::State& state) {
  const ListFile& file = File(static_cast<int>(state.range(0)));
  const std::string backup =
      (file.folder / ("000000_000000" + std::string(kGroupItemsBackupSuffix))).string();
  for (auto _ : state) {
    const std::string text = ReadWhole(file.file());
    if (text.size() != file.bytes.size() || !CopyFile(file.file().c_str(), backup.c_str(), FALSE))
      state.SkipWithError("read failed");
    benchmark::DoNotOptimize(text.data());
  }
  CountBytes(state, file);
}

void BM_LoadItems(benchmark::State& state) {
  const ListFile& file = File(static_cast<int>(state.range(0)));
  FakeCallListHost host;
  for (auto _ : state) {
    GroupDialList store(host, file.folder.string(), (Root().path / "install").string());
    store.LoadItems();
    if (store.GetCount() != file.records) state.SkipWithError("records lost");
    benchmark::DoNotOptimize(store.GetCount());
  }
  CountBytes(state, file);
}

void BM_LoadThroughCallList(benchmark::State& state) {
  const ListFile& file = File(static_cast<int>(state.range(0)), true);
  kt::ui::Harness ui([&state](const std::string& m) { state.SkipWithError(m.c_str()); });
  RegisterCallListPanel();
  for (auto _ : state) {
    CallListPanel panel(file.folder, Root().path / "install");
    if (!panel.Create(187)) {
      state.SkipWithError("no panel");
      break;
    }
    panel.store.LoadItems();
    if (panel.parties.GetItemCount() != file.records) state.SkipWithError("parties lost");
    state.PauseTiming();
    panel.DestroyWindow();
    state.ResumeTiming();
  }
  CountBytes(state, file);
}

void BM_SaveItems(benchmark::State& state) {
  const ListFile& file = File(static_cast<int>(state.range(0)));
  FakeCallListHost host;
  GroupDialList store(host, file.folder.string(), (Root().path / "install").string());
  store.LoadItems();
  for (auto _ : state) {
    if (!store.SaveItems()) state.SkipWithError("save failed");
  }
  CountBytes(state, file);
}

void BM_AddOne(benchmark::State& state) {
  const ListFile& file = File(static_cast<int>(state.range(0)));
  FakeCallListHost host;
  GroupDialList store(host, file.folder.string(), (Root().path / "install").string());
  store.LoadItems();
  int data_id = file.records;
  for (auto _ : state) {
    // Each name falls among the file's: "Party 5000..." sorts inside the list.
    GroupItem g;
    g.data_id = ++data_id;
    g.name = "Party " + std::to_string(data_id % 9000) + " added";
    g.company = "Company 1";
    g.groups = kGroupDialPad;
    g.work1 = g.def = "2125550100";
    store.AddParty(std::move(g));
  }
  if (store.GetCount() != file.records + static_cast<int>(state.iterations()))
    state.SkipWithError("adds lost");
  // The adds stay out of the file the other benchmarks read (the timing ended with the loop).
  std::ofstream(file.file(), std::ios::binary) << file.bytes;
}

void BM_PlainWrite(benchmark::State& state) {
  const ListFile& file = File(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    if (!kt::files::WriteWholeFile(file.file().string(), file.bytes, 0600))
      state.SkipWithError("write failed");
  }
  CountBytes(state, file);
}

void Sizes(benchmark::internal::Benchmark* b) {
  b->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
}

BENCHMARK(BM_PlainRead)->Apply(Sizes);
BENCHMARK(BM_PlainReadAndCopy)->Apply(Sizes);
BENCHMARK(BM_LoadItems)->Apply(Sizes);
BENCHMARK(BM_LoadThroughCallList)->Apply(Sizes);
BENCHMARK(BM_PlainWrite)->Apply(Sizes);
BENCHMARK(BM_SaveItems)->Apply(Sizes);
BENCHMARK(BM_AddOne)->Apply(Sizes);

}  // namespace

KT_BENCHMARK_INTERLEAVED_MAIN()
