/*
 * Checks that the user-name and environment-variable calls follow Win32 size rules: a result that
 * fits reports its length, and one that does not fit reports the size needed and fails or leaves
 * the buffer alone.
 */
#include <gtest/gtest.h>
#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "win32/environment.h"

namespace {

TEST(EnvironmentTest, UserNameIsTheAccountsWithTheWin32SizeRules) {
  const std::string expected = getpwuid(geteuid())->pw_name;
  char name[1024];
  DWORD size = sizeof name;
  ASSERT_TRUE(GetUserName(name, &size));
  EXPECT_EQ(expected, name);
  // On success the size counts the terminating NUL, so a 4-letter account name gives 5.
  EXPECT_EQ(expected.size() + 1, size);

  char small[1];
  size = sizeof small;
  EXPECT_FALSE(GetUserName(small, &size));
  EXPECT_EQ(static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER), GetLastError());
  // The size needed is still reported after a failed call, so a caller can retry with a buffer
  // that large.
  EXPECT_EQ(expected.size() + 1, size);
}

TEST(EnvironmentTest, VariablesReportLengthOrTheSizeNeeded) {
  setenv("KT_ENV_TEST", "socks5", 1);
  char buf[16] = "untouched";
  // Success returns the length without the NUL: "socks5" gives 6.
  EXPECT_EQ(6u, GetEnvironmentVariable("KT_ENV_TEST", buf, sizeof buf));
  EXPECT_STREQ("socks5", buf);
  char exact[6] = "xxxxx";
  // Six bytes hold the text but not its NUL, so the call returns 7, the size needed, and leaves
  // the buffer unchanged.
  EXPECT_EQ(7u, GetEnvironmentVariable("KT_ENV_TEST", exact, sizeof exact));
  EXPECT_STREQ("xxxxx", exact);
  unsetenv("KT_ENV_TEST");
  EXPECT_EQ(0u, GetEnvironmentVariable("KT_ENV_TEST", buf, sizeof buf));
  EXPECT_EQ(static_cast<DWORD>(ERROR_ENVVAR_NOT_FOUND), GetLastError());
}

}  // namespace
