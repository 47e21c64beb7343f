// The log's budget over whole sessions on the scripted network: what a
// flood leaves out of the log and what it must not (the session's lines, the
// library's own lines, a conference's), and how often what was left out is
// said. The limits (a kind's budget, the window, the file) are lowered in
// most tests so that the floods stay small and short.
#include "session_fixture.h"  // first: the platform's headers go before ACE's

#include <stdlib.h>

#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "LineBudget.h"
#include "LogFolder.h"
#include "flood_kinds.h"

namespace {

namespace fs = std::filesystem;

// A line of the log without its date, thread ids and timer ids.
std::string plain_line(std::string line) {
  if (line.starts_with("[")) line.erase(0, line.find(']') + 1);
  line = std::regex_replace(line, std::regex("\\([0-9]+\\)"), "(t)");
  return std::regex_replace(line, std::regex("Timer #[0-9]+"), "Timer #n");
}

// The kinds of line a log says it left out, each as a pattern of the lines
// of its format (the name cut at 60 characters matches their beginning).
std::vector<std::regex> kinds_left_out(const std::string& log) {
  std::vector<std::regex> kinds;
  static const std::regex named(" lines left out of \"([^\"]*)\"");
  for (auto it = std::sregex_iterator(log.begin(), log.end(), named); it != std::sregex_iterator(); ++it) {
    std::string name = (*it)[1].str();
    const bool cut = name.ends_with("...");
    if (cut) name.resize(name.size() - 3);
    std::string pattern;
    for (size_t i = 0; i < name.size(); ++i) {
      if (name[i] == '%') {
        // A conversion (flags, width, letter) matches any text.
        size_t end = i + 1;
        while (end < name.size() && std::strchr("-+ #0123456789.l", name[end]) != nullptr) ++end;
        pattern += ".*";
        i = end;
      } else if (std::strchr("\\^$.|?*+()[]{}", name[i]) != nullptr) {
        pattern += std::string("\\") + name[i];
      } else {
        pattern += name[i];
      }
    }
    kinds.emplace_back(cut ? pattern + ".*" : pattern);
  }
  return kinds;
}

// A line of the trace of a read (left out with the read when its budget is
// spent): its sizes, the parse, the raw bytes and the empty line after them.
bool read_trace_line(const std::string& line) {
  return line.empty() || line.starts_with("Done==") || line.starts_with("CALL XMLCPP_Parse()") ||
         line.starts_with("XMLCPP_Parse() ") || line.starts_with("RECV RAW[");
}

// The budget leaves out a flood's lines, not a session's: after each kind of
// flood (past its kind's budget in window after window, the log rotating all
// the while), the server drops the connection and a conference follows once
// the flood's window is over: the log says why the connection
// ended, and holds the conference line for line as it is without the flood,
// beside the lines that count what was left out. The limits (a kind's budget, the
// window, the file) are lowered so that the floods stay small and short.
class LogAfterFlood : public SessionTest {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/ktlogflood.XXXXXX";
    dir_ = mkdtemp(tmpl);
    old_ = fs::current_path();
    LineBudget::set_limits({kKindBudget, kWindowMs});
    logfolder::set_bounds({kFileBytes, 4 * kFileBytes, 50});
  }
  void TearDown() override {
    SessionTest::TearDown();
    LineBudget::set_limits({});
    logfolder::set_bounds({});
    fs::current_path(old_);
    fs::remove_all(dir_);
  }

  static constexpr size_t kKindBudget = 16 * 1024;
  // Twenty windows of flood stay well within the heartbeat's 90 s.
  static constexpr std::uint64_t kWindowMs = 2000;
  static constexpr size_t kFileBytes = 64 * 1024;

  // Sends the stanza again and again, `bytes` of it.
  void flood(const FloodKind& kind, size_t bytes) {
    std::string chunk;
    while (chunk.size() < 16 * 1024) chunk += kind.stanza;
    for (size_t sent = 0; sent < bytes; sent += chunk.size()) {
      if (!net.server_send_all(chunk)) {
        // The library logs out at a refusal, and reads no more.
        if (!kind.logsOut) ADD_FAILURE() << "the flood stopped at " << sent << " bytes";
        return;
      }
    }
  }

  // Where the conference comes after the flood: after a reconnection once
  // the flood's window is over, or on the same connection in the same
  // window.
  enum class After { Reconnection, SameMinute };

  // A session in a folder of its own (the log file is named after the
  // second it starts in) logs in, is flooded or not, loses its connection
  // and reconnects (or logs in again), lets the window pass and holds a
  // conference; or holds it at once after the flood. The whole log's text
  // in `all`; its lines from the conference's start, without their dates
  // and thread ids and the lines that count what was left out.
  std::vector<std::string> conference_lines(const std::string& run, const FloodKind* kind, std::string& all,
                                            After after = After::Reconnection) {
    fs::create_directories(dir_ / run / "log");
    fs::current_path(dir_ / run);
    session = std::make_unique<TestSession>(&factory);
    session->SetServerInfo(PROXY_DIRECT, "localhost", 5223, "", 0, 0, 0);
    log_in();
    const std::uint64_t window = after == After::Reconnection ? kWindowMs : 0;
    if (after == After::SameMinute) {
      // Four times a kind's budget of the stanza, then an answer that no
      // kind of flood sends: everything before it is handled once it is.
      if (kind != nullptr) flood(*kind, 4 * kKindBudget);
      net.server_send(fixture::answer("13,5,1,x,1,16"));
      EXPECT_TRUE(session->wait_state(KTSTATUS_RECORDRESULT, KTSTATUS_OK));
    }
    // Twenty windows of flood, each past its budgets: there is no total
    // that would end the lines of the session for good.
    for (int i = 0; after == After::Reconnection && kind != nullptr && i < 20; ++i) {
      flood(*kind, 16u << 10);
      clock.Advance(window);
    }
    if (after == After::SameMinute) {
      // The conference follows on the same connection, in the same window.
    } else if (kind != nullptr && kind->logsOut) {
      session->Logout();
      log_in();
    } else {
      // The server hangs up after the flood: the loss is reported once all
      // of the flood was handled and the reconnection's pause has passed.
      const size_t before = net.sent().size();
      net.server_close();
      EXPECT_TRUE(clock.WaitForDeadline(clock.Ticks() + JSH_SSL::kReconnectPause, kTestPatience));
      clock.Advance(JSH_SSL::kReconnectPause);
      accept_reconnection(before);
      EXPECT_TRUE(session->wait_for(
          [](const KTMESSAGE_STATUS& r) { return r.CallState == KTSTATUS_IPCONNECTIONLOST; }));
      session->clear();
      EXPECT_TRUE(net.wait_sent(before + 5));  // the reconnection's account check
      net.server_send(fixture::answer("60,4711,t2,1,t4,7,6,a@b.c,1,5551234,15"));
      EXPECT_TRUE(net.wait_sent(before + 6));
      net.server_send(fixture::answer("62,a,b,c,d,1"));
      // Everything before is handled once this unknown answer comes back.
      net.server_send(fixture::answer("99"));
      EXPECT_TRUE(session->wait_for(
          [](const KTMESSAGE_STATUS& r) { return r.CallState == KTSTATUS_NOSTATUS && r.LegID == -1; }));
    }
    session->clear();
    clock.Advance(window);
    const size_t sent = net.sent().size();
    EXPECT_EQ(KTMSGERR_OK, session->StartSession("5551000", nullptr, "5552000", nullptr, nullptr, ""));
    EXPECT_TRUE(net.wait_sent(sent + 1));
    const char* const answers[] = {"20,5,4711,77,16", "17,5,0,29", "17,5,0,3", "3,5,1,41,77,16", "17,5,41,3"};
    for (size_t i = 0; i < std::size(answers); ++i) {
      net.server_send(fixture::answer(answers[i]));
      EXPECT_TRUE(session->wait_records(i + 1)) << answers[i];
    }
    session.reset();
    all = folder_log_text("log");
    fs::current_path(dir_);
    std::vector<std::string> lines;
    std::istringstream in(all.substr(std::min(all.size(), all.find("]StartSession()"))));
    for (std::string line; std::getline(in, line);) {
      if (line.find(" lines left out of ") != std::string::npos ||
          line.find(" not traced") != std::string::npos ||
          line.find("]The log continues ") != std::string::npos ||
          line.find(" older log files (") != std::string::npos) {
        continue;
      }
      lines.push_back(plain_line(line));
    }
    return lines;
  }

  fs::path dir_;
  fs::path old_;
};

TEST_F(LogAfterFlood, EveryKindOfFloodLeavesTheConferenceAfterItWhole) {
  std::string all;
  const std::vector<std::string> ordinary = conference_lines("ordinary", nullptr, all);
  ASSERT_GT(ordinary.size(), 20u);
  EXPECT_NE(std::string::npos, all.find("Connection lost: "));
  int run = 0;
  for (const FloodKind& kind : flood_kinds()) {
    SCOPED_TRACE(kind.name);
    const std::vector<std::string> flooded = conference_lines("flooded" + std::to_string(++run), &kind, all);
    const auto differ = std::mismatch(ordinary.begin(), ordinary.end(), flooded.begin(), flooded.end());
    EXPECT_TRUE(differ.first == ordinary.end() && differ.second == flooded.end())
        << "from line " << (differ.first - ordinary.begin()) << ": without the flood \""
        << (differ.first == ordinary.end() ? "(end)" : *differ.first) << "\", after it \""
        << (differ.second == flooded.end() ? "(end)" : *differ.second) << "\"";
    if (!kind.logsOut) {
      EXPECT_NE(std::string::npos, all.find("Connection lost: "));
    }
    // The flood passed a budget: of the lines it causes, or of the trace of
    // its reads (the kinds dropped without a line). A refusal is the last
    // stanza the library reads.
    if (!kind.logsOut) {
      EXPECT_TRUE(all.find(" lines left out of ") != std::string::npos ||
                  all.find(" not traced") != std::string::npos);
    }
  }
}

// A flood and a conference within one connection's minute: of the
// conference's lines only those of the kinds the flood spent (as the log
// says) and the trace of its reads are left out; every other line is there,
// in its order. With one budget for all kinds the flood left out every line
// of the conference; a conference after a reconnection (the test above)
// hid that, since each connection has a budget of its own.
TEST_F(LogAfterFlood, AFloodLeavesOutOnlyItsOwnKindsOfAConferenceInTheSameMinute) {
  std::string all;
  const std::vector<std::string> ordinary = conference_lines("ordinary", nullptr, all, After::SameMinute);
  ASSERT_GT(ordinary.size(), 20u);
  int run = 0;
  for (const FloodKind& kind : flood_kinds()) {
    if (kind.logsOut) continue;  // the session ends at the first
    SCOPED_TRACE(kind.name);
    const std::vector<std::string> flooded =
        conference_lines("flooded" + std::to_string(++run), &kind, all, After::SameMinute);
    const std::vector<std::regex> spent = kinds_left_out(all);
    const bool untraced = all.find(" not traced") != std::string::npos;
    EXPECT_TRUE(!spent.empty() || untraced) << "the flood passed no budget";
    size_t at = 0;
    size_t kept = 0;
    for (const std::string& line : ordinary) {
      if (at < flooded.size() && flooded[at] == line) {
        ++at;
        ++kept;
        continue;
      }
      const bool excused = (untraced && read_trace_line(line)) ||
                           std::any_of(spent.begin(), spent.end(),
                                       [&](const std::regex& k) { return std::regex_match(line, k); });
      EXPECT_TRUE(excused) << "left out, of a kind the flood did not spend: \"" << line << "\"";
    }
    EXPECT_EQ(flooded.size(), at) << "after the flood, a line the conference has not: \""
                                  << (at < flooded.size() ? flooded[at] : "") << "\"";
    EXPECT_GT(kept, 0u);
  }
}

// Once a connection's table of kinds is full (and the entry the kinds past
// it share is spent), the library's own lines still land: why the
// connection ended, and its reconnection. Charged like a server's lines,
// each of them was a kind past the table, left out with the rest.
TEST_F(LoggedSessionTest, TheLibrarysOwnLinesLandWhenTheTableOfKindsIsFull) {
  log_in();
  {
    const std::shared_ptr<LineBudget> budget = factory.last->line_budget();
    ASSERT_NE(nullptr, budget);
    static char kinds[LineBudget::kKinds + 1][4];
    for (auto& k : kinds) budget->admit_line(k);
    budget->spend(kinds[LineBudget::kKinds], budget->limits_in_use().kindBudget);
  }
  session->clear();
  net.server_close();
  pass_pause(clock, JSH_SSL::kReconnectPause);
  ASSERT_TRUE(session->wait_state(KTSTATUS_IPCONNECTIONLOST, KTSTATUS_NOSTATUS));
  ASSERT_TRUE(session->wait_state(KTSTATUS_IGNORE, KTSTATUS_OK));  // connected again
  const std::string log = log_text();
  EXPECT_NE(std::string::npos, log.find("Connection lost: "));
  EXPECT_NE(std::string::npos, log.find("JSH::reconnect()"));
  EXPECT_EQ(std::string::npos, log.find("(kinds past the table's 64)")) << "a line was left out";
}

// What a connection's input left out is said once, when the last event it
// made has been handled, however many still wait when it ends; the
// reconnection's own lines, a failed attempt's among them, are charged to
// nothing. Before, the events still waiting were charged to the spent budget
// after its report and said again by the next connection (two lines for one
// kind, a second apart), and a failed attempt's lines were left out under
// that budget.
TEST_F(LoggedSessionTest, WhatAConnectionLeftOutIsSaidOnceAndItsReconnectionIsLogged) {
  LineBudget::set_limits({4 * 1024, LineBudget::Limits{}.windowMs});
  struct Restore {
    ~Restore() { LineBudget::set_limits({}); }
  } restore;
  // The dispatcher can be held at an unknown answer's record.
  std::mutex m;
  std::condition_variable changed;
  bool holding = false;
  bool held = false;
  session->onRecord = [&](const KTMESSAGE_STATUS& r) {
    if (r.CallState != KTSTATUS_NOSTATUS || r.LegID != -1) return;
    std::unique_lock<std::mutex> g(m);
    held = holding;
    changed.notify_all();
    changed.wait(g, [&] { return !holding; });
    held = false;
  };
  log_in();
  const auto unknown_answers = [](int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += fixture::answer("99");
    return out;
  };
  const auto answered = [](size_t n) {
    return [n](const std::vector<Record>& seen) {
      return static_cast<size_t>(
                 std::count(seen.begin(), seen.end(), Record{KTSTATUS_NOSTATUS, KTSTATUS_NOSTATUS, -1})) >= n;
    };
  };
  // Answers past the budgets of their kinds; then, with the dispatcher held
  // at the next one, more of them and the end of the connection, whose
  // failed reconnection is retried.
  net.server_send(unknown_answers(200));
  ASSERT_TRUE(session->wait_until(answered(200)));
  {
    std::lock_guard<std::mutex> g(m);
    holding = true;
  }
  net.script_connects({false});
  net.server_send(unknown_answers(100));
  net.server_close();
  {
    std::unique_lock<std::mutex> g(m);
    ASSERT_TRUE(changed.wait_for(g, kTestPatience, [&] { return held; }));
  }
  ASSERT_TRUE(factory.last->wait_link(JabCon::Link::Lost));
  {
    std::lock_guard<std::mutex> g(m);
    holding = false;
  }
  changed.notify_all();
  ASSERT_TRUE(session->wait_until(answered(300)));
  pass_pause(clock, JSH_SSL::kReconnectPause);
  ASSERT_TRUE(session->wait_state(KTSTATUS_IGNORE, KTSTATUS_FAILED));
  pass_pause(clock, JSH_SSL::kRetryPauses[0]);
  ASSERT_TRUE(session->wait_state(KTSTATUS_IGNORE, KTSTATUS_OK));  // connected again
  const std::string log = log_text();
  const std::vector<std::regex> spent = kinds_left_out(log);
  EXPECT_GE(spent.size(), 3u) << log.substr(log.size() > 3000 ? log.size() - 3000 : 0);
  static const std::regex named(" lines left out of (\"[^\"]*\")");
  std::vector<std::string> names;
  for (auto it = std::sregex_iterator(log.begin(), log.end(), named); it != std::sregex_iterator(); ++it) {
    names.push_back((*it)[1].str());
  }
  for (const std::string& name : names) {
    EXPECT_EQ(1, std::count(names.begin(), names.end(), name)) << name << " is said more than once";
  }
  // The failed attempt, as the dispatcher reported it.
  const size_t lost = log.find("Connection lost: ");
  ASSERT_NE(std::string::npos, lost);
  EXPECT_NE(std::string::npos, log.find("Request rcvd: 50", lost));
  EXPECT_NE(std::string::npos, log.find("USER_CALLBACK(): CallState: 15 CallStatus: 26 LegID=-1", lost));
}

}  // namespace
