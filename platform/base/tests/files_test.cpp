/*
 * Exercises the Win32-style file calls on a POSIX file system: path joining, copy, move and delete
 * with their Windows error codes, whole-file writes, directory creation, wildcard search, the
 * hidden attribute and the per-user shell folders. FilesTest creates real files under the
 * temporary root_ from TempRootTest and checks them through native paths. Win gives the backslash
 * spelling that the code under test must translate. Data-file reads are bounded by size, and
 * non-regular files such as FIFOs, devices and folders are refused. Every call that could open a
 * FIFO runs inside KtBlocksOnFifo, and each test expects that call to report false.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/xattr.h>

#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "kt_fifo_guard.h"
#include "temp_root.h"
#include "win32/files.h"

namespace fs = std::filesystem;

namespace {

// Make, Read and Mtime work on native paths and set up or inspect files without the code under
// test. Win builds the spelling that is passed to it.
class FilesTest : public TempRootTest {
 protected:
  // A file with `text` whose last-write time is `mtime` seconds after 1970.
  fs::path Make(const std::string& name, const std::string& text, time_t mtime = 1181917353) {
    fs::path p = root_ / name;
    { std::ofstream(p, std::ios::binary) << text; }
    // Both the access time and the modify time are set to mtime, so copy tests can check whether
    // the last-write time was kept.
    const struct timespec times[2] = {{mtime, 0}, {mtime, 0}};
    utimensat(AT_FDCWD, p.c_str(), times, 0);
    return p;
  }
  static std::string Read(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
  }
  static time_t Mtime(const fs::path& p) {
    struct stat st {};
    stat(p.c_str(), &st);
    return st.st_mtim.tv_sec;
  }
  // A Windows-style spelling of a path below the test root.
  std::string Win(const std::string& name) const {
    // root_ keeps its forward slashes and only the joint uses a backslash, so each call also has
    // to accept mixed separators.
    std::string s = root_.string() + "\\" + name;
    return s;
  }
};

// JoinPath turns every backslash into a slash and writes exactly one separator between the parts.
// "/" joined with "KQV.LOG" gives "/KQV.LOG" and not "//KQV.LOG". An empty first part returns the
// second part unchanged.
TEST(PathJoinTest, JoinsWithOneSeparatorAndMapsBackslashes) {
  using kt::files::JoinPath;
  EXPECT_EQ("/opt/tessaroval/tessaroval", JoinPath("/opt/tessaroval", "tessaroval"));
  EXPECT_EQ("/opt/tessaroval/tessaroval", JoinPath("/opt/tessaroval\\", "tessaroval"));
  EXPECT_EQ("/opt/tessaroval/update/qvupdate.exe", JoinPath("\\opt\\tessaroval/", "\\update\\qvupdate.exe"));
  EXPECT_EQ("/KQV.LOG", JoinPath("/", "KQV.LOG"));
  EXPECT_EQ("modinfo.cfg", JoinPath("", "modinfo.cfg"));
  EXPECT_EQ("/data/Tessaroval/TBSHOOT.LOG", kt::files::NativePath("/data\\Tessaroval\\TBSHOOT.LOG"));
}

TEST_F(FilesTest, CopyKeepsTheLastWriteTimeAndRespectsFailIfExists) {
  fs::path log = Make("KQV.LOG", "line 1\n", 1181917353);
  // TRUE means fail-if-exists. The target does not exist yet, so this first copy succeeds.
  ASSERT_TRUE(CopyFile(Win("KQV.LOG").c_str(), Win("TBSHOOT.LOG").c_str(), TRUE));
  EXPECT_EQ("line 1\n", Read(root_ / "TBSHOOT.LOG"));
  // The copy keeps the source's last-write time instead of taking the time of the copy.
  EXPECT_EQ(1181917353, Mtime(root_ / "TBSHOOT.LOG"));

  // This rewrites the source with the default time. log still names the same file.
  Make("KQV.LOG", "line 2\n");
  // A native-spelled source is accepted as well. The target exists, so fail-if-exists refuses the
  // copy with ERROR_FILE_EXISTS.
  EXPECT_FALSE(CopyFile(log.c_str(), Win("TBSHOOT.LOG").c_str(), TRUE));
  EXPECT_EQ(static_cast<DWORD>(ERROR_FILE_EXISTS), GetLastError());
  EXPECT_EQ("line 1\n", Read(root_ / "TBSHOOT.LOG"));  // left alone
  ASSERT_TRUE(CopyFile(log.c_str(), Win("TBSHOOT.LOG").c_str(), FALSE));
  EXPECT_EQ("line 2\n", Read(root_ / "TBSHOOT.LOG"));

  EXPECT_FALSE(CopyFile(Win("missing").c_str(), Win("x").c_str(), FALSE));
  EXPECT_EQ(static_cast<DWORD>(ERROR_FILE_NOT_FOUND), GetLastError());
  // Only the two log files remain, so the failed copy of a missing source created neither "x" nor
  // a temporary file.
  EXPECT_EQ(2, std::distance(fs::directory_iterator(root_), fs::directory_iterator()));  // no temporary left
}

TEST_F(FilesTest, MoveFailsWhenTheTargetExists) {
  Make("modinfo.cfg", "NAME=new\n");
  Make("modinfo.tmp", "NAME=old\n");
  // MoveFile never overwrites, and it reports ERROR_ALREADY_EXISTS, which differs from CopyFile's
  // ERROR_FILE_EXISTS.
  EXPECT_FALSE(MoveFile(Win("modinfo.cfg").c_str(), Win("modinfo.tmp").c_str()));
  EXPECT_EQ(static_cast<DWORD>(ERROR_ALREADY_EXISTS), GetLastError());
  EXPECT_EQ("NAME=old\n", Read(root_ / "modinfo.tmp"));
  ASSERT_TRUE(DeleteFile(Win("modinfo.tmp").c_str()));
  ASSERT_TRUE(MoveFile(Win("modinfo.cfg").c_str(), Win("modinfo.tmp").c_str()));
  EXPECT_EQ("NAME=new\n", Read(root_ / "modinfo.tmp"));
  EXPECT_FALSE(PathFileExists(Win("modinfo.cfg").c_str()));
  // After the move the source is gone, so deleting it fails with ERROR_FILE_NOT_FOUND.
  EXPECT_FALSE(DeleteFile(Win("modinfo.cfg").c_str()));
  EXPECT_EQ(static_cast<DWORD>(ERROR_FILE_NOT_FOUND), GetLastError());
}

TEST_F(FilesTest, WriteWholeFileReplacesTheContentAndKeepsItWhenItCannotWrite) {
  // Mode 0600 must produce owner read and write only. Masking with perms::all drops the file-type
  // bits before comparing.
  ASSERT_TRUE(kt::files::WriteWholeFile(Win("modinfo.cfg"), "NAME=old\n", 0600));
  EXPECT_EQ(fs::perms::owner_read | fs::perms::owner_write,
            fs::status(root_ / "modinfo.cfg").permissions() & fs::perms::all);
  ASSERT_TRUE(kt::files::WriteWholeFile(Win("modinfo.cfg"), "NAME=new\n", 0600));
  EXPECT_EQ("NAME=new\n", Read(root_ / "modinfo.cfg"));
  // With a missing parent folder the write fails with ERROR_FILE_NOT_FOUND, and the existing file
  // keeps its content.
  EXPECT_FALSE(kt::files::WriteWholeFile(Win("no\\such\\modinfo.cfg"), "NAME=x\n", 0600));
  EXPECT_EQ(static_cast<DWORD>(ERROR_FILE_NOT_FOUND), GetLastError());
  EXPECT_EQ("NAME=new\n", Read(root_ / "modinfo.cfg"));
  // One entry means no temporary file from these writes was left behind.
  EXPECT_EQ(1, std::distance(fs::directory_iterator(root_), fs::directory_iterator()));  // no temporary left
}

TEST_F(FilesTest, CreateDirectoryTellsAlreadyExistsFromOtherFailures) {
  // A trailing backslash on the new folder's name is accepted.
  ASSERT_TRUE(CreateDirectory(Win("update\\").c_str(), nullptr));
  // A folder reports exactly FILE_ATTRIBUTE_DIRECTORY and no other bits.
  EXPECT_EQ(FILE_ATTRIBUTE_DIRECTORY, GetFileAttributes(Win("update").c_str()));
  EXPECT_FALSE(CreateDirectory(Win("update\\").c_str(), nullptr));
  EXPECT_EQ(static_cast<DWORD>(ERROR_ALREADY_EXISTS), GetLastError());
  // A missing parent gives ERROR_PATH_NOT_FOUND, so callers can tell it apart from a folder that
  // already exists.
  EXPECT_FALSE(CreateDirectory(Win("no\\such").c_str(), nullptr));
  EXPECT_EQ(static_cast<DWORD>(ERROR_PATH_NOT_FOUND), GetLastError());
}

TEST_F(FilesTest, FindListsMatchingNamesWithTheirLastWriteTimes) {
  // Only the first two files should match "*.grpitems.dat". The second shows that matching ignores
  // case, while the plain "grpitems.dat" and the ".tmp" file stay out.
  Make("061507_142233.grpitems.dat", "a", 1181917353);
  Make("061607_090000.GRPITEMS.DAT", "bb", 1181984400);
  Make("grpitems.dat", "ccc");
  Make("grpitems.tmp", "d");
  std::map<std::string, std::pair<time_t, DWORD>> found;
  WIN32_FIND_DATA data;
  HANDLE find = FindFirstFile(Win("*.grpitems.dat").c_str(), &data);
  ASSERT_NE(INVALID_HANDLE_VALUE, find);
  do {
    // The FILETIME halves combine into a count of 100-nanosecond ticks. Dividing by 10^7 gives
    // seconds, and subtracting 11644473600 moves from the FILETIME epoch to the Unix one, so a
    // file stamped 1181917353 comes back as 1181917353.
    unsigned long long ticks = (static_cast<unsigned long long>(data.ftLastWriteTime.dwHighDateTime) << 32) |
                               data.ftLastWriteTime.dwLowDateTime;
    found[data.cFileName] = {static_cast<time_t>(ticks / 10000000ULL - 11644473600ULL), data.nFileSizeLow};
  } while (FindNextFile(find, &data));
  // The search ends when FindNextFile fails and sets ERROR_NO_MORE_FILES.
  EXPECT_EQ(static_cast<DWORD>(ERROR_NO_MORE_FILES), GetLastError());
  EXPECT_TRUE(FindClose(find));
  // A handle that is already closed cannot be closed a second time.
  EXPECT_FALSE(FindClose(find));

  std::map<std::string, std::pair<time_t, DWORD>> expected = {
      {"061507_142233.grpitems.dat", {1181917353, 1}}, {"061607_090000.GRPITEMS.DAT", {1181984400, 2}}};
  EXPECT_EQ(expected, found);

  // An existing folder with no match gives ERROR_FILE_NOT_FOUND. A missing folder gives
  // ERROR_PATH_NOT_FOUND.
  EXPECT_EQ(INVALID_HANDLE_VALUE, FindFirstFile(Win("*.none").c_str(), &data));
  EXPECT_EQ(static_cast<DWORD>(ERROR_FILE_NOT_FOUND), GetLastError());
  EXPECT_EQ(INVALID_HANDLE_VALUE, FindFirstFile(Win("nowhere\\*.*").c_str(), &data));
  EXPECT_EQ(static_cast<DWORD>(ERROR_PATH_NOT_FOUND), GetLastError());
}

TEST_F(FilesTest, HiddenAttributeIsKeptWhereTheFileSystemAllowsIt) {
  fs::path file = Make("enhance.cfg", "");
  // The hidden attribute needs extended attributes, so the test is skipped on file systems that
  // refuse a user attribute.
  if (setxattr(file.c_str(), "user.probe", "1", 1, 0) != 0) GTEST_SKIP() << "no extended attributes here";
  EXPECT_EQ(FILE_ATTRIBUTE_NORMAL, GetFileAttributes(Win("enhance.cfg").c_str()));
  ASSERT_TRUE(SetFileAttributes(Win("enhance.cfg").c_str(), FILE_ATTRIBUTE_HIDDEN));
  EXPECT_EQ(FILE_ATTRIBUTE_HIDDEN, GetFileAttributes(file.c_str()));
  // CopyFile carries the hidden attribute over to the new file.
  ASSERT_TRUE(CopyFile(file.c_str(), Win("copy.cfg").c_str(), TRUE));
  EXPECT_EQ(FILE_ATTRIBUTE_HIDDEN, GetFileAttributes(Win("copy.cfg").c_str()));
  ASSERT_TRUE(SetFileAttributes(file.c_str(), FILE_ATTRIBUTE_NORMAL));
  EXPECT_EQ(FILE_ATTRIBUTE_NORMAL, GetFileAttributes(file.c_str()));
  // On a missing file, SetFileAttributes fails and GetFileAttributes returns
  // INVALID_FILE_ATTRIBUTES.
  EXPECT_FALSE(SetFileAttributes(Win("missing").c_str(), FILE_ATTRIBUTE_NORMAL));
  EXPECT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributes(Win("missing").c_str()));
}

// A data file is read only when it is a regular file within its bound; a
// FIFO, a device or a folder in its place is refused at once, unread.
TEST_F(FilesTest, DataFilesAreReadOnlyWhenRegularAndWithinTheirBound) {
  using kt::files::DataFileState;
  // With a bound of 10, the 10-byte file is read and the 11-byte file is kTooLarge, so the bound
  // is inclusive.
  Make("list.dat", "0123456789");
  Make("long.dat", "0123456789A");
  fs::create_directory(root_ / "folder.dat");
  // A symlink to a device is refused as kNotAFile, the same as the folder and the FIFO.
  fs::create_symlink("/dev/zero", root_ / "zero.dat");
  ASSERT_TRUE(KtMakeFifo(root_ / "fifo.dat"));
  struct Case {
    const char* name;
    DataFileState state;
  };
  const Case cases[] = {
      {"list.dat", DataFileState::kRegular},    {"long.dat", DataFileState::kTooLarge},
      {"folder.dat", DataFileState::kNotAFile}, {"zero.dat", DataFileState::kNotAFile},
      {"fifo.dat", DataFileState::kNotAFile},   {"missing.dat", DataFileState::kMissing},
  };
  for (const Case& c : cases) {
    const std::string path = Win(c.name);
    EXPECT_EQ(c.state, kt::files::ProbeDataFile(path, 10)) << c.name;
    // text starts non-empty, so the check below shows that every refused case clears it instead of
    // leaving old content.
    std::string text = "left over";
    DataFileState state{};
    // Only the FIFO case could wait for a writer. KtBlocksOnFifo must report that ReadDataFile
    // returned without waiting.
    EXPECT_FALSE(KtBlocksOnFifo(root_ / "fifo.dat", [&] { state = kt::files::ReadDataFile(path, 10, text); }))
        << c.name;
    EXPECT_EQ(c.state, state) << c.name;
    EXPECT_EQ(c.state == DataFileState::kRegular ? "0123456789" : "", text) << c.name;
  }
  // The backup copy refuses a FIFO the same way.
  bool copied = true;
  // CopyFile must also refuse a FIFO source without waiting, and it leaves no target behind.
  EXPECT_FALSE(KtBlocksOnFifo(root_ / "fifo.dat", [&] {
    copied = CopyFile(Win("fifo.dat").c_str(), Win("copy.dat").c_str(), FALSE) != FALSE;
  }));
  EXPECT_FALSE(copied);
  EXPECT_FALSE(fs::exists(root_ / "copy.dat"));
  // The problem text includes the bound that was exceeded.
  EXPECT_EQ("is larger than 10 bytes", kt::files::DataFileProblem(DataFileState::kTooLarge, 10));
}

TEST_F(FilesTest, UserFoldersComeFromTheRootsAndExistAfterwards) {
  char path[MAX_PATH];
  // CSIDL_APPDATA resolves to root_/appdata, and the folder exists once the call returns.
  ASSERT_EQ(S_OK, SHGetFolderPath(nullptr, CSIDL_APPDATA, nullptr, SHGFP_TYPE_CURRENT, path));
  EXPECT_EQ(root_ / "appdata", fs::path(path));
  EXPECT_TRUE(fs::is_directory(path));
  ASSERT_EQ(S_OK, SHGetFolderPath(nullptr, CSIDL_DESKTOPDIRECTORY, nullptr, SHGFP_TYPE_CURRENT, path));
  EXPECT_EQ(root_ / "desktop", fs::path(path));
  // A CSIDL value the call does not know gives E_INVALIDARG.
  EXPECT_EQ(E_INVALIDARG, SHGetFolderPath(nullptr, 0x7777, nullptr, SHGFP_TYPE_CURRENT, path));
}

}  // namespace
