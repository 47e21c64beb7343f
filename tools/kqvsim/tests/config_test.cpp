// The configuration file: what a good file gives, the shipped files, and the
// line number and reason that every kind of bad line reports.
#include <gtest/gtest.h>

#include <string>

#include "Config.h"

namespace kqvsim {
namespace {

TEST(Config, ReadsEverySection) {
  const char* text =
      "# comment\n"
      "[server]\n"
      "host = 127.0.0.1\n"
      "port = 5223\n"
      "domain = localhost\n"
      "tls = plain\n"
      "password = s3cret\n"
      "\n"
      "[delays]\n"
      "ring = 1\nanswer = 2\nringout = 3\nbusy = 4\nfail = 5\ndrop = 6\n"
      "[versions]\n"
      "v1 = 1\nv2 = 2\nv3 = 3\nv4 = 4\nmandatory = 1\n"
      "[numbers]\n"
      "5551 = busy\n"
      "default = fail\n"
      "[account one]\n"
      "user = 7001\npasscode = 1234\nuserid = 7001\nreseller = 77\nmaxports = 10\n"
      "email = a@b.c\nintl = 1\nphone = 5550001111\n"
      "pin_text2 = X\npin_flag3 = 1\npin_text4 = Y\npin_value6 = 6\n"
      "[ account two ]\r\n"
      "user = mod.two\r\npasscode = 9\r\nuserid = 0\r\n";
  Config c;
  std::string error;
  ASSERT_TRUE(parse_config(text, "t.conf", c, error)) << error;
  EXPECT_EQ("127.0.0.1", c.server.host);
  EXPECT_EQ(5223, c.server.port);
  EXPECT_FALSE(c.server.tls);
  EXPECT_EQ("s3cret", c.server.password);
  EXPECT_EQ(6, c.delays.drop);
  EXPECT_EQ("3", c.versions[2]);
  EXPECT_EQ(1, c.mandatory);
  EXPECT_EQ(LineKind::Busy, c.line_for("5551"));
  EXPECT_EQ(LineKind::Fail, c.line_for("5552"));
  ASSERT_EQ(2u, c.accounts.size());
  const Account* one = c.find_account("7001");
  ASSERT_NE(nullptr, one);
  EXPECT_EQ("one", one->label);
  EXPECT_EQ(77, one->reseller);
  EXPECT_EQ("5550001111", one->phone);
  EXPECT_EQ(6, one->pin_value6);
  const Account* two = c.find_account("MOD.Two");
  ASSERT_NE(nullptr, two);
  EXPECT_EQ(0, two->userid);
}

TEST(Config, ShippedFilesParse) {
  for (const char* name : {"tests/e2e.conf", "demo.conf"}) {
    Config c;
    std::string error;
    EXPECT_TRUE(load_config(std::string(KQVSIM_SOURCE_DIR) + "/" + name, c, error)) << error;
    EXPECT_FALSE(c.accounts.empty()) << name;
  }
}

struct BadCase {
  const char* text;
  const char* error;  // the whole message after "bad.conf:"
};

class ConfigErrors : public ::testing::TestWithParam<BadCase> {};

TEST_P(ConfigErrors, NameTheLineAndTheReason) {
  Config c;
  c.mandatory = 7;  // untouched on failure
  std::string error;
  EXPECT_FALSE(parse_config(GetParam().text, "bad.conf", c, error));
  EXPECT_EQ(std::string("bad.conf:") + GetParam().error, error);
  EXPECT_EQ(7, c.mandatory);
}

INSTANTIATE_TEST_SUITE_P(
    Lines, ConfigErrors,
    ::testing::Values(
        BadCase{"ring = 1\n", "1: 'ring' outside a section"},
        BadCase{"[delays]\n\nring 5\n", "3: expected 'key = value' or '[section]'"},
        BadCase{"[delays\n", "1: a section header ends with ']'"},
        BadCase{"[proxies]\n", "1: unknown section [proxies]"},
        BadCase{"[delays]\nrung = 1\n", "2: unknown key 'rung' in [delays]"},
        BadCase{"[delays]\nring = 1\nring = 2\n", "3: 'ring' given twice in [delays]"},
        BadCase{"[delays]\nring = soon\n", "2: 'ring' expects a whole number from 0 to 600000"},
        BadCase{"[delays]\nring = 600001\n", "2: 'ring' expects a whole number from 0 to 600000"},
        BadCase{"[server]\nport = 70000\n", "2: 'port' expects a whole number from 1 to 65535"},
        BadCase{"[server]\ntls = starttls\n", "2: 'tls' expects 'direct' or 'plain'"},
        BadCase{"[numbers]\n555 = maybe\n",
                "2: '555' expects answer, ringout, busy, fail, refuse or linebusy"},
        BadCase{"[numbers]\n555-1 = busy\n", "2: a number is 1 to 32 digits, or 'default'"},
        BadCase{"[account a]\nuser = 1\nuserid = 1\n[numbers]\n", "1: [account a] lacks 'passcode'"},
        BadCase{"[account a]\npasscode = $(true)\n", "2: 'passcode' expects 1 to 64 letters and digits"},
        BadCase{"[account a]\nuser = Bob\n", "2: 'user' expects 1 to 64 of a-z, 0-9, '.', '_' and '-'"},
        BadCase{"[account a]\nemail = a,b\n",
                "2: 'email' expects at most 128 printable characters without ','"},
        BadCase{"[account a b]\n", "1: an account label is 1 to 32 of a-z, 0-9 and '_'"},
        BadCase{"[account a]\nuser = 1\npasscode = 1\nuserid = 1\n[account a]\n",
                "5: account 'a' given twice"},
        BadCase{"[account a]\nuser = 1\npasscode = 1\nuserid = 1\n[account b]\nuser = 1\npasscode = "
                "2\nuserid = 2\n",
                "5: [account b] repeats the user '1'"}));

TEST(ConfigLimits, LongLineAndNulCharacter) {
  Config c;
  std::string error;
  EXPECT_FALSE(parse_config("[delays]\n" + std::string(1025, ' ') + "\n", "bad.conf", c, error));
  EXPECT_EQ("bad.conf:2: line longer than 1024 characters", error);
  EXPECT_FALSE(parse_config(std::string("[delays]\nring = 1\0\n", 19), "bad.conf", c, error));
  EXPECT_EQ("bad.conf:2: NUL character", error);
}

}  // namespace
}  // namespace kqvsim
