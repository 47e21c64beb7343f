#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <thread>

#include "../src/roots_detail.h"
#include "kt_fifo_guard.h"
#include "win32/roots.h"
#include "win32/wintypes.h"

namespace fs = std::filesystem;

namespace {

// Sets environment variables for a test (nullptr unsets) and puts back what
// they were.
class ScopedEnv {
 public:
  ~ScopedEnv() {
    for (const auto& [name, value] : saved_) {
      if (value) {
        setenv(name.c_str(), value->c_str(), 1);
      } else {
        unsetenv(name.c_str());
      }
    }
  }
  void set(const std::string& name, const char* value) {
    if (!saved_.count(name)) {
      const char* old = getenv(name.c_str());
      saved_[name] = old ? std::optional<std::string>(old) : std::nullopt;
    }
    if (value) {
      setenv(name.c_str(), value, 1);
    } else {
      unsetenv(name.c_str());
    }
  }

 private:
  std::map<std::string, std::optional<std::string>> saved_;
};

class RootsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/ktroots.XXXXXX";
    dir_ = mkdtemp(tmpl);
  }
  void TearDown() override { fs::remove_all(dir_); }
  fs::path dir_;
  ScopedEnv env_;
};

TEST_F(RootsTest, EverythingLivesBelowTessarovalRootWhenSet) {
  env_.set("TESSAROVAL_ROOT", dir_.c_str());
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
  env_.set("TESSAROVAL_ROOT", dir_.c_str());
  fs::create_directory(dir_ / "elsewhere");
  fs::create_directory_symlink(dir_ / "elsewhere", dir_ / "run");
  EXPECT_TRUE(kt::roots::RuntimeDir().empty());
  fs::remove(dir_ / "run");
  fs::create_directory(dir_ / "run");
  chmod((dir_ / "run").c_str(), 0777);
  EXPECT_TRUE(kt::roots::RuntimeDir().empty());
}

// Without a runtime folder of its own (another user made the usual one in
// /tmp first, or it is open to others) the private fallback is used, and
// stays the folder afterwards so that every program of the user agrees.
TEST_F(RootsTest, ARefusedRuntimeDirGivesWayToAPrivateFallbackThatStays) {
  using kt::roots::detail::ChooseRuntimeDir;
  const fs::path usual = dir_ / "tmp" / "tessaroval-1000";
  const fs::path fallback = dir_ / "data" / "tessaroval-run-host";
  EXPECT_EQ(usual, ChooseRuntimeDir(usual, fallback));  // made
  EXPECT_FALSE(fs::exists(fallback));

  chmod(usual.c_str(), 0777);  // as another user's folder would be to us: not ours to trust
  EXPECT_EQ(fallback, ChooseRuntimeDir(usual, fallback));
  struct stat st {};
  ASSERT_EQ(0, lstat(fallback.c_str(), &st));
  EXPECT_EQ(0700u, st.st_mode & 0777);
  fs::remove(usual);
  EXPECT_EQ(fallback, ChooseRuntimeDir(usual, fallback));  // it stays
  EXPECT_FALSE(fs::exists(usual));

  chmod(fallback.c_str(), 0755);  // neither will do
  fs::create_directory_symlink(dir_, usual);
  EXPECT_TRUE(ChooseRuntimeDir(usual, fallback).empty());

  // Below TESSAROVAL_ROOT there is no fallback: the refused folder is named.
  env_.set("TESSAROVAL_ROOT", dir_.c_str());
  ASSERT_EQ(dir_ / "run", kt::roots::RuntimeDir());
  EXPECT_TRUE(kt::roots::RefusedRuntimeDir().empty());
  chmod((dir_ / "run").c_str(), 0777);
  EXPECT_TRUE(kt::roots::RuntimeDir().empty());
  EXPECT_EQ(dir_ / "run", kt::roots::RefusedRuntimeDir());
}

// A runtime folder too long for the window system's sockets below it is
// never used: the usual one gives way to the fallback, whose host name is cut
// to fit; below TESSAROVAL_ROOT (no fallback) there is none, and it is named.
TEST_F(RootsTest, ARuntimeDirTooLongForItsSocketsIsNotUsed) {
  using kt::roots::kMaxRuntimeDirLength;
  using kt::roots::detail::ChooseRuntimeDir;
  using kt::roots::detail::FallbackRuntimeDir;
  // A folder below dir_ whose path is `length` long.
  const auto of_length = [&](const char* name, std::size_t length) {
    const std::size_t used = (dir_ / name).native().size() + 1;
    return dir_ / name / std::string(length - used, 'r');
  };
  struct Case {
    std::size_t length;
    bool used;
  } const cases[] = {{kMaxRuntimeDirLength, true}, {kMaxRuntimeDirLength + 1, false}, {200, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.length);
    const fs::path root = of_length("root", c.length - 4);  // its "/run"
    env_.set("TESSAROVAL_ROOT", root.c_str());
    errno = 0;
    const fs::path run = kt::roots::RuntimeDir();
    EXPECT_EQ(c.used ? root / "run" : fs::path(), run);
    if (!c.used) {
      EXPECT_EQ(ENAMETOOLONG, errno);
    }
    EXPECT_EQ(c.used ? fs::path() : root / "run", kt::roots::OverlongRuntimeDir());
    EXPECT_EQ(c.used, fs::exists(root / "run"));

    const fs::path fallback = dir_ / "data" / "tessaroval-run-host";
    const fs::path usual = of_length("usual", c.length);
    EXPECT_EQ(c.used ? usual : fallback, ChooseRuntimeDir(usual, fallback));
    fs::remove_all(dir_ / "data");
    // Neither will do: the usual one is refused, the fallback too long.
    fs::create_directories(dir_ / "refused");
    chmod((dir_ / "refused").c_str(), 0777);
    errno = 0;
    EXPECT_EQ(c.used ? of_length("f", c.length) : fs::path(),
              ChooseRuntimeDir(dir_ / "refused", of_length("f", c.length)));
    if (!c.used) {
      EXPECT_EQ(ENAMETOOLONG, errno);
    }
  }

  // The fallback keeps its name where it fits; else the host name is cut
  // and marked by its hash, so that two machines still differ.
  const std::string host(64, 'h');
  const fs::path data = dir_ / "data";
  EXPECT_EQ(data / "tessaroval-run-box", FallbackRuntimeDir(data, "box"));
  const fs::path long_data = of_length("d", kMaxRuntimeDirLength - 30);
  const fs::path cut = FallbackRuntimeDir(long_data, host);
  const fs::path other = FallbackRuntimeDir(long_data, host.substr(0, 63) + "g");
  EXPECT_EQ(kMaxRuntimeDirLength, cut.native().size()) << cut;
  EXPECT_EQ(0u, cut.filename().string().rfind("tessaroval-run-hhhh", 0)) << cut;
  EXPECT_NE(cut, other);
  EXPECT_EQ(cut, FallbackRuntimeDir(long_data, host));
  EXPECT_GT(FallbackRuntimeDir(of_length("d", kMaxRuntimeDirLength), host).native().size(),
            kMaxRuntimeDirLength);
}

// The desktop folder comes from user-dirs.dirs as xdg-user-dir finds it (a
// translated name), else from XDG_DESKTOP_DIR, else ~/Desktop.
TEST_F(RootsTest, DesktopFolderFollowsUserDirsLikeXdgUserDir) {
  const fs::path home = dir_ / "home";
  const fs::path config = dir_ / "config";
  fs::create_directories(config);
  env_.set("TESSAROVAL_ROOT", nullptr);
  env_.set("HOME", home.c_str());
  env_.set("XDG_CONFIG_HOME", config.c_str());
  struct Case {
    const char* file;  // nullptr: no user-dirs.dirs
    const char* env;   // XDG_DESKTOP_DIR in the environment
    fs::path expected;
  };
  const Case cases[] = {
      {"XDG_DESKTOP_DIR=\"$HOME/Bureau\"\n", "/env/desk", home / "Bureau"},
      {"XDG_DESKTOP_DIR=\"/srv/desk\"\n", nullptr, "/srv/desk"},
      {"XDG_DESKTOP_DIR=\"Schreibtisch\"\n", nullptr, home / "Schreibtisch"},
      {"XDG_DESKTOP_DIR=\"$HOME\"\n", nullptr, home},
      {"# XDG_DESKTOP_DIR=\"/commented\"\nXDG_DOWNLOAD_DIR=\"$HOME/dl\"\n"
       "XDG_DESKTOP_DIR=\"$HOME/Old\"\nXDG_DESKTOP_DIR=\"$HOME/My \\\"Desk\\\"\"\n",
       nullptr, home / "My \"Desk\""},
      {"XDG_DOWNLOAD_DIR=\"$HOME/dl\"\n", "/env/desk", "/env/desk"},
      {nullptr, "/env/desk", "/env/desk"},
      {nullptr, nullptr, home / "Desktop"},
      {"FIFO", "/env/desk", "/env/desk"},  // never waited on
  };
  for (const Case& c : cases) {
    fs::remove(config / "user-dirs.dirs");
    if (c.file && std::string_view(c.file) == "FIFO") {
      mkfifo((config / "user-dirs.dirs").c_str(), 0600);
    } else if (c.file) {
      std::ofstream(config / "user-dirs.dirs") << c.file;
    }
    env_.set("XDG_DESKTOP_DIR", c.env);
    fs::path found;
    EXPECT_FALSE(KtBlocksOnFifo(config / "user-dirs.dirs", [&] { found = kt::roots::DesktopFolder(); }));
    EXPECT_EQ(c.expected, found) << (c.file ? c.file : "(no file)");
  }
}

TEST(LastErrorTest, IsPerThread) {
  SetLastError(ERROR_MORE_DATA);
  DWORD other = 1;
  std::thread([&] { other = GetLastError(); }).join();
  EXPECT_EQ(ERROR_SUCCESS, other);
  EXPECT_EQ(ERROR_MORE_DATA, GetLastError());
}

}  // namespace
