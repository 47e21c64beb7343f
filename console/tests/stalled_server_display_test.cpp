// The program tessaroval on a real X server (Xvfb, no window manager),
// driven through xdotool, against a TLS server that plays the Jabber server
// and the service: it accepts the log-in, then drops the stream, takes the
// reconnection and never answers its stream header. The moderator presses
// Start meanwhile; the request waits on the window's thread for the session
// at most 20 s, then gives up, and the window answers again: the party is
// marked "Timed Out", Start comes back and a click selects another party.
// Before, the window froze for as long as the server withheld the header.
#include <gtest/gtest.h>
#include <strings.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <string>

#include "program_on_display.h"
#include "test_certs.h"
#include "tls_jabber_server.h"

namespace {

namespace fs = std::filesystem;

constexpr char kMainTitle[] = "Tessaroval Desktop 3.0";
constexpr int kOk = 1;  // IDOK
constexpr int kLogOut = 1049;
constexpr int kCallList = 1003;
constexpr int kStart = 1030;
constexpr int kUserId = 1048;
constexpr int kPasscode = 1046;

// The parties of the group dial list, on the call list.
constexpr const char* kAnn = "Ann Answer";
constexpr const char* kCy = "Cy Busy";

class StalledServerDisplayTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(server_.ok());
    ASSERT_TRUE(rig_.ok()) << "Xvfb did not start";
    char port[16];
    std::snprintf(port, sizeof port, "%08x", server_.port());
    const fs::path root = InstallForDisplay(
        rig_, std::string("\"SvrIp\" = sz:\"localhost\"\n\"DirectPort\" = dword:") + port + "\n");
    const fs::path data = root / "appdata" / "Tessaroval";
    std::ofstream groups(data / "grpitems.dat", std::ios::binary);
    int id = 0;
    for (const char* name : {kAnn, kCy}) {
      ++id;
      groups
          << "ID=" << id << "\r\nCAT=DialPad\r\nNAME=" << name << "\r\nWORK1=555010000" << id
          << "\r\nWORK1EXT=\r\nWORK2=\r\nWORK2EXT=\r\nMOBILE=\r\nHOME=\r\nOTHER=\r\nOTHEREXT=\r\nDEF=1\r\n";
    }
    groups.close();
    log_ = data / "KQV.LOG";
    ASSERT_TRUE(rig_.Start(KT_PROGRAM_PATH, {},
                           {"TESSAROVAL_ROOT=" + root.string(), "TESSAROVAL_CA_FILE=" + certs_.ca_file()}));
  }
  void TearDown() override {
    if (HasFailure()) rig_.Keep(::testing::UnitTest::GetInstance()->current_test_info()->name());
  }

  // The control `id` of the window `title` once it holds `ok`.
  std::optional<ShownWindow> Await(const std::string& title, int id,
                                   const std::function<bool(const ShownWindow&)>& ok,
                                   std::chrono::milliseconds limit = std::chrono::minutes(2)) {
    std::optional<ShownWindow> found;
    rig_.WaitFor(
        [&](const DisplayState& s) {
          const ShownWindow* f = s.FindFrame(title);
          const ShownWindow* c = f ? s.FindControl(*f, id) : nullptr;
          if (c && ok(*c)) found = *c;
          return found.has_value();
        },
        limit);
    return found;
  }
  static bool Shown(const ShownWindow& w) { return w.visible && w.enabled && w.width > 0; }
  // The row of `list` named `name`.
  static const ShownWindow::Row* Row(const ShownWindow& list, const std::string& name) {
    for (const ShownWindow::Row& r : list.rows) {
      if (!r.cells.empty() && r.cells[0] == name) return &r;
    }
    return nullptr;
  }
  // The STATUS cell of the row named `name`.
  static std::string Status(const ShownWindow& list, const std::string& name) {
    const ShownWindow::Row* r = Row(list, name);
    for (std::size_t c = 0; r && c < list.columns.size() && c < r->cells.size(); ++c) {
      if (strcasecmp(list.columns[c].second.c_str(), "status") == 0) return r->cells[c];
    }
    return "";
  }
  // Clicks the row of `name` in the call list; the list once it alone is selected.
  std::optional<ShownWindow> Select(const std::string& name) {
    const auto list = Await(kMainTitle, kCallList, [&](const ShownWindow& w) { return Row(w, name); });
    if (!list) return std::nullopt;
    const ShownWindow::Row* r = Row(*list, name);
    if (!rig_.ClickAt(r->box.x + std::min(20, r->box.width / 2), r->box.y + r->box.height / 2)) return {};
    return Await(kMainTitle, kCallList, [&](const ShownWindow& w) {
      for (const ShownWindow::Row& row : w.rows) {
        if (row.selected != (!row.cells.empty() && row.cells[0] == name)) return false;
      }
      return true;
    });
  }
  std::string ProgramLog() const {
    std::ifstream in(log_, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }

  TestCerts certs_;
  TlsJabberServer server_{certs_.server("localhost", "DNS:localhost"),
                          "60,4711,T2,1,T4,77,6,mo@example.com,0,5550100000,10"};
  DisplayRig rig_;
  fs::path log_;
};

TEST_F(StalledServerDisplayTest, TheWindowAnswersAgainOnceARequestGaveUpOnAStalledReconnection) {
  // The moderator logs in through the log-in dialog shown at start.
  for (const auto& [id, text] : {std::pair<int, std::string>{kUserId, "4711"}, {kPasscode, "1234"}}) {
    const auto edit = Await("Log In", id, Shown);
    ASSERT_TRUE(edit) << "the log-in dialog did not show";
    ASSERT_TRUE(rig_.Click(*edit));
    ASSERT_TRUE(rig_.Type(text));
    ASSERT_TRUE(Await("Log In", id, [&](const ShownWindow& w) { return w.text.size() == text.size(); }));
  }
  const auto ok = Await("Log In", kOk, Shown);
  ASSERT_TRUE(ok);
  ASSERT_TRUE(rig_.Click(*ok));
  ASSERT_TRUE(Await(kMainTitle, kLogOut, Shown)) << "not logged in";

  // The server drops the stream and stalls the reconnection's header.
  server_.drop();
  ASSERT_TRUE(server_.wait_stalled_headers(1));
  ASSERT_TRUE(Select(kAnn));
  const auto start = Await(kMainTitle, kStart, Shown);
  ASSERT_TRUE(start);
  ASSERT_TRUE(rig_.Click(*start));

  // The request gives up within its bound: the party is marked, Start comes
  // back, and the window takes a click again.
  // (Two minutes: a bound for a broken test; the wait itself is 20 s.)
  EXPECT_TRUE(Await(
      kMainTitle, kCallList, [](const ShownWindow& w) { return Status(w, kAnn) == "Timed Out"; },
      std::chrono::minutes(2)))
      << "the request did not end";
  EXPECT_TRUE(Await(kMainTitle, kStart, Shown));
  EXPECT_TRUE(Select(kCy)) << "the window took no click";
  EXPECT_NE(std::string::npos, ProgramLog().find("StartSession() failed: TIMEOUT"));
  EXPECT_EQ(std::string::npos, server_.received().find("<string>20,")) << "the start was sent";
  EXPECT_EQ(0, rig_.Stop());
}

}  // namespace
