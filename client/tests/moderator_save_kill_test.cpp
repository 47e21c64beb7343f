// A process killed (SIGKILL) at any moment of a moderator save leaves the
// old file or the new one, complete, never none and never part of one.
//
// A child saves two records in turn and reports each finished save on a
// pipe; the test kills it after a varying number of saves plus a varying
// spin, so that over the runs the kill lands in every step of a save.
#include <gtest/gtest.h>

#include <random>

#include "client/ModeratorInfo.h"
#include "kt_kill_at_random.h"
#include "registry_fixture.h"

namespace {

using namespace kt::client;

constexpr int kRuns = 200;

std::string Expected(const std::string& name, int def) {
  return "NAME=" + name +
         "\nCOMPANY=Example Inc\nWORK1=2125550100\nWORK1EXT=\nWORK2=2125550101\nWORK2EXT=\n" +
         "MOBILE=\nHOME=\nOTHER=\nOTHEREXT=\nDEF=" + std::to_string(def) + "\n";
}

[[noreturn]] void SaveForever(const std::string& folder, int report) {
  const ModeratorNumbers numbers{.work1 = "2125550100", .work2 = "2125550101"};
  for (int i = 0;; ++i) {
    const bool first = i % 2 == 0;
    SaveModeratorInfo(folder, first ? "First Moderator" : "Second Moderator", "Example Inc", numbers,
                      first ? 1 : 2);
    kt_test::ReportStep(report);
  }
}

class ModeratorSaveKillTest : public RegistryFixture {};

TEST_F(ModeratorSaveKillTest, AKilledSaveLeavesTheOldOrTheNewFileWhole) {
  const auto data = root_ / "data";
  std::filesystem::create_directories(data);
  const ModeratorNumbers numbers{.work1 = "2125550100", .work2 = "2125550101"};
  ASSERT_TRUE(SaveModeratorInfo(data.string(), "First Moderator", "Example Inc", numbers, 1));
  const std::string first = Expected("First Moderator", 1);
  const std::string second = Expected("Second Moderator", 2);

  std::mt19937 rng(12345);
  for (int run = 0; run < kRuns; ++run) {
    ASSERT_TRUE(kt_test::KillAtRandom(rng, 400, [&](int report) { SaveForever(data.string(), report); }));

    const std::string content = ReadFile(data / "modinfo.cfg");
    ASSERT_TRUE(content == first || content == second) << "run " << run << ": " << content;
  }
  ModeratorInfo info;
  ASSERT_TRUE(LoadModeratorInfo(info, data.string(), (root_ / "install").string()));
  EXPECT_NE(std::string(kNoName), info.name);
}

}  // namespace
