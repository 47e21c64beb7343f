#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <thread>

#include "win32/roots.h"
#include "win32/wintypes.h"

namespace fs = std::filesystem;

namespace {

class RootsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/ktroots.XXXXXX";
    dir_ = mkdtemp(tmpl);
  }
  void TearDown() override {
    unsetenv("TESSAROVAL_ROOT");
    fs::remove_all(dir_);
  }
  fs::path dir_;
};

TEST_F(RootsTest, EverythingLivesBelowTessarovalRootWhenSet) {
  setenv("TESSAROVAL_ROOT", dir_.c_str(), 1);
  EXPECT_EQ(dir_ / "machine", kt::roots::MachineRoot());
  EXPECT_EQ(dir_ / "user", kt::roots::UserConfigRoot());
  EXPECT_EQ(dir_ / "appdata", kt::roots::AppDataFolder());
  EXPECT_EQ(dir_ / "desktop", kt::roots::DesktopFolder());
  fs::path run = kt::roots::RuntimeDir();
  ASSERT_EQ(dir_ / "run", run);
  struct stat st {};
  ASSERT_EQ(0, stat(run.c_str(), &st));
  EXPECT_EQ(0700u, st.st_mode & 0777);
}

TEST_F(RootsTest, RuntimeDirRefusesALinkOrAnOpenFolder) {
  setenv("TESSAROVAL_ROOT", dir_.c_str(), 1);
  fs::create_directory(dir_ / "elsewhere");
  fs::create_directory_symlink(dir_ / "elsewhere", dir_ / "run");
  EXPECT_TRUE(kt::roots::RuntimeDir().empty());
  fs::remove(dir_ / "run");
  fs::create_directory(dir_ / "run");
  chmod((dir_ / "run").c_str(), 0777);
  EXPECT_TRUE(kt::roots::RuntimeDir().empty());
}

TEST(LastErrorTest, IsPerThread) {
  SetLastError(ERROR_MORE_DATA);
  DWORD other = 1;
  std::thread([&] { other = GetLastError(); }).join();
  EXPECT_EQ(ERROR_SUCCESS, other);
  EXPECT_EQ(ERROR_MORE_DATA, GetLastError());
}

}  // namespace
