// The client's command line: every form, the ids of "0", bounded fields, and
// the texts logged for refusals.
#include "client/CommandLine.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>

#include "client/LogMessage.h"
#include "kt_test_root.h"

namespace {

using kt::client::CommandLineRole;
using kt::client::ParseCommandLine;
using kt::client::PendingRequest;

// One input line with the expected return value and the expected fields of the request.
struct Case {
  const char* line;
  bool usable;
  int kind;
  const char* number;
  const char* eid;
  const char* sid;
  int type;
};

class CommandLineTest : public KtTestRoot {
 protected:
  // The whole log file in the data folder below this test's own root.
  std::string Log() const {
    std::ifstream in(kt::client::DataFolder() / "KQV.LOG");
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
};

TEST_F(CommandLineTest, FormsTable) {
  // The boundaries: an entry id of 255 characters fits and 256 does not; a store id of 511 fits
  // and 512 does not.
  const std::string long_eid(255, 'E');
  const std::string too_long_eid(256, 'E');
  const std::string long_sid(511, 'S');
  const std::string too_long_sid(512, 'S');
  const std::string add_long = "30," + long_eid + "," + long_sid;
  const std::string add_too_long_eid = "30," + too_long_eid + ",SID";
  const std::string add_too_long_sid = "30,EID," + too_long_sid;
  // A 20-character number fits; the 21-character link below is refused.
  const std::string twenty_digits(20, '5');
  const std::string dial_link_20 = "qvc://" + twenty_digits + "//";
  const std::string dial_link_21 = "qvc://" + twenty_digits + "5";
  const Case cases[] = {
      // The examples first.
      {"20,00000000A1B2,2,00000000C3D4", true, 20, "", "00000000A1B2", "00000000C3D4", 2},
      {"20,00000000A1B2,2", false, 0, "", "", "", 0},
      {"qvc://5551234567/", true, 102, "5551234567", "", "", 0},
      {"qvc://5551234567/,more", false, 0, "", "", "", 0},
      {dial_link_21.c_str(), false, 0, "", "", "", 0},
      {"30,0,00000000C3D4", true, 30, "", "", "", 0},
      {"30,00000000A1B2,00000000C3D4", true, 30, "", "00000000A1B2", "00000000C3D4", 0},
      {"99", true, 99, "", "", "", 0},
      {"C:\\Data\\viewrec.qvc", true, 101, "", "", "", 0},
      {"viewrec.qvc,x", false, 0, "", "", "", 0},
      // Dial links: case-sensitive prefix, any number of trailing slashes.
      {dial_link_20.c_str(), true, 102, twenty_digits.c_str(), "", "", 0},
      {"QVC://5551234567", false, 0, "", "", "", 0},
      // Ids of "0" and unusable store ids.
      {"20,0,3,0", true, 20, "", "", "", 3},
      {"20,EID,x,SID", true, 20, "", "EID", "SID", 0},
      {"20,EID,99999999999,SID", true, 20, "", "EID", "SID", 0},
      {"30,EID,0", true, 30, "", "EID", "", 0},
      {"30,EID,S\x01"
       "D",
       true, 30, "", "EID", "", 0},
      {"30,E\x01"
       "D,SID",
       false, 0, "", "", "", 0},
      {add_long.c_str(), true, 30, "", long_eid.c_str(), long_sid.c_str(), 0},
      {add_too_long_eid.c_str(), false, 0, "", "", "", 0},
      {add_too_long_sid.c_str(), false, 0, "", "", "", 0},  // a token beyond its slot
      // Splitting: empty tokens vanish; the leading number decides.
      {",,99,,", true, 99, "", "", "", 0},
      {"30abc,EID,SID", true, 30, "", "EID", "SID", 0},
      {"20,A,1,B,C", false, 0, "", "", "", 0},
      {"", false, 0, "", "", "", 0},
      {",,,", false, 0, "", "", "", 0},
      {"-r", false, 0, "", "", "", 0},
      {"42", false, 0, "", "", "", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    PendingRequest request;
    // kind is preset to 7, so a refusal that leaves 0 shows the request is reset before parsing.
    request.kind = 7;  // parsing starts afresh
    EXPECT_EQ(c.usable, ParseCommandLine(c.line, CommandLineRole::kPrimary, request));
    EXPECT_EQ(c.kind, request.kind);
    EXPECT_STREQ(c.number, request.number);
    EXPECT_STREQ(c.eid, request.eid);
    EXPECT_STREQ(c.sid, request.sid);
    EXPECT_EQ(c.type, request.number_type);
  }
}

TEST_F(CommandLineTest, OverlongTokenIsRefusedWhole) {
  PendingRequest request;
  // A 600-character token is longer than any field, and the whole line is refused.
  const std::string line = "99," + std::string(600, 'x');
  EXPECT_FALSE(ParseCommandLine(line, CommandLineRole::kPrimary, request));
  EXPECT_EQ(0, request.kind);
  EXPECT_NE(std::string::npos, Log().find("request denied"));
}

TEST_F(CommandLineTest, RefusalTextsDependOnTheRole) {
  PendingRequest request;
  // Each refused or logged line is parsed under both roles, so every expected text below must
  // appear somewhere in the one log.
  ParseCommandLine("20,00000000A1B2,2", CommandLineRole::kPrimary, request);
  ParseCommandLine("20,00000000A1B2,2", CommandLineRole::kSecondary, request);
  ParseCommandLine("x:\\viewrec.qvc", CommandLineRole::kPrimary, request);
  ParseCommandLine("x:\\viewrec.qvc", CommandLineRole::kSecondary, request);
  ParseCommandLine("", CommandLineRole::kPrimary, request);
  ParseCommandLine("abc", CommandLineRole::kPrimary, request);
  const std::string log = Log();
  for (const char* text :
       {"CMD_START_SESSION request: 20", "Invalid number of arguments (3); request denied",
        "Invalid number of arguments; request denied", "View recordings request: x:\\viewrec.qvc",
        "MSG_VIEW_RECORDING request: x:\\viewrec.qvc", "No valid arguments detected!",
        "Invalid request: abc; request denied"}) {
    EXPECT_NE(std::string::npos, log.find(text)) << text;
  }
}

// No rule limits the characters of a dial link's number: letters, control
// characters or nothing are passed on, within the number's 20 characters, and
// reach the log escaped, one line per link.
TEST_F(CommandLineTest, AnyDialLinkTextIsPassedOnAndLoggedOnItsOwnLine) {
  const struct {
    const char* line;
    const char* number;
    const char* logged;
  } cases[] = {
      {"qvc://abc", "abc", "Zentrimax protocol request: qvc://abc\n"},
      {"qvc://", "", "Zentrimax protocol request: qvc://\n"},
      {"qvc://1\r\n@E 2\x1b", "1\r\n@E 2\x1b", "Zentrimax protocol request: qvc://1\\x0d\\x0a@E 2\\x1b\n"},
  };
  // Counting newlines shows each link adds exactly one log line, even when its number holds CR and
  // LF.
  std::size_t lines = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    PendingRequest request;
    EXPECT_TRUE(ParseCommandLine(c.line, CommandLineRole::kPrimary, request));
    EXPECT_EQ(102, request.kind);
    EXPECT_STREQ(c.number, request.number);
    const std::string log = Log();
    // The control bytes reach the log as \x escapes, so they never break the line.
    EXPECT_EQ(++lines, static_cast<std::size_t>(std::count(log.begin(), log.end(), '\n')));
    EXPECT_TRUE(log.ends_with(c.logged)) << log;
  }
}

TEST(CommandLineNumbers, LeadingNumberReadsAsTheCLibraryDoes) {
  // The expected values: leading spaces and a sign are accepted, reading stops at the first
  // non-digit, text without digits gives 0, and an overflow clamps to INT_MAX.
  EXPECT_EQ(30, kt::client::LeadingNumber("30"));
  EXPECT_EQ(20, kt::client::LeadingNumber(" +20x"));
  EXPECT_EQ(-5, kt::client::LeadingNumber("-5"));
  EXPECT_EQ(0, kt::client::LeadingNumber("x20"));
  EXPECT_EQ(INT_MAX, kt::client::LeadingNumber("99999999999999999999"));
}

}  // namespace

// A restarted copy's line: "-r", alone or with the count of restarts in a row
// after a comma; nothing else is a restart.
TEST(CommandLineRestart, RestartWithOrWithoutItsCount) {
  const struct {
    const char* line;
    bool restart;
  } cases[] = {{"-r", true},
               {"-r,3", true},
               {"-r,", true},
               {"-r,x", true},
               {"", false},
               {"-", false},
               {"-rr", false},
               {" -r", false},
               {"-R", false},
               {"r", false},
               {"qvc://5551234/", false},
               {"20,-r", false}};
  // Only "-r" alone, or "-r," followed by anything, counts as a restart; the test is
  // case-sensitive and allows no leading text.
  for (const auto& c : cases) EXPECT_EQ(c.restart, kt::client::IsRestartCommand(c.line)) << c.line;
}
