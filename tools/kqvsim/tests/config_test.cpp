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
  // parse_config takes the text itself plus the name that its error messages start with; on
  // failure `error` holds the reason.
  ASSERT_TRUE(parse_config(text, "t.conf", c, error)) << error;
  EXPECT_EQ("127.0.0.1", c.server.host);
  EXPECT_EQ(5223, c.server.port);
  // The value 'plain' turns TLS off.
  EXPECT_FALSE(c.server.tls);
  EXPECT_EQ("s3cret", c.server.password);
  EXPECT_EQ(6, c.delays.drop);
  // versions is zero-based, so index 2 holds the value given as v3.
  EXPECT_EQ("3", c.versions[2]);
  // The 'mandatory' of [versions] lands in Config::mandatory, not inside the versions array.
  EXPECT_EQ(1, c.mandatory);
  EXPECT_EQ(LineKind::Busy, c.line_for("5551"));
  // 5552 is not listed, so the 'default' entry decides and gives Fail.
  EXPECT_EQ(LineKind::Fail, c.line_for("5552"));
  ASSERT_EQ(2u, c.accounts.size());
  const Account* one = c.find_account("7001");
  ASSERT_NE(nullptr, one);
  // The label is the word after 'account' in the header; lookup itself goes by the user, not the
  // label.
  EXPECT_EQ("one", one->label);
  EXPECT_EQ(77, one->reseller);
  EXPECT_EQ("5550001111", one->phone);
  EXPECT_EQ(6, one->pin_value6);
  // The user is written 'mod.two' but looked up as 'MOD.Two': the test expects find_account to
  // ignore case, and the CRLF header with inner spaces must still have been read.
  const Account* two = c.find_account("MOD.Two");
  ASSERT_NE(nullptr, two);
  // A userid of 0 parses like any other; the service answers an account with userid 0 with a
  // refusal.
  EXPECT_EQ(0, two->userid);
}

// Every shipped file must load and define at least one account; both names are relative to
// KQVSIM_SOURCE_DIR.
TEST(Config, ShippedFilesParse) {
  for (const char* name : {"tests/e2e.conf", "demo.conf"}) {
    Config c;
    std::string error;
    // load_config reads from a path, where parse_config takes the text directly.
    EXPECT_TRUE(load_config(std::string(KQVSIM_SOURCE_DIR) + "/" + name, c, error)) << error;
    EXPECT_FALSE(c.accounts.empty()) << name;
  }
}

// One bad file text and the message it must produce.
struct BadCase {
  const char* text;
  const char* error;  // the whole message after "bad.conf:"
};

class ConfigErrors : public ::testing::TestWithParam<BadCase> {};

TEST_P(ConfigErrors, NameTheLineAndTheReason) {
  Config c;
  // 7 lies outside the 0 to 1 range a file may give, so still finding it after the call shows that
  // a failing parse wrote nothing into the Config.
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
                "5: [account b] repeats the user '1'"},
        BadCase{"[account a]\nmandatory = 2\n", "2: 'mandatory' expects a whole number from 0 to 1"},
        BadCase{"[account a]\nv1 = 1,2\n", "2: 'v1' expects at most 128 printable characters without ','"},
        BadCase{"[site]\nqvupdate.exe = file qvupdate\n",
                "2: a site path is '/' and up to 200 of a-z, A-Z, 0-9, '/', '.', '_', '-'"},
        BadCase{"[site]\n/../etc = file qvupdate\n",
                "2: a site path is '/' and up to 200 of a-z, A-Z, 0-9, '/', '.', '_', '-'"},
        BadCase{"[site]\n/u = file ../secret\n", "2: '/u' expects the name of a file in the site folder"},
        BadCase{"[site]\n/u = file .hidden\n", "2: '/u' expects the name of a file in the site folder"},
        BadCase{"[site]\n/u = status 99\n", "2: '/u' status expects a code from 200 to 599"},
        BadCase{"[site]\n/u = redirect\n", "2: '/u' redirect expects an address"},
        BadCase{"[site]\n/u = serve qvupdate\n",
                "2: '/u' expects file, badsig, nosig, cut, stall, status or redirect"},
        BadCase{"[site]\n/u = status 404\n/u = status 503\n", "3: '/u' given twice in [site]"}));

// Site entries keep file order, and versions_for lays an account's own values over the [versions]
// section.
TEST(Config, ReadsSitePathsAndAccountVersions) {
  Config c;
  std::string error;
  ASSERT_TRUE(
      parse_config("[versions]\nv1 = 1.0\n"
                   "[account a]\nuser = 1\npasscode = 1\nuserid = 1\nv2 = 2.5\nmandatory = 1\n"
                   "[site]\n/u/qvupdate.exe = file qvupdate\n/bad = badsig qvupdate\n"
                   "/no = nosig x.bin\n/cut = cut qvupdate\n/stall = stall qvupdate\n"
                   "/gone = status 404\n/away = redirect http://localhost:9/x\n",
                   "t.conf", c, error))
      << error;
  // Seven site lines give seven entries, in the order written.
  ASSERT_EQ(7u, c.site.size());
  EXPECT_EQ("/u/qvupdate.exe", c.site[0].path);
  EXPECT_EQ(SiteKind::File, c.site[0].kind);
  EXPECT_EQ("qvupdate", c.site[0].target);
  EXPECT_EQ(SiteKind::BadSignature, c.site[1].kind);
  EXPECT_EQ(SiteKind::NoSignature, c.site[2].kind);
  EXPECT_EQ(SiteKind::Cut, c.site[3].kind);
  EXPECT_EQ(SiteKind::Stall, c.site[4].kind);
  EXPECT_EQ(SiteKind::Status, c.site[5].kind);
  EXPECT_EQ(404, c.site[5].code);
  EXPECT_EQ(SiteKind::Redirect, c.site[6].kind);
  EXPECT_EQ("http://localhost:9/x", c.site[6].target);

  const VersionAnswer own = c.versions_for(&c.accounts[0]);
  EXPECT_EQ((std::array<std::string, 4>{"1.0", "2.5", "1.0.0.0", "1.0.0.0"}), own.versions);
  EXPECT_EQ(1, own.mandatory);
  EXPECT_EQ("1.0.0.0", c.versions_for(nullptr).versions[1]);
  EXPECT_EQ(0, c.versions_for(nullptr).mandatory);
}

TEST(ConfigLimits, LongLineAndNulCharacter) {
  Config c;
  std::string error;
  // 1025 spaces is one character over the limit, and the line is counted as 2 after the header.
  EXPECT_FALSE(parse_config("[delays]\n" + std::string(1025, ' ') + "\n", "bad.conf", c, error));
  EXPECT_EQ("bad.conf:2: line longer than 1024 characters", error);
  // The explicit length of 19 (9 for the header line, 8 for 'ring = 1', then the NUL and the
  // newline) keeps the embedded NUL, which a C string would end at.
  EXPECT_FALSE(parse_config(std::string("[delays]\nring = 1\0\n", 19), "bad.conf", c, error));
  EXPECT_EQ("bad.conf:2: NUL character", error);
}

}  // namespace
}  // namespace kqvsim
