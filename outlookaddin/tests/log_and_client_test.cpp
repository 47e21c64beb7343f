// The debug log (on and off, its line form, its file mode, escaping) and the
// client's lookup and start.
#include <sys/stat.h>

#include <chrono>
#include <cstring>
#include <ctime>
#include <fstream>
#include <sstream>

#include "addin_fixture.h"
#include "qvshared/QvContracts.h"
#include "started_program.h"
#include "win32/fake_clock.h"
#include "win32/filemapping.h"
#include "win32/handles.h"

namespace {

using namespace modGlobals;

// Opens the file in binary mode so that the "\r\n" line ends the log writes are compared exactly
// as they are stored.
std::string ReadAll(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Builds a time point from local calendar fields through mktime, so the expected text does not
// depend on the machine's time zone. For example, (2026, 12, …) becomes tm_year 126 and tm_mon 11.
// tm_isdst -1 lets mktime decide daylight saving itself.
std::chrono::system_clock::time_point LocalTime(int year, int month, int day, int hour, int minute,
                                                int second) {
  std::tm local{};
  local.tm_year = year - 1900;
  local.tm_mon = month - 1;
  local.tm_mday = day;
  local.tm_hour = hour;
  local.tm_min = minute;
  local.tm_sec = second;
  local.tm_isdst = -1;
  return std::chrono::system_clock::from_time_t(std::mktime(&local));
}

class DebugLogTest : public AddinTest {
 protected:
  std::filesystem::path log() const { return root_ / "install" / "outl_log.txt"; }
};

// Three writes at three fake times set the expected line form. Midnight exactly prints the date
// alone, as in "12/6/2026-". Other times print a 12-hour clock with AM/PM. CR, LF and ESC are
// written as \x0d, \x0a and \x1b, so forged text cannot start a new line.
TEST_F(DebugLogTest, OneLinePerCallWithTheLocalDateAndTime) {
  std::filesystem::create_directories(root_ / "install");
  gInstallPath = (root_ / "install").string() + "\\";  // a trailing backslash is not doubled
  gEnableDebug = 1;
  kt::clock::FakeClock clock(LocalTime(2026, 12, 5, 15, 7, 9), 0);
  kt::clock::ScopedClock use(clock);
  WriteLog("**InitHandler()**");
  clock.SetNow(LocalTime(2026, 12, 6, 0, 0, 0));
  WriteLog("at midnight");
  clock.SetNow(LocalTime(2026, 1, 7, 0, 0, 1));
  WriteLog("line\r\nforged\x1b[2J");
  EXPECT_EQ(
      "12/5/2026 3:07:09 PM- **InitHandler()**\r\n"
      "12/6/2026- at midnight\r\n"
      "1/7/2026 12:00:01 AM- line\\x0d\\x0aforged\\x1b[2J\r\n",
      ReadAll(log()));
  struct stat info {};
  ASSERT_EQ(0, stat(log().c_str(), &info));
  // Masking with 0777 drops the file-type bits, so only the permission bits are compared: owner
  // read and write, nothing for anyone else.
  EXPECT_EQ(0600u, info.st_mode & 0777u);
}

// Only a gEnableDebug of exactly 1 writes. A missing install folder is not created. An empty
// install path must not fall back to the file system root.
TEST_F(DebugLogTest, NothingIsWrittenUnlessDebugIsOneOrWhereTheFolderIsMissing) {
  std::filesystem::create_directories(root_ / "install");
  gInstallPath = (root_ / "install").string();
  for (std::int16_t flag : {0, 2, -1}) {
    gEnableDebug = flag;
    WriteLog("nothing");
  }
  EXPECT_FALSE(std::filesystem::exists(log()));
  gEnableDebug = 1;
  gInstallPath = (root_ / "missing").string();
  WriteLog("nowhere");
  EXPECT_FALSE(std::filesystem::exists(root_ / "missing"));
  // No install folder at all (it left the settings after an earlier
  // connection): no log beside the root of the file system.
  const std::filesystem::path stray = "/outl_log.txt";
  // A log already at the root would make the check below meaningless, so its absence is required
  // first.
  ASSERT_FALSE(std::filesystem::exists(stray));
  gInstallPath.clear();
  WriteLog("no folder");
  // The stray file is removed before the expectation, so a failing run leaves nothing behind for
  // later runs.
  const bool written = std::filesystem::exists(stray);
  if (written) std::filesystem::remove(stray);
  EXPECT_FALSE(written);
}

class ClientTest : public AddinTest {};

// GetPrevWnd gives nullptr while no block is published. Otherwise it converts the 32-bit value at
// the start of the block with HwndFromValue.
TEST_F(ClientTest, ThePublishedWindowIsReadAndNoHandleIsKept) {
  EXPECT_EQ(nullptr, GetPrevWnd());
  HANDLE block = CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0,
                                    QV_INSTANCE_MAPPING_SIZE, QV_INSTANCE_MAPPING_NAME);
  ASSERT_NE(nullptr, block);
  void* view = MapViewOfFile(block, FILE_MAP_ALL_ACCESS, 0, 0, 0);
  ASSERT_NE(nullptr, view);
  const std::uint32_t window = 0x00012345;
  std::memcpy(view, &window, sizeof window);
  EXPECT_EQ(kt::ui::HwndFromValue(window), GetPrevWnd());
  UnmapViewOfFile(view);
  CloseHandle(block);
  // With the client's handle gone the block is gone: the lookup kept none open.
  EXPECT_EQ(nullptr, OpenFileMappingA(FILE_MAP_READ, FALSE, QV_INSTANCE_MAPPING_NAME));
  EXPECT_EQ(nullptr, GetPrevWnd());
}

// A block that exists but whose view cannot be mapped: no window, and the
// lookup's handle is closed all the same (the block goes with the client's).
TEST_F(ClientTest, ABlockWithoutAViewGivesNoWindowAndKeepsNoHandle) {
  HANDLE block = CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0,
                                    QV_INSTANCE_MAPPING_SIZE, QV_INSTANCE_MAPPING_NAME);
  ASSERT_NE(nullptr, block);
  void* view = MapViewOfFile(block, FILE_MAP_ALL_ACCESS, 0, 0, 0);
  ASSERT_NE(nullptr, view);
  const std::uint32_t window = 0x00012345;
  std::memcpy(view, &window, sizeof window);
  // The block and its value stay in place, so a null result can only come from the forced view
  // failure.
  kt::kernel::FailNextMapView(ERROR_NOT_ENOUGH_MEMORY);
  EXPECT_EQ(nullptr, GetPrevWnd());
  kt::kernel::FailNextMapView(0);
  UnmapViewOfFile(view);
  CloseHandle(block);
  EXPECT_EQ(nullptr, OpenFileMappingA(FILE_MAP_READ, FALSE, QV_INSTANCE_MAPPING_NAME));
}

// The expected arguments show the forms: command 20 sends command, EntryID, phone type and
// StoreID. Command 30 drops the phone type, as in "30,00CD,". Commands 0 and 40 start the client
// with no arguments. Text with a blank is quoted as one argument, with its quote escaped.
TEST_F(ClientTest, TheClientStartsWithTheRequestOnItsCommandLine) {
  const struct {
    std::int16_t command;
    const char* entryId;
    std::int16_t phoneType;
    const char* storeId;
    const char* arguments;
  } cases[] = {
      {20, "00AB", 3, "0", "20,00AB,3,0"},
      {30, "0", 0, "0", "30,0,0"},
      {30, "00CD", 0, "", "30,00CD,"},
      {0, "", 0, "", ""},
      {40, "00AB", 2, "0", ""},
      {20, "00 AB\"x", 1, "0", "\"20,00 AB\\\"x,1,0\""},  // one argument, whatever the texts hold
  };
  // Both install path forms, with and without a trailing backslash, must give the same program
  // path "folder\client".
  for (const bool trailing : {false, true}) {
    for (const auto& c : cases) {
      // Each case gets a fresh root, so one case's recorded start cannot be read by the next.
      TearDown();
      RenewRoot();
      SetUp();
      const std::filesystem::path folder = root_ / "Program Files" / "X";
      std::filesystem::create_directories(folder);
      addin_test::PlaceRecorder(folder / "client");
      gInstallPath = folder.string() + (trailing ? "\\" : "");
      gAppExecName = "client";
      gAppName = "Tessaroval";
      LaunchApp(c.command, c.entryId, c.phoneType, c.storeId);
      const auto started = addin_test::WaitForStart(folder / "client");
      ASSERT_TRUE(started) << c.arguments;
      EXPECT_EQ(folder.string() + "\\client", started->program);
      EXPECT_EQ(c.arguments, started->arguments);
      // A successful start shows no message box.
      EXPECT_TRUE(boxes.Boxes().empty());
    }
  }
}

TEST_F(ClientTest, AMissingProgramShowsTheStartFailure) {
  gInstallPath = (root_ / "install").string();
  gAppExecName = "tessaroval.exe";
  gAppName = "Tessaroval";
  // A folder carrying the program's name cannot be started and must produce the failure box.
  std::filesystem::create_directories(root_ / "install" / "tessaroval.exe");  // a folder is no program
  const std::string text =
      "Tessaroval could not be started. Please restart Microsoft Outlook and try again.\r\r"
      "If the problem persists, a reinstallation of Tessaroval may be required.";
  boxes.ExpectBox("Tessaroval", text, IDOK);
  LaunchApp(20, "00AB", 1, "0");
  ASSERT_EQ(1u, boxes.Boxes().size());
  EXPECT_EQ(static_cast<UINT>(MB_OK), boxes.Boxes()[0].type);

  // A file that cannot be started ends the same way.
  std::filesystem::remove(root_ / "install" / "tessaroval.exe");
  // A plain text file in place of the folder fails to start as well, adding a second identical
  // box.
  std::ofstream(root_ / "install" / "tessaroval.exe") << "not a program";
  boxes.ExpectBox("Tessaroval", text, IDOK);
  LaunchApp(0, "", 0, "");
  EXPECT_EQ(2u, boxes.Boxes().size());
}

}  // namespace
