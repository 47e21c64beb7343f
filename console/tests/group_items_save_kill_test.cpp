// A process killed (SIGKILL) at any moment of a group dial list save leaves
// "grpitems.dat" with every record, the old version of the file or the new
// one, never part of one.
//
// A child loads the store and then changes one record after another, each
// change saving the whole file, and reports each finished save on a pipe;
// the test kills it after a varying number of saves plus a varying spin, so
// that over the runs the kill lands in every step of a save.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <set>
#include <sstream>

#include "console/GroupDialList.h"
#include "console/GroupItemsFile.h"
#include "fake_call_list_host.h"
#include "kt_kill_at_random.h"
#include "kt_test_root.h"

namespace {

using namespace kt::console;
namespace fs = std::filesystem;

constexpr int kRecords = 200;
constexpr int kRuns = 60;

GroupItem Party(int id, const std::string& name) {
  GroupItem g;
  g.data_id = id;
  g.name = name;
  g.company = "Co";
  g.groups = "Sales";
  g.work1 = "2125550100";
  g.def = g.work1;
  return g;
}

[[noreturn]] void SaveForever(const fs::path& data, int report) {
  FakeCallListHost host;
  GroupDialList store(host, data.string(), (data / "none").string());
  store.LoadItems();
  for (int i = 0;; ++i) {
    const int id = 1 + i % kRecords;
    store.UpdateParty(Party(id, "P" + std::to_string(id) + (i % 2 ? " changed" : "")));
    kt_test::ReportStep(report);
  }
}

class GroupItemsSaveKillTest : public KtTestRoot {};

TEST_F(GroupItemsSaveKillTest, AKilledSaveLosesNoRecord) {
  const fs::path data = root_ / "data";
  fs::create_directories(data);
  std::vector<GroupItem> items;
  for (int id = 1; id <= kRecords; ++id) items.push_back(Party(id, "P" + std::to_string(id)));
  std::ofstream(data / kGroupItemsFile, std::ios::binary) << WriteGroupItems(items);

  std::mt19937 rng(20261214);
  for (int run = 0; run < kRuns; ++run) {
    ASSERT_TRUE(kt_test::KillAtRandom(rng, 3000, [&](int report) { SaveForever(data, report); }));

    std::ifstream in(data / kGroupItemsFile, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    std::set<int> ids;
    ReadGroupItems(text.str(), [&ids](GroupItem& item) { ids.insert(item.data_id); });
    ASSERT_EQ(static_cast<std::size_t>(kRecords), ids.size()) << "run " << run;
    ASSERT_TRUE(text.str().ends_with("DEF=1\r\n")) << "run " << run << ": a cut file";
  }
  // The store loads it whole.
  FakeCallListHost host;
  GroupDialList store(host, data.string(), (root_ / "install").string());
  store.LoadItems();
  EXPECT_EQ(kRecords, store.GetCount());
}

}  // namespace
