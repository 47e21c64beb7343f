/*
 * Tests the version-information calls and GetVersionEx. VersionString follows the usual path:
 * size, then block, then \VarFileInfo\Translation, then the \StringFileInfo string for that
 * language and code page. The test binary carries a stamped note, and WriteFileWithVersion adds a
 * note to a plain file. GetVersionEx reports the kernel unless SetOsVersion overrides it, and
 * TearDown calls ResetOsVersion so that an override never carries into the next test.
 */
#include <gtest/gtest.h>
#include <sys/utsname.h>

#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "temp_root.h"
#include "win32/version.h"

namespace {

// What VerQueryValue answers for one string of a file, or "<none>".
std::string VersionString(const std::string& file, const std::string& name) {
  // Starting at 1 lets the check below show that the size call sets the handle to 0.
  DWORD handle = 1;
  DWORD size = GetFileVersionInfoSize(file.c_str(), &handle);
  EXPECT_EQ(0u, handle);
  if (size == 0) return "<none>";
  std::vector<char> block(size);
  if (!GetFileVersionInfo(file.c_str(), handle, size, block.data())) return "<none>";
  void* p = nullptr;
  UINT len = 0;
  // The translation is two WORDs, a language and a code page. The query prints each as four hex
  // digits, e.g. 0x0409 and 0x04b0 give "040904b0".
  if (!VerQueryValue(block.data(), "\\VarFileInfo\\Translation", &p, &len) || len != 4) return "<none>";
  WORD translation[2];
  std::memcpy(translation, p, 4);
  char query[64];
  std::snprintf(query, sizeof query, "\\StringFileInfo\\%04x%04x\\%s", translation[0], translation[1],
                name.c_str());
  if (!VerQueryValue(block.data(), query, &p, &len)) return "<none>";
  // The reported length includes the terminating NUL.
  EXPECT_EQ(std::strlen(static_cast<char*>(p)) + 1, len);
  return static_cast<char*>(p);
}

class VersionTest : public TempRootTest {
 protected:
  void TearDown() override {
    kt::version::ResetOsVersion();
    TempRootTest::TearDown();
  }
};

// This test program is stamped by kt_stamp_version in the folder's CMakeLists.
TEST_F(VersionTest, OurStampedBinaryReportsItsVersions) {
  EXPECT_EQ("1.2.3.4", VersionString("/proc/self/exe", "FileVersion"));
  // A path written with backslashes and a string name in lower case both still find the value.
  EXPECT_EQ("1.2.3.4 \"test\\\"", VersionString("\\proc\\self\\exe", "productversion"));
  EXPECT_EQ("platform_base_tests", VersionString("/proc/self/exe", "InternalName"));
  EXPECT_EQ("<none>", VersionString("/proc/self/exe", "Comments"));

  DWORD handle = 0;
  DWORD size = GetFileVersionInfoSize("/proc/self/exe", &handle);
  std::vector<char> block(size);
  // A buffer one byte short fails with ERROR_INSUFFICIENT_BUFFER rather than being partly filled.
  EXPECT_FALSE(GetFileVersionInfo("/proc/self/exe", handle, size - 1, block.data()));
  EXPECT_EQ(static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER), GetLastError());
  ASSERT_TRUE(GetFileVersionInfo("/proc/self/exe", handle, size, block.data()));
  void* p = nullptr;
  UINT len = 0;
  // Upper-case hex in the key matches the stamped block. A different code page (04e4) does not.
  EXPECT_TRUE(VerQueryValue(block.data(), "\\StringFileInfo\\040904B0\\FileVersion", &p, &len));
  EXPECT_FALSE(VerQueryValue(block.data(), "\\StringFileInfo\\040904e4\\FileVersion", &p, &len));
}

TEST_F(VersionTest, FilesWithoutANoteHaveNoVersionInformation) {
  std::string text = (root_ / "outllib.dll").string();
  { std::ofstream(text) << "not a program"; }
  DWORD handle = 0;
  EXPECT_EQ(0u, GetFileVersionInfoSize(text.c_str(), &handle));
  // An existing file without a note gives ERROR_RESOURCE_TYPE_NOT_FOUND, while a missing file
  // gives ERROR_FILE_NOT_FOUND, so callers can tell the two apart.
  EXPECT_EQ(static_cast<DWORD>(ERROR_RESOURCE_TYPE_NOT_FOUND), GetLastError());
  EXPECT_EQ(0u, GetFileVersionInfoSize((root_ / "missing.dll").c_str(), &handle));
  EXPECT_EQ(static_cast<DWORD>(ERROR_FILE_NOT_FOUND), GetLastError());

  kt::version::VersionNote note;
  // A note using code page 0x04e4 is found by VersionString through the translation that
  // WriteFileWithVersion records for it.
  note.code_page = 0x04e4;
  note.strings = {{"FileVersion", "10.0.4024.0"}, {"ProductVersion", "10.0"}};
  ASSERT_EQ(0, kt::version::WriteFileWithVersion(text, note));
  EXPECT_EQ("10.0.4024.0", VersionString(text, "FileVersion"));
  EXPECT_EQ("10.0", VersionString(text, "ProductVersion"));
}

TEST_F(VersionTest, OsVersionComesFromTheKernelUnlessATestSetsIt) {
  OSVERSIONINFOEX ex{};
  ex.dwOSVersionInfoSize = sizeof ex;
  ASSERT_TRUE(GetVersionEx(&ex));
  utsname uts{};
  uname(&uts);
  EXPECT_EQ(VER_PLATFORM_WIN32_NT, ex.dwPlatformId);
  // The major version is the leading number of the kernel release, e.g. a release of "6.8.0" gives
  // 6 through atoi.
  EXPECT_EQ(static_cast<DWORD>(std::atoi(uts.release)), ex.dwMajorVersion);
  EXPECT_EQ(0, ex.wProductType) << "no Windows edition is claimed";
  // The distribution's name (when os-release gives one), then the kernel.
  const std::string kernel = std::string(uts.sysname) + " " + uts.release;
  const std::string text = ex.szCSDVersion;
  EXPECT_TRUE(text == kernel || text.ends_with(", " + kernel)) << text;
  std::ifstream os_release("/etc/os-release");
  for (std::string line; std::getline(os_release, line);) {
    // The common form, PRETTY_NAME="..." without escapes.
    if (line.starts_with("PRETTY_NAME=\"") && line.ends_with('"') && line.find('\\') == std::string::npos) {
      // substr(13, size − 14) strips the 13 characters of PRETTY_NAME=" and the closing quote.
      EXPECT_EQ(line.substr(13, line.size() - 14) + ", " + kernel, text);
    }
  }

  kt::version::OsVersion xp;
  xp.info.dwMajorVersion = 5;
  xp.info.dwMinorVersion = 1;
  xp.info.dwBuildNumber = 2600;
  xp.info.dwPlatformId = VER_PLATFORM_WIN32_NT;
  std::strcpy(xp.info.szCSDVersion, "Service Pack 2");
  xp.info.wProductType = VER_NT_WORKSTATION;
  // extended_fails makes the OSVERSIONINFOEX-sized call fail, while the plain-sized call below
  // still succeeds with the set values.
  xp.extended_fails = true;
  kt::version::SetOsVersion(xp);
  EXPECT_FALSE(GetVersionEx(&ex));
  OSVERSIONINFO plain{};
  plain.dwOSVersionInfoSize = sizeof plain;
  ASSERT_TRUE(GetVersionEx(&plain));
  EXPECT_EQ(sizeof plain, plain.dwOSVersionInfoSize);
  EXPECT_EQ(5u, plain.dwMajorVersion);
  EXPECT_EQ(2600u, plain.dwBuildNumber);
  EXPECT_STREQ("Service Pack 2", plain.szCSDVersion);

  // A size matching neither structure is refused.
  plain.dwOSVersionInfoSize = 12;
  EXPECT_FALSE(GetVersionEx(&plain));
}

}  // namespace
