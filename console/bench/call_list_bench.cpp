// The call list with 100, 1,000 and 3,000 parties: a round in which every
// party's status changes once (each change re-sorts the list by status and
// counts the active parties), and the look-up of a party by name and company
// that every addition makes. No baseline: the figures show how the list
// grows with its parties (a change of every party is quadratic at best, as
// each change re-sorts the whole list).
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "bench_root.h"
#include "call_list_panel.h"
#include "console/GroupItemsFile.h"
#include "interleaved_main.h"
#include "ui/harness.h"

namespace {

using namespace kt::console;
namespace fs = std::filesystem;

// A panel whose call list holds `parties` parties, loaded from a file in
// which each is in "DialPad".
class FullList {
 public:
  explicit FullList(int parties) : ui_([](const std::string&) {}) {
    const fs::path data = root_.path / "data";
    fs::create_directories(data);
    std::vector<GroupItem> items;
    for (int id = 1; id <= parties; ++id) {
      GroupItem g;
      g.data_id = id;
      g.name = "Party " + std::to_string(id);
      g.company = "Company " + std::to_string(id % 97);
      g.groups = kGroupDialPad;
      g.work1 = "2125" + std::to_string(100000 + id);
      g.def = g.work1;
      items.push_back(g);
    }
    std::ofstream(data / kGroupItemsFile, std::ios::binary) << WriteGroupItems(items);
    RegisterCallListPanel();
    panel_ = std::make_unique<CallListPanel>(data, root_.path / "install");
    panel_->Create(187);
    panel_->store.LoadItems();
  }
  CallListPanel& panel() { return *panel_; }

 private:
  BenchRoot root_;
  kt::ui::Harness ui_;
  std::unique_ptr<CallListPanel> panel_;
};

void BM_StatusChangeOfEveryParty(benchmark::State& state) {
  const int parties = static_cast<int>(state.range(0));
  FullList list(parties);
  CPartyList& calls = list.panel().parties;
  if (calls.GetItemCount() != parties) state.SkipWithError("parties lost");
  bool dialing = false;
  for (auto _ : state) {
    dialing = !dialing;
    for (int id = 1; id <= parties; ++id)
      calls.SetStatus(calls.FindByDataId(id), dialing ? "Dialing" : "OFF");
    state.PauseTiming();
    list.panel().host.calls.clear();
    list.panel().host.posted.clear();
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * parties);
}

void BM_FindPartyByName(benchmark::State& state) {
  const int parties = static_cast<int>(state.range(0));
  FullList list(parties);
  CPartyList& calls = list.panel().parties;
  const std::string last = "Party " + std::to_string(parties);
  const std::string company = "Company " + std::to_string(parties % 97);
  for (auto _ : state) benchmark::DoNotOptimize(calls.FindParty("Nobody", "Nowhere"));
  if (calls.FindParty(last, company) < 0) state.SkipWithError("party not found");
  state.SetItemsProcessed(state.iterations() * parties);
}

BENCHMARK(BM_StatusChangeOfEveryParty)->Arg(100)->Arg(1000)->Arg(3000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FindPartyByName)->Arg(100)->Arg(1000)->Arg(3000)->Unit(benchmark::kMicrosecond);

}  // namespace

KT_BENCHMARK_INTERLEAVED_MAIN()
