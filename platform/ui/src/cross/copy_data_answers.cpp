/*
 * Keeps a process-wide map from window to its registered WM_COPYDATA answer under one mutex; the
 * link thread looks an answer up and runs it, and SetCopyDataAnswer replaces it or, given an empty
 * answer, removes it.
 */
#include "cross/copy_data_answers.h"

#include <map>
#include <mutex>
#include <utility>

#include "ui/cross_process.h"

namespace kt::ui::detail {
namespace {

// Held while an answer runs, so that its removal waits for it.
struct Answers {
  std::mutex mu;
  std::map<HWND, CopyDataAnswer> by_window;
};

Answers& All() {
  // Allocated once and never freed, so calls during static destruction still find it.
  static auto* answers = new Answers;
  return *answers;
}

}  // namespace

std::optional<LRESULT> AnswerCopyData(HWND hwnd, ULONG_PTR tag, const std::vector<char>& data) {
  Answers& answers = All();
  std::lock_guard<std::mutex> hold(answers.mu);
  const auto it = answers.by_window.find(hwnd);
  if (it == answers.by_window.end()) return std::nullopt;
  return it->second(tag, data.empty() ? nullptr : data.data(), static_cast<DWORD>(data.size()));
}

}  // namespace kt::ui::detail

namespace kt::ui {

void SetCopyDataAnswer(HWND hwnd, CopyDataAnswer answer) {
  detail::Answers& answers = detail::All();
  std::lock_guard<std::mutex> hold(answers.mu);
  if (answer) {
    answers.by_window[hwnd] = std::move(answer);
  } else {
    answers.by_window.erase(hwnd);
  }
}

}  // namespace kt::ui
