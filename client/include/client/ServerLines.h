// The client's log lines whose number a server decides: those written while
// the window handles what the network reported (an event, a version answer,
// a refused call-back, a recording's acknowledgement). A server may send such
// reports without end; their lines share one budget, so that "KQV.LOG" and
// "ERROR.LOG" stay within a fixed size whatever it sends, while the lines of
// an ordinary conference, far below the budget, are all written.
#pragma once

#include <cstddef>
#include <ctime>

namespace kt::client {

// While one lives, the lines this thread logs are the server's.
class ServerCausedLines {
 public:
  ServerCausedLines();
  ~ServerCausedLines();
  ServerCausedLines(const ServerCausedLines&) = delete;
  ServerCausedLines& operator=(const ServerCausedLines&) = delete;
};

// While one lives, the lines this thread logs are the client's own, even
// inside a ServerCausedLines (a timer handed its turn between two of the
// server's reports): they never count against the budget.
class ClientOwnLines {
 public:
  ClientOwnLines();
  ~ClientOwnLines();
  ClientOwnLines(const ClientOwnLines&) = delete;
  ClientOwnLines& operator=(const ClientOwnLines&) = delete;

 private:
  int saved_depth_;
};

// Whether a ServerCausedLines lives on this thread (and no ClientOwnLines
// made since).
bool InServerCausedLines();

// kBudget bytes of the server's lines per kWindowSeconds; past it a line is
// left out and counted. Not locked: the log's own lock is held around it.
class ServerLineBudget {
 public:
  static constexpr std::time_t kWindowSeconds = 60;
  static constexpr std::size_t kBudget = 1024 * 1024;
  // "KQV.LOG" or "ERROR.LOG" at this size takes no more of the server's lines.
  static constexpr long long kFileCap = 32ll * 1024 * 1024;

  // Opens the window `now` falls in when the last one is over; the count of
  // lines the closed window left out, to be said before anything else (0
  // when none were).
  unsigned long long Roll(std::time_t now);
  // Whether a line of `bytes` fits what is left of the window; a line that
  // does not is counted as left out.
  bool Admit(std::size_t bytes);
  // A line left out for another reason (its file is at kFileCap).
  void LeaveOut() { ++left_out_; }

 private:
  bool started_ = false;
  std::time_t window_start_ = 0;
  std::size_t spent_ = 0;
  unsigned long long left_out_ = 0;
};

}  // namespace kt::client
