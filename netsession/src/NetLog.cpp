#include "NetLog.h"

#include <ace/Log_Msg.h>
#include <unistd.h>

#include <atomic>
#include <ostream>
#include <string>

#include "AppendFileStream.h"
#include "LineBudget.h"

namespace netlog {
namespace {

constexpr std::size_t kKeptLimit = 64 * 1024;

// The calling thread's open batches and the lines they keep.
struct Kept {
  int depth = 0;
  std::string text;
};
thread_local Kept t_kept;

// The budget the calling thread's lines are charged to (ChargeTo).
thread_local LineBudget* t_budget = nullptr;

// What standard error may still take before its final line, and whether that
// line is out (it is written once in the process's life).
std::atomic<std::size_t> g_stderrLimit{kStderrLimit};
std::atomic<std::size_t> g_stderrLeft{kStderrLimit};
std::atomic<bool> g_stderrFull{false};

void write_stderr(std::string_view text) {
  std::size_t left = g_stderrLeft.load();
  while (left >= text.size()) {
    if (g_stderrLeft.compare_exchange_weak(left, left - text.size())) {
      logfmt::write_line(STDERR_FILENO, text);
      return;
    }
  }
  if (g_stderrFull.exchange(true)) return;
  g_stderrLeft = 0;
  std::string last;
  const logfmt::Arg args[] = {logfmt::Arg(static_cast<unsigned long long>(g_stderrLimit.load()))};
  logfmt::format(last,
                 "[%D]Standard error has taken this process's %u bytes of log lines: nothing more is "
                 "written to it\n",
                 args, 1, 0);
  logfmt::write_line(STDERR_FILENO, last);
}

// One write of text (whole lines) to each output of the thread's logger.
void write_out(std::string_view text) {
  ACE_Log_Msg* log = ACE_LOG_MSG;
  const unsigned long flags = log->flags();
  if ((flags & ACE_Log_Msg::STDERR) != 0) write_stderr(text);
  if ((flags & ACE_Log_Msg::OSTREAM) == 0) return;
  // Under the logger's lock the stream cannot go while it is written.
  log->acquire();
  if (std::ostream* out = log->msg_ostream()) {
    if (auto* file = dynamic_cast<AppendFileStream*>(out)) {
      file->write_lines(text);
    } else {
      out->write(text.data(), static_cast<std::streamsize>(text.size()));
      out->flush();
    }
  }
  log->release();
}

}  // namespace

bool enabled(unsigned long priority) {
  return ACE_LOG_MSG->log_priority_enabled(static_cast<ACE_Log_Priority>(priority)) != 0;
}

void write(unsigned long priority, const char* format, const logfmt::Arg* args, std::size_t count,
           int errorNumber) {
  // Decided before the line is made: a spent budget costs no formatting.
  LineBudget* budget = t_budget;
  if (budget != nullptr && !budget->admit_line(format)) return;
  Kept& kept = t_kept;
  if (kept.depth == 0) {
    thread_local std::string text;
    text.clear();
    logfmt::format(text, format, args, count, errorNumber);
    if (budget != nullptr) budget->spend(format, text.size());
    write_out(text);
    return;
  }
  const std::size_t before = kept.text.size();
  logfmt::format(kept.text, format, args, count, errorNumber);
  if (budget != nullptr) budget->spend(format, kept.text.size() - before);
  // An error may be the last thing a failing process says: out at once.
  if (priority >= LM_ERROR || kept.text.size() >= kKeptLimit) flush();
}

void flush() {
  Kept& kept = t_kept;
  if (kept.text.empty()) return;
  write_out(kept.text);
  kept.text.clear();
}

void set_stderr_limit(std::size_t bytes) {
  g_stderrLimit = bytes;
  g_stderrFull = false;
  g_stderrLeft = bytes;
}

ChargeTo::ChargeTo(LineBudget* budget) : outer_(t_budget) { t_budget = budget; }

ChargeTo::~ChargeTo() { t_budget = outer_; }

void begin_batch() { ++t_kept.depth; }

void end_batch() {
  if (t_kept.depth > 0 && --t_kept.depth == 0) flush();
}

Batch::Batch() { begin_batch(); }

void Batch::end() {
  if (ended_) return;
  ended_ = true;
  end_batch();
}

}  // namespace netlog
