/*
 * Tracks, per thread, whether log lines come from server activity, and caps the bytes of such
 * lines admitted per time window. ServerCausedLines scopes nest by raising a thread-local depth.
 * ClientOwnLines zeroes that depth for its scope and restores the saved depth afterwards. Roll
 * opens a new window and hands back how many lines were refused in the last one.
 */
#include "client/ServerLines.h"

namespace kt::client {
namespace {
thread_local int server_depth = 0;
}  // namespace

ServerCausedLines::ServerCausedLines() { ++server_depth; }
ServerCausedLines::~ServerCausedLines() { --server_depth; }

ClientOwnLines::ClientOwnLines() : saved_depth_(server_depth) { server_depth = 0; }
ClientOwnLines::~ClientOwnLines() { server_depth = saved_depth_; }

bool InServerCausedLines() { return server_depth > 0; }

unsigned long long ServerLineBudget::Roll(std::time_t now) {
  // A clock set back starts a window too: the budget never stays spent.
  if (started_ && now >= window_start_ && now - window_start_ < kWindowSeconds) return 0;
  started_ = true;
  window_start_ = now;
  spent_ = 0;
  const unsigned long long left = left_out_;
  left_out_ = 0;
  return left;
}

bool ServerLineBudget::Admit(std::size_t bytes) {
  // Written as kBudget - spent_ rather than spent_ + bytes, so a huge byte count cannot overflow;
  // spent_ only grows while it stays within kBudget.
  if (bytes > kBudget - spent_) {
    ++left_out_;
    return false;
  }
  spent_ += bytes;
  return true;
}

}  // namespace kt::client
