/*
 * Exercises the registry calls, which keep each hive as a text file under the temporary root. The
 * tests cover value types and sizes, case-insensitive names that keep their first spelling,
 * enumeration order and deletion rules. They also cover a machine hive that is read-only unless
 * AllowMachineWrites is on, private file modes, and damaged, oversized or FIFO hives that are
 * refused and left untouched. Further tests count reads with HiveFileReads, check that FormatHive
 * and ParseHive round-trip every byte, and check that writes from several child processes, started
 * with Spawn and checked with Succeeded, all persist.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "../src/hive_text.h"
#include "kt_fifo_guard.h"
#include "temp_root.h"
#include "win32/registry.h"

namespace fs = std::filesystem;

namespace {

// This settings key path is shared by several tests, and some of them open it with other letter
// cases.
constexpr const char* kSettings = "SOFTWARE\\Tessaroval\\Tessaroval";

class RegistryTest : public TempRootTest {
 protected:
  // Machine writes are switched off before the base teardown, so a test that fails while they are
  // on cannot leave them on for the next test.
  void TearDown() override {
    kt::registry::AllowMachineWrites(false);
    TempRootTest::TearDown();
  }

  // EXPECT_EQ is used because gtest ASSERT macros only work in functions returning void. A failure
  // is recorded, and the caller gets whatever key then holds.
  static HKEY Create(HKEY root, const char* path, REGSAM access = KEY_ALL_ACCESS) {
    HKEY key = nullptr;
    EXPECT_EQ(ERROR_SUCCESS, RegCreateKeyEx(root, path, 0, nullptr, REG_OPTION_NON_VOLATILE, access, nullptr,
                                            &key, nullptr));
    return key;
  }
  // The stored size includes the terminating NUL, as REG_SZ data does, so "abc" is stored as 4
  // bytes.
  static LONG SetString(HKEY key, const char* name, const std::string& text) {
    return RegSetValueEx(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                         static_cast<DWORD>(text.size() + 1));
  }
  static LONG SetDword(HKEY key, const char* name, DWORD value) {
    return RegSetValueEx(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), 4);
  }
  // Indexes are read until the call stops succeeding, and that end must be ERROR_NO_MORE_ITEMS.
  // chars is reset on each pass because the call replaces it with the returned name's length,
  // without the NUL, which then sizes the string.
  static std::vector<std::string> ValueNames(HKEY key) {
    std::vector<std::string> names;
    for (DWORD i = 0;; ++i) {
      char name[200];
      DWORD chars = sizeof name;
      LONG rc = RegEnumValue(key, i, name, &chars, nullptr, nullptr, nullptr, nullptr);
      if (rc != ERROR_SUCCESS) {
        EXPECT_EQ(ERROR_NO_MORE_ITEMS, rc);
        return names;
      }
      names.emplace_back(name, chars);
    }
  }
  static std::string ReadFile(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
  }
};

TEST_F(RegistryTest, ValuesKeepTypeAndBytesAndShortBuffersGetMoreData) {
  HKEY key = Create(HKEY_CURRENT_USER, kSettings);
  ASSERT_EQ(ERROR_SUCCESS, SetString(key, "InstallPath", "/opt/tessaroval"));
  ASSERT_EQ(ERROR_SUCCESS, SetDword(key, "ShowZL", 0xFFFFFFFFu));
  // A REG_BINARY value may have no data at all. A null name sets the key's default value.
  ASSERT_EQ(ERROR_SUCCESS, RegSetValueEx(key, "{CCB7}", 0, REG_BINARY, nullptr, 0));
  ASSERT_EQ(ERROR_SUCCESS, SetString(key, nullptr, "default"));
  RegCloseKey(key);

  ASSERT_EQ(ERROR_SUCCESS, RegOpenKeyEx(HKEY_CURRENT_USER, kSettings, 0, KEY_READ, &key));
  char text[64];
  DWORD type = 0, size = sizeof text;
  ASSERT_EQ(ERROR_SUCCESS,
            RegQueryValueEx(key, "InstallPath", nullptr, &type, reinterpret_cast<BYTE*>(text), &size));
  EXPECT_EQ(REG_SZ, type);
  // The 15 characters of the path plus its NUL make 16 bytes.
  EXPECT_EQ(16u, size);
  EXPECT_STREQ("/opt/tessaroval", text);

  DWORD dword = 0;
  size = sizeof dword;
  ASSERT_EQ(ERROR_SUCCESS,
            RegQueryValueEx(key, "ShowZL", nullptr, &type, reinterpret_cast<BYTE*>(&dword), &size));
  EXPECT_EQ(REG_DWORD, type);
  EXPECT_EQ(0xFFFFFFFFu, dword);

  size = 99;
  // The name is matched without regard to case. A caller's size of 99 is replaced by the stored
  // size, 0, and not kept.
  ASSERT_EQ(ERROR_SUCCESS,
            RegQueryValueEx(key, "{ccb7}", nullptr, &type, reinterpret_cast<BYTE*>(text), &size));
  EXPECT_EQ(REG_BINARY, type);
  EXPECT_EQ(0u, size);

  // The default value answers to NULL and to "".
  size = sizeof text;
  // The empty name finds the default value that was set through a null name, and the type pointer
  // may be null.
  ASSERT_EQ(ERROR_SUCCESS, RegQueryValueEx(key, "", nullptr, nullptr, reinterpret_cast<BYTE*>(text), &size));
  EXPECT_STREQ("default", text);

  // A buffer one byte short: ERROR_MORE_DATA and the size needed; no buffer: the size.
  size = 15;
  // A buffer of 15 for 16 bytes fails with ERROR_MORE_DATA and reports 16 through size.
  EXPECT_EQ(ERROR_MORE_DATA,
            RegQueryValueEx(key, "installpath", nullptr, &type, reinterpret_cast<BYTE*>(text), &size));
  EXPECT_EQ(16u, size);
  size = 0;
  // With no data buffer the call succeeds and only reports the size.
  EXPECT_EQ(ERROR_SUCCESS, RegQueryValueEx(key, "InstallPath", nullptr, nullptr, nullptr, &size));
  EXPECT_EQ(16u, size);
  EXPECT_EQ(ERROR_FILE_NOT_FOUND, RegQueryValueEx(key, "Missing", nullptr, nullptr, nullptr, &size));
  RegCloseKey(key);
}

TEST_F(RegistryTest, NamesIgnoreCaseAndATrailingBackslashIsAccepted) {
  // A trailing backslash on the key path is accepted.
  HKEY key = Create(HKEY_CURRENT_USER, "Software\\Tessaroval\\Zentrimax Plugin\\");
  ASSERT_EQ(ERROR_SUCCESS, SetDword(key, "EnableLinking", 1));
  // This value differs from the previous one only in case, so it replaces it. The name keeps its
  // first spelling, as ValueNames shows below.
  ASSERT_EQ(ERROR_SUCCESS, SetDword(key, "ENABLELINKING", 0));  // the same value
  RegCloseKey(key);

  DWORD disposition = 0;
  ASSERT_EQ(ERROR_SUCCESS,
            RegCreateKeyEx(HKEY_CURRENT_USER, "software\\TESSAROVAL\\zentrimax plugin", 0, nullptr,
                           REG_OPTION_NON_VOLATILE, KEY_READ, nullptr, &key, &disposition));
  // The differently cased path opens the same key, and the disposition shows that nothing was
  // created.
  EXPECT_EQ(REG_OPENED_EXISTING_KEY, disposition);
  EXPECT_EQ(std::vector<std::string>{"EnableLinking"}, ValueNames(key));
  RegCloseKey(key);

  char name[32];
  DWORD chars = sizeof name;
  ASSERT_EQ(ERROR_SUCCESS, RegOpenKeyEx(HKEY_CURRENT_USER, "SOFTWARE\\Tessaroval", 0, KEY_READ, &key));
  ASSERT_EQ(ERROR_SUCCESS, RegEnumKeyEx(key, 0, name, &chars, nullptr, nullptr, nullptr, nullptr));
  // Subkey enumeration returns the letter case the key was created with, not the case of the open
  // path.
  EXPECT_STREQ("Zentrimax Plugin", name);  // the case it was created with
  RegCloseKey(key);
  // A doubled backslash leaves an empty path component, which is refused with ERROR_BAD_PATHNAME
  // and not skipped.
  EXPECT_EQ(ERROR_BAD_PATHNAME, RegOpenKeyEx(HKEY_CURRENT_USER, "Software\\\\Tessaroval", 0, KEY_READ, &key));
}

TEST_F(RegistryTest, ValuesEnumerateInCreationOrderAndTheHistoryRewriteKeepsItsOrder) {
  HKEY all = Create(HKEY_CURRENT_USER, "software\\Tessaroval\\Zentrimax Plugin\\all",
                    KEY_READ | KEY_CREATE_SUB_KEY | KEY_SET_VALUE);
  const std::vector<std::string> first = {"818-555-1212", "(312) 555-0100", "8185551212"};
  HKEY history = Create(all, "History");
  for (const auto& n : first) ASSERT_EQ(ERROR_SUCCESS, SetDword(history, n.c_str(), 1));
  // Writing an existing value keeps its place in the order instead of moving it to the end.
  ASSERT_EQ(ERROR_SUCCESS, SetDword(history, "818-555-1212", 1));  // replaced in its place
  EXPECT_EQ(first, ValueNames(history));
  RegCloseKey(history);

  // The band's rewrite: delete the key with its subkeys, create it again, write the new order.
  const std::vector<std::string> second = {"8185551212", "818-555-1212"};
  // Deleting the tree and recreating it is the only way shown to reorder values, and it does give
  // the new order.
  ASSERT_EQ(ERROR_SUCCESS, RegDeleteTree(all, "History"));
  history = Create(all, "History");
  for (const auto& n : second) ASSERT_EQ(ERROR_SUCCESS, SetDword(history, n.c_str(), 1));
  EXPECT_EQ(second, ValueNames(history));

  // A name that does not fit the caller's buffer: ERROR_MORE_DATA, and no stale name left.
  char small[4] = "xyz";
  DWORD chars = sizeof small;
  // The first name is ten characters and the buffer holds four. The call fails and writes an empty
  // string, so "xyz" does not survive.
  EXPECT_EQ(ERROR_MORE_DATA, RegEnumValue(history, 0, small, &chars, nullptr, nullptr, nullptr, nullptr));
  EXPECT_STREQ("", small);
  RegCloseKey(history);
  RegCloseKey(all);
}

TEST_F(RegistryTest, DeletingKeysAndValues) {
  HKEY key = Create(HKEY_CURRENT_USER, "A\\B\\C");
  HKEY b = nullptr;
  ASSERT_EQ(ERROR_SUCCESS, RegOpenKeyEx(HKEY_CURRENT_USER, "A\\B", 0, KEY_ALL_ACCESS, &b));
  // A key with a subkey cannot be deleted with RegDeleteKey and gives ERROR_ACCESS_DENIED.
  // RegDeleteTree is needed for it.
  EXPECT_EQ(ERROR_ACCESS_DENIED, RegDeleteKey(HKEY_CURRENT_USER, "A\\B"));  // it has a subkey
  ASSERT_EQ(ERROR_SUCCESS, RegDeleteKey(HKEY_CURRENT_USER, "A\\B\\C"));
  // Writing through a handle whose key was deleted gives ERROR_KEY_DELETED.
  EXPECT_EQ(ERROR_KEY_DELETED, SetDword(key, "x", 1));  // the handle outlived its key
  RegCloseKey(key);

  ASSERT_EQ(ERROR_SUCCESS, SetDword(b, "ForceNoProxy", 0));
  // Value deletion ignores case. A second deletion of the same value reports ERROR_FILE_NOT_FOUND.
  ASSERT_EQ(ERROR_SUCCESS, RegDeleteValue(b, "forcenoproxy"));
  EXPECT_EQ(ERROR_FILE_NOT_FOUND, RegDeleteValue(b, "ForceNoProxy"));
  RegCloseKey(b);

  ASSERT_EQ(ERROR_SUCCESS, RegDeleteTree(HKEY_CURRENT_USER, "A"));
  EXPECT_EQ(ERROR_FILE_NOT_FOUND, RegOpenKeyEx(HKEY_CURRENT_USER, "A", 0, KEY_READ, &key));
  // Deleting a tree that no longer exists reports ERROR_FILE_NOT_FOUND.
  EXPECT_EQ(ERROR_FILE_NOT_FOUND, RegDeleteTree(HKEY_CURRENT_USER, "A"));
  // b was already closed, so closing it again gives ERROR_INVALID_HANDLE.
  EXPECT_EQ(ERROR_INVALID_HANDLE, RegCloseKey(b));
}

TEST_F(RegistryTest, MachineHiveIsReadOnlyUnlessAnInstallerWritesIt) {
  HKEY key = nullptr;
  // A failed open leaves the output handle null.
  EXPECT_EQ(ERROR_FILE_NOT_FOUND, RegOpenKeyEx(HKEY_LOCAL_MACHINE, kSettings, 0, KEY_READ, &key));
  EXPECT_EQ(nullptr, key);
  // Creating a key is refused before any existence check while machine writes are off, even though
  // the key does not exist.
  EXPECT_EQ(ERROR_ACCESS_DENIED,
            RegCreateKeyEx(HKEY_LOCAL_MACHINE, kSettings, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS,
                           nullptr, &key, nullptr));

  // The switch covers HKEY_LOCAL_MACHINE and HKEY_CLASSES_ROOT. It is turned off again before the
  // checks below.
  kt::registry::AllowMachineWrites(true);
  key = Create(HKEY_LOCAL_MACHINE, kSettings);
  ASSERT_EQ(ERROR_SUCCESS, SetString(key, "AppExecName", "tessaroval"));
  RegCloseKey(key);
  key = Create(HKEY_CLASSES_ROOT, "CLSID\\{B9444050-8A07-4701-89BE-0BAB73D548C3}\\InprocServer32");
  RegCloseKey(key);
  kt::registry::AllowMachineWrites(false);

  // Exists but may not be written: access denied, which callers tell apart from not found.
  EXPECT_EQ(ERROR_ACCESS_DENIED, RegOpenKeyEx(HKEY_LOCAL_MACHINE, kSettings, 0, KEY_ALL_ACCESS, &key));
  EXPECT_EQ(ERROR_ACCESS_DENIED, RegOpenKeyEx(HKEY_CLASSES_ROOT, "CLSID", 0, KEY_WRITE, &key));
  // RegCreateKeyEx with KEY_READ opens an existing machine key even while writes are off, but that
  // handle cannot set values.
  ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyEx(HKEY_LOCAL_MACHINE, kSettings, 0, nullptr, REG_OPTION_NON_VOLATILE,
                                          KEY_READ, nullptr, &key, nullptr));
  EXPECT_EQ(ERROR_ACCESS_DENIED, SetString(key, "ResellerId", "3040"));
  RegCloseKey(key);
  // Writing straight through the root handle is refused as well.
  EXPECT_EQ(ERROR_ACCESS_DENIED, SetDword(HKEY_LOCAL_MACHINE, "x", 1));
  EXPECT_EQ(ERROR_ACCESS_DENIED, RegDeleteTree(HKEY_CLASSES_ROOT, "CLSID"));

  // A handle opened for reading may not write, in the user's hive too.
  key = Create(HKEY_CURRENT_USER, kSettings, KEY_READ);
  EXPECT_EQ(ERROR_ACCESS_DENIED, SetDword(key, "UseSystemTray", 1));
  RegCloseKey(key);
  // The machine hive file is machine/machine.reg under the root.
  EXPECT_EQ(fs::path(root_) / "machine" / "machine.reg", kt::registry::HiveFile(HKEY_LOCAL_MACHINE));
}

TEST_F(RegistryTest, UserHiveIsPrivateToTheUser) {
  HKEY key = Create(HKEY_CURRENT_USER, kSettings);
  ASSERT_EQ(ERROR_SUCCESS, SetString(key, "UID", "moderator@example.com"));
  RegCloseKey(key);
  // Both the hive and its ".lock" file next to it must have mode 0600, readable and writable by
  // the owner only.
  fs::path hive = kt::registry::HiveFile(HKEY_CURRENT_USER);
  for (const fs::path& p : {hive, fs::path(hive.string() + ".lock")}) {
    struct stat st {};
    ASSERT_EQ(0, stat(p.c_str(), &st)) << p;
    EXPECT_EQ(0600u, st.st_mode & 0777) << p;
  }
}

TEST_F(RegistryTest, DamagedHiveIsRefusedAndNeverOverwritten) {
  // Each text is either a different format or breaks a rule of the hive format. The read call and
  // the write call must both refuse it.
  const char* cases[] = {
      "",                                                                       // empty file
      "TESSAROVAL REGISTRY 1\n[A]\n\"x\" = dword:00000001\n",                   // cut short: no END
      "TESSAROVAL REGISTRY 1\n[A]\n\"x\" = dword:0001\nEND\n",                  // short dword
      "TESSAROVAL REGISTRY 1\n[A]\n\"x\" = hex:0g\nEND\n",                      // bad hex
      "TESSAROVAL REGISTRY 1\n[A]\n\"x\" = sz:\"open\nEND\n",                   // unterminated text
      "TESSAROVAL REGISTRY 1\n[A]\n\"x\" = sz:\"a\"\n\"X\" = sz:\"b\"\nEND\n",  // value twice
      "TESSAROVAL REGISTRY 1\n[A]\n[a]\nEND\n",                                 // key twice
      "TESSAROVAL REGISTRY 1\n\"x\" = sz:\"a\"\nEND\n",                         // value outside a key
      "TESSAROVAL REGISTRY 1\n[A\\\\B]\nEND\n",                                 // empty key name
      "TESSAROVAL REGISTRY 1\nEND\n[A]\n",                                      // text after END
      "REGEDIT4\n[A]\nEND\n",                                                   // some other format
  };
  fs::path hive = kt::registry::HiveFile(HKEY_CURRENT_USER);
  // The hive's folder may not exist before the first write, so it is created here.
  fs::create_directories(hive.parent_path());
  for (const char* text : cases) {
    { std::ofstream(hive, std::ios::binary) << text; }
    HKEY key = nullptr;
    EXPECT_EQ(ERROR_REGISTRY_CORRUPT, RegOpenKeyEx(HKEY_CURRENT_USER, "A", 0, KEY_READ, &key)) << text;
    EXPECT_EQ(ERROR_REGISTRY_CORRUPT,
              RegCreateKeyEx(HKEY_CURRENT_USER, "B", 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS,
                             nullptr, &key, nullptr))
        << text;
    // A refused hive is never rewritten, even by RegCreateKeyEx: the file keeps its exact bytes.
    EXPECT_EQ(text, ReadFile(hive));
  }
}

// A hive over 16 MiB is refused from its size: not a byte of it is read (a
// sparse 1 GB file, and one byte over the bound), and it is never replaced.
TEST_F(RegistryTest, AnOversizedHiveIsRefusedUnread) {
  fs::path hive = kt::registry::HiveFile(HKEY_CURRENT_USER);
  fs::create_directories(hive.parent_path());
  // The sizes are 1 GiB and 16777217 bytes, which is one byte over the 16 MiB bound.
  for (const std::uintmax_t size : {std::uintmax_t{1} << 30, (std::uintmax_t{16} << 20) + 1}) {
    SCOPED_TRACE(size);
    { std::ofstream(hive, std::ios::binary) << "TESSAROVAL REGISTRY 1\n"; }
    // resize_file pads the header with zeros up to the size, so the file has a valid start but is
    // too large.
    fs::resize_file(hive, size);
    const std::size_t reads = kt::registry::HiveFileReads();
    HKEY key = nullptr;
    EXPECT_EQ(ERROR_REGISTRY_CORRUPT, RegOpenKeyEx(HKEY_CURRENT_USER, "A", 0, KEY_READ, &key));
    EXPECT_EQ(ERROR_REGISTRY_CORRUPT,
              RegCreateKeyEx(HKEY_CURRENT_USER, "B", 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS,
                             nullptr, &key, nullptr));
    // An unchanged HiveFileReads count shows that the size alone caused the refusal.
    EXPECT_EQ(reads, kt::registry::HiveFileReads());
    // An unchanged size shows that the hive was not replaced.
    EXPECT_EQ(size, fs::file_size(hive));
  }
}

// Every look at a hive takes the file as it is now, but its text is read again
// only when the file changed: a start's many looks read it once.
TEST_F(RegistryTest, ManyLooksReadAnUnchangedHiveOnce) {
  HKEY key = Create(HKEY_CURRENT_USER, kSettings);
  ASSERT_EQ(ERROR_SUCCESS, SetDword(key, "KeepAliveType", 1));
  RegCloseKey(key);
  // Each look opens the key, queries it and closes it again, the way a separate caller would.
  const auto look = [](DWORD& value) {
    HKEY k = nullptr;
    DWORD size = sizeof value;
    value = 0;
    if (RegOpenKeyEx(HKEY_CURRENT_USER, kSettings, 0, KEY_READ, &k) != ERROR_SUCCESS) return false;
    const LONG rc =
        RegQueryValueEx(k, "KeepAliveType", nullptr, nullptr, reinterpret_cast<BYTE*>(&value), &size);
    RegCloseKey(k);
    return rc == ERROR_SUCCESS;
  };
  const std::size_t reads = kt::registry::HiveFileReads();
  DWORD value = 0;
  for (int i = 0; i < 17; ++i) ASSERT_TRUE(look(value));
  EXPECT_EQ(1u, value);
  // Seventeen looks add exactly one read of the unchanged file.
  EXPECT_EQ(reads + 1, kt::registry::HiveFileReads());

  // Rewritten in place (as by hand): read again, the new value seen.
  {
    // The file is rewritten directly, not through the calls. The next look must notice the change,
    // read the file again and see 2.
    std::ofstream(kt::registry::HiveFile(HKEY_CURRENT_USER), std::ios::binary)
        << "TESSAROVAL REGISTRY 1\n[" << kSettings
        << "]\n\"KeepAliveType\" = dword:00000002\n\n; edited\nEND\n";
  }
  ASSERT_TRUE(look(value));
  EXPECT_EQ(2u, value);
  EXPECT_EQ(reads + 2, kt::registry::HiveFileReads());
}

// A FIFO in the hive's place counts as damaged at once: no settings call
// waits for a writer, and none replaces it.
TEST_F(RegistryTest, AFifoInTheHivesPlaceIsRefusedWithoutWaiting) {
  fs::path hive = kt::registry::HiveFile(HKEY_CURRENT_USER);
  fs::create_directories(hive.parent_path());
  ASSERT_TRUE(KtMakeFifo(hive));
  LONG read = ERROR_SUCCESS;
  LONG write = ERROR_SUCCESS;
  EXPECT_FALSE(KtBlocksOnFifo(hive, [&] {
    HKEY key = nullptr;
    read = RegOpenKeyEx(HKEY_CURRENT_USER, "A", 0, KEY_READ, &key);
    write = RegCreateKeyEx(HKEY_CURRENT_USER, "B", 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS,
                           nullptr, &key, nullptr);
  }));
  EXPECT_EQ(ERROR_REGISTRY_CORRUPT, read);
  EXPECT_EQ(ERROR_REGISTRY_CORRUPT, write);
  struct stat st {};
  ASSERT_EQ(0, lstat(hive.c_str(), &st));
  EXPECT_TRUE(S_ISFIFO(st.st_mode));
}

TEST_F(RegistryTest, TheFileIsTextThatAPersonCanReadAndEdit) {
  HKEY key = Create(HKEY_CURRENT_USER, kSettings);
  ASSERT_EQ(ERROR_SUCCESS, SetString(key, "SvrIp", "kqv.example.com"));
  ASSERT_EQ(ERROR_SUCCESS, SetDword(key, "KeepAliveType", 1));
  RegCloseKey(key);
  // Each key is written as a bracketed full path, and its parents have lines of their own. Values
  // follow as quoted name = type:data, a dword as eight hex digits, and the file ends with END.
  EXPECT_EQ(
      "TESSAROVAL REGISTRY 1\n"
      "[SOFTWARE]\n"
      "[SOFTWARE\\Tessaroval]\n"
      "[SOFTWARE\\Tessaroval\\Tessaroval]\n"
      "\"SvrIp\" = sz:\"kqv.example.com\"\n"
      "\"KeepAliveType\" = dword:00000001\n"
      "END\n",
      ReadFile(kt::registry::HiveFile(HKEY_CURRENT_USER)));

  // Edited by hand: a comment, a blank line, Windows line ends and a key whose parents are implied.
  {
    // CRLF line ends, a ';' comment, a blank line and a key whose parents have no lines are all
    // accepted. The key is matched without regard to case.
    std::ofstream(kt::registry::HiveFile(HKEY_CURRENT_USER), std::ios::binary)
        << "TESSAROVAL REGISTRY 1\r\n; the moderator's settings\r\n\r\n"
           "[Software\\Tessaroval\\Tessaroval]\r\n\"KeepAlive\" = sz:\"30\"\r\nEND\r\n";
  }
  char text[8];
  DWORD size = sizeof text;
  ASSERT_EQ(ERROR_SUCCESS, RegOpenKeyEx(HKEY_CURRENT_USER, kSettings, 0, KEY_READ, &key));
  ASSERT_EQ(ERROR_SUCCESS,
            RegQueryValueEx(key, "KeepAlive", nullptr, nullptr, reinterpret_cast<BYTE*>(text), &size));
  EXPECT_STREQ("30", text);
  RegCloseKey(key);
}

// A hand-edited name holding "%5c" is one key named "A\B" beside the path A\B;
// the next unrelated write must keep both, not turn the hive into one that
// lists A\B twice and is refused from then on.
TEST_F(RegistryTest, AnEscapedBackslashInAKeyNameSurvivesTheNextWrite) {
  fs::path hive = kt::registry::HiveFile(HKEY_CURRENT_USER);
  fs::create_directories(hive.parent_path());
  { std::ofstream(hive, std::ios::binary) << "TESSAROVAL REGISTRY 1\n[A%5cB]\n[A]\n[A\\B]\nEND\n"; }
  // The unrelated write of C rewrites the whole file. The expected text shows the escaped name
  // kept, the order kept and C appended.
  RegCloseKey(Create(HKEY_CURRENT_USER, "C"));
  HKEY key = nullptr;
  // The unescaped path still reaches B under A.
  ASSERT_EQ(ERROR_SUCCESS, RegOpenKeyEx(HKEY_CURRENT_USER, "A\\B", 0, KEY_READ, &key));
  RegCloseKey(key);
  EXPECT_EQ("TESSAROVAL REGISTRY 1\n[A%5cB]\n[A]\n[A\\B]\n[C]\nEND\n", ReadFile(hive));
}

TEST(HiveTextTest, EveryNameAndByteSurvivesAWriteAndARead) {
  using kt::registry::RegKey;
  // The tree is built in memory and formatted, then parsed back and formatted again to the same
  // text. Names, types and data are compared one by one, including embedded NULs, a value with no
  // NUL, a two-byte REG_DWORD, empty data and a type with no named constant.
  RegKey root;
  RegKey& odd = root.AddSubkey("50% [off]\x01 \"quoted\"\xC3\xA9");
  // Giving the length keeps the trailing NUL in the string.
  odd.SetValue("", REG_SZ, std::string("default\0", 8));
  odd.SetValue("a \"b\" \\c\t\x7f", REG_SZ, std::string("x\0y\n\0", 5));
  odd.SetValue("no nul", REG_SZ, "abc");
  odd.SetValue("short dword", REG_DWORD, "\x01\x02");
  odd.SetValue("empty", REG_BINARY, "");
  odd.SetValue("other", 0x7FFFFFFFu, std::string("\0\xff", 2));
  odd.AddSubkey("child").SetValue("v", REG_DWORD, std::string("\xff\xff\xff\xff", 4));
  root.SetValue("top", REG_SZ, std::string("t\0", 2));

  std::string text = kt::registry::FormatHive(root);
  RegKey back;
  std::string error;
  ASSERT_TRUE(kt::registry::ParseHive(text, back, &error)) << error << "\n" << text;
  EXPECT_EQ(text, kt::registry::FormatHive(back));
  // The subkey is looked up with its ASCII letters in upper case and found. The non-ASCII bytes
  // are given unchanged.
  const RegKey* odd_back = back.Subkey("50% [OFF]\x01 \"QUOTED\"\xC3\xA9");
  ASSERT_NE(nullptr, odd_back);
  ASSERT_EQ(odd.values().size(), odd_back->values().size());
  for (std::size_t i = 0; i < odd.values().size(); ++i) {
    EXPECT_EQ(odd.values()[i].name, odd_back->values()[i].name);
    EXPECT_EQ(odd.values()[i].type, odd_back->values()[i].type);
    EXPECT_EQ(odd.values()[i].data, odd_back->values()[i].data);
  }
}

// Four processes add 50 values each to one key at the same time; none is lost.
TEST_F(RegistryTest, ConcurrentWritersInSeveralProcessesLoseNothing) {
  // Four writers adding 50 values each must leave 200 distinct names.
  constexpr int kWriters = 4, kEach = 50;
  std::vector<pid_t> children;
  for (int w = 0; w < kWriters; ++w) {
    // Each writer runs in its own child process, so the writes interleave at the file level. The
    // lambda returns false on the first failed call.
    children.push_back(Spawn([w] {
      for (int i = 0; i < kEach; ++i) {
        HKEY key = nullptr;
        if (RegCreateKeyEx(HKEY_CURRENT_USER, "Shared", 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS,
                           nullptr, &key, nullptr) != ERROR_SUCCESS) {
          return false;
        }
        // Each name is unique to its writer and index, for example "w2.17".
        std::string name = "w" + std::to_string(w) + "." + std::to_string(i);
        if (SetDword(key, name.c_str(), static_cast<DWORD>(i)) != ERROR_SUCCESS) return false;
        RegCloseKey(key);
      }
      return true;
    }));
  }
  for (pid_t pid : children) EXPECT_TRUE(Succeeded(pid));
  HKEY key = nullptr;
  ASSERT_EQ(ERROR_SUCCESS, RegOpenKeyEx(HKEY_CURRENT_USER, "Shared", 0, KEY_READ, &key));
  EXPECT_EQ(static_cast<std::size_t>(kWriters * kEach), ValueNames(key).size());
  RegCloseKey(key);
}

TEST_F(RegistryTest, AnOpenHandleSeesWhatAnotherProcessWrote) {
  // The read handle is opened before the child writes. The query afterwards still sees 7, so a
  // handle sees the hive as it is at query time, not a copy taken when it was opened.
  HKEY key = Create(HKEY_CURRENT_USER, kSettings, KEY_READ);
  ASSERT_TRUE(Succeeded(Spawn([] {
    HKEY writer = nullptr;
    return RegOpenKeyEx(HKEY_CURRENT_USER, kSettings, 0, KEY_SET_VALUE, &writer) == ERROR_SUCCESS &&
           SetDword(writer, "EnableJLog", 7) == ERROR_SUCCESS;
  })));
  DWORD value = 0, size = sizeof value;
  ASSERT_EQ(ERROR_SUCCESS,
            RegQueryValueEx(key, "EnableJLog", nullptr, nullptr, reinterpret_cast<BYTE*>(&value), &size));
  EXPECT_EQ(7u, value);
  RegCloseKey(key);
}

}  // namespace
