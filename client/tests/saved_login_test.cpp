// The saved log-in: stored protected per user, read back lower-cased, and
// the legacy credentials file moved into the registry once and removed.
#include <gtest/gtest.h>

#include <fstream>

#include "client/Passcode.h"
#include "client/SavedLogin.h"
#include "kt_fifo_guard.h"
#include "registry_fixture.h"

namespace {

using kt::client::SavedLogin;

// Adds an install directory under the fixture's root; the legacy credentials file "reg" lives in
// that directory.
class SavedLoginTest : public RegistryFixture {
 protected:
  void SetUp() override {
    RegistryFixture::SetUp();
    install_ = root_ / "install";
    std::filesystem::create_directories(install_);
  }
  // The temporary stream is flushed and closed at the end of the statement, so the file is
  // complete before any load reads it.
  void WriteLegacy(const std::string& line) { std::ofstream(install_ / "reg") << line << "\n"; }
  // Uses a fresh SavedLogin for each load, so no state carries over from an earlier load.
  int Load(std::string& user, std::string& passcode) {
    SavedLogin login;
    return login.Load(install_.string(), user, passcode);
  }

  std::filesystem::path install_;
};

TEST_F(SavedLoginTest, SavedCredentialsAreStoredProtectedAndReadBack) {
  {
    // The scope ends this object before anything is read back, so the stored values are checked as
    // another instance would see them.
    SavedLogin login;
    login.Set("Demo", "246810", 1);
    login.Set("", "", 1);  // empty texts keep the stored ones
  }
  // The stored PID must not contain the passcode in the clear, and UID keeps the user name as
  // typed, while Load hands it back lower-cased.
  const std::string stored = UserValue("PID");
  EXPECT_EQ(std::string::npos, stored.find("246810"));
  EXPECT_EQ("sz:Demo", UserValue("UID"));
  std::string user, passcode;
  SavedLogin login;
  // Load gives 1 only when both values are read and usable, and it also restores the auto-login
  // flag of 1.
  ASSERT_EQ(1, login.Load(install_.string(), user, passcode));
  EXPECT_EQ("demo", user);
  EXPECT_EQ("246810", passcode);
  EXPECT_EQ(1, login.AutoLoginFlag());
}

TEST_F(SavedLoginTest, UnusableCredentialsAreRefused) {
  std::string user = "x", passcode = "x";
  EXPECT_EQ(0, Load(user, passcode));  // nothing saved
  std::string protected_form;
  // The scrambled form of "24a810" is a well-formed stored value, but it is not all digits, so the
  // load is refused, the passcode is cleared and the flag is left at 0.
  ASSERT_TRUE(kt::client::ScramblePasscode("24a810", protected_form));
  Put(HKEY_CURRENT_USER, "PID", protected_form);
  Put(HKEY_CURRENT_USER, "UID", std::string("demo"));
  Put(HKEY_CURRENT_USER, "AutoLoginFlag", DWORD{1});
  SavedLogin login;
  EXPECT_EQ(0, login.Load(install_.string(), user, passcode));  // not digits
  EXPECT_EQ("", passcode);
  EXPECT_EQ(0, login.AutoLoginFlag());
  Put(HKEY_CURRENT_USER, "PID", std::string("246810"));  // a passcode in the clear is no stored form
  EXPECT_EQ(0, Load(user, passcode));
}

TEST_F(SavedLoginTest, LegacyCredentialsAreMovedIntoTheRegistryAndTheFileRemoved) {
  // An older installation's passcode as typed, or in the protected form.
  const struct Case {
    const char* passcode;
    bool protect;
    const char* rest;
  } cases[] = {{"246810", false, ",Demo,1"}, {"13579", true, ",Other"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.passcode);
    // Restarts the fixture on a fresh root, so each case begins with an empty registry and no
    // legacy file.
    TearDown();
    RenewRoot();
    SetUp();
    std::string stored = c.passcode;
    if (c.protect) {
      ASSERT_TRUE(kt::client::ScramblePasscode(c.passcode, stored));
    }
    // The legacy line is the passcode followed by comma-separated fields, and the second case
    // leaves out the flag field.
    WriteLegacy(stored + c.rest);
    std::string user, passcode;
    ASSERT_EQ(1, Load(user, passcode));
    EXPECT_EQ(c.passcode, passcode);
    // After the move the file is gone, PID exists without the clear passcode, and the log records
    // the move.
    EXPECT_FALSE(std::filesystem::exists(install_ / "reg"));
    EXPECT_NE("missing", UserValue("PID"));
    EXPECT_EQ(std::string::npos, UserValue("PID").find(c.passcode));
    EXPECT_NE(std::string::npos, Log().find("Saved log-in moved from"));
    // From now on the registry holds them.
    std::string again_user, again_passcode;
    // The second load finds no file and reads the registry, and it must give the same pair.
    ASSERT_EQ(1, Load(again_user, again_passcode));
    EXPECT_EQ(passcode, again_passcode);
    EXPECT_EQ(user, again_user);
  }
}

TEST_F(SavedLoginTest, AnUnusableLegacyFileIsLeftAndReported) {
  // "24-810" is not all digits, so the load gives 0, the file is kept, nothing is stored and an
  // error is logged.
  WriteLegacy("24-810,Demo");
  std::string user, passcode;
  EXPECT_EQ(0, Load(user, passcode));
  EXPECT_TRUE(std::filesystem::exists(install_ / "reg"));
  EXPECT_EQ("missing", UserValue("PID"));
  EXPECT_NE(std::string::npos, ErrorLog().find("cannot be used"));

  // A FIFO in its place is refused at once, and left.
  std::filesystem::remove(install_ / "reg");
  ASSERT_TRUE(KtMakeFifo(install_ / "reg"));
  int loaded = 1;
  // KtBlocksOnFifo reports whether the call hung on the FIFO, and `loaded` starts at 1, so only a
  // call that returned 0 without waiting passes.
  EXPECT_FALSE(KtBlocksOnFifo(install_ / "reg", [&] { loaded = Load(user, passcode); }));
  EXPECT_EQ(0, loaded);
  // The FIFO adds a second report to the first one, and the FIFO itself stays in place.
  EXPECT_EQ(2u, Count(ErrorLog(), "cannot be used"));
  EXPECT_EQ(std::filesystem::file_type::fifo, std::filesystem::status(install_ / "reg").type());
}

}  // namespace
