// Whole-file writes (registry hives, the user key, copies): the temporary
// files a killed writer left behind are tidied by the next write of the same
// file, and a write that answers 0 has synced its folder after the rename.
#include "../src/atomic_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <sstream>
#include <string>

#include "temp_root.h"
#include "win32/fake_clock.h"

namespace fs = std::filesystem;

namespace {

// Every fsync of this test program passes through the definition below (the
// program's own wins over the C library's). While a test watches a file, each
// sync of that file's folder is counted, and counted apart when the file
// already held its new content, i.e. when the sync came after the rename.
struct SyncWatch {
  std::atomic<bool> on{false};
  dev_t folder_dev = 0;
  ino_t folder_ino = 0;
  std::string file;
  std::string content;
  std::atomic<int> folder_syncs{0};
  std::atomic<int> after_rename{0};
};
SyncWatch g_watch;

bool HoldsContent(const std::string& file, const std::string& content) {
  int fd = open(file.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  char buffer[256];
  const ssize_t n = read(fd, buffer, sizeof buffer);
  close(fd);
  return n >= 0 && std::string(buffer, static_cast<std::size_t>(n)) == content;
}

}  // namespace

extern "C" int fsync(int fd) {
  if (g_watch.on.load()) {
    struct stat st {};
    if (fstat(fd, &st) == 0 && S_ISDIR(st.st_mode) && st.st_dev == g_watch.folder_dev &&
        st.st_ino == g_watch.folder_ino) {
      ++g_watch.folder_syncs;
      if (HoldsContent(g_watch.file, g_watch.content)) ++g_watch.after_rename;
    }
  }
  return static_cast<int>(syscall(SYS_fsync, fd));
}

namespace {

class AtomicFileTest : public TempRootTest {
 protected:
  void SetUp() override {
    TempRootTest::SetUp();
    folder_ = fs::path(root_) / "files";
    fs::create_directories(folder_);
  }
  static std::string ReadFile(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
  }
  fs::path folder_;
};

TEST_F(AtomicFileTest, AWriteRemovesItsOwnStaleTemporariesAndNothingElse) {
  const fs::path target = folder_ / "user.reg";
  enum Kind { kFile, kFolder, kLink, kOtherUser };
  struct Case {
    const char* name;
    Kind kind;
    bool removed_when_stale;
  } cases[] = {
      {".user.reg.Ab3xYz", kFile, true},                                        // left by a killed writer
      {".user.reg.000000", kFile, true},    {".user.reg.Ab3xY", kFile, false},  // not a name the writer gives
      {".user.reg.Ab3xYz0", kFile, false},  {".user.reg.Ab-xYz", kFile, false},
      {"user.reg.Ab3xYz", kFile, false},    {".user.rex.Ab3xYz", kFile, false},  // another file's
      {".user.reg.Fold3r", kFolder, false},                                      // not a regular file
      {".user.reg.L1nked", kLink, false},   {".user.reg.0ther0", kOtherUser, false},
  };
  // Handing a file to another user needs root; without it that row is left out.
  auto skipped = [](const Case& c) { return c.kind == kOtherUser && geteuid() != 0; };
  const fs::path outside = fs::path(root_) / "outside";
  std::ofstream(outside) << "keep";
  for (const Case& c : cases) {
    if (skipped(c)) continue;
    const fs::path p = folder_ / c.name;
    if (c.kind == kFolder) {
      fs::create_directory(p);
    } else if (c.kind == kLink) {
      fs::create_symlink(outside, p);
    } else {
      std::ofstream(p) << "half";
      if (c.kind == kOtherUser) {
        ASSERT_EQ(0, chown(p.c_str(), 65534, 65534));
      }
    }
  }

  // A minute on, a writer may still be at work: everything stays.
  const auto start = std::chrono::system_clock::now();
  kt::clock::FakeClock clock(start + std::chrono::minutes(1), 0);
  kt::clock::ScopedClock use(clock);
  ASSERT_EQ(0, kt::base::WriteFileAtomically(target, "one", 0600, false));
  auto exists = [&](const Case& c) {
    return fs::symlink_status(folder_ / c.name).type() != fs::file_type::not_found;
  };
  for (const Case& c : cases) {
    EXPECT_TRUE(skipped(c) || exists(c)) << c.name;
  }

  clock.SetNow(start + std::chrono::minutes(10));
  ASSERT_EQ(0, kt::base::WriteFileAtomically(target, "two", 0600, false));
  for (const Case& c : cases) {
    if (skipped(c)) continue;
    EXPECT_EQ(!c.removed_when_stale, exists(c)) << c.name;
  }
  EXPECT_EQ("two", ReadFile(target));
  EXPECT_EQ("keep", ReadFile(outside));
}

TEST_F(AtomicFileTest, AnAcknowledgedWriteHasSyncedItsFolderAfterTheRename) {
  const fs::path target = folder_ / "user.key";
  std::ofstream(target) << "old";
  struct stat st {};
  ASSERT_EQ(0, stat(folder_.c_str(), &st));
  g_watch.folder_dev = st.st_dev;
  g_watch.folder_ino = st.st_ino;
  g_watch.file = target.string();
  g_watch.content = "new";
  g_watch.folder_syncs = 0;
  g_watch.after_rename = 0;
  g_watch.on = true;
  const int rc = kt::base::WriteFileAtomically(target, "new", 0600, false);
  g_watch.on = false;
  ASSERT_EQ(0, rc);
  EXPECT_EQ(1, g_watch.after_rename.load());
  EXPECT_EQ(1, g_watch.folder_syncs.load()) << "one sync, after the rename";
}

}  // namespace
