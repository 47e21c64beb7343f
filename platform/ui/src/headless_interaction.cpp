/*
 * Scripts the modal UI a test expects. Message boxes are matched to ExpectBox entries by caption
 * and, when one is given, by text; other modal windows are matched to OnModal steps by dialog
 * template or caption. BoxOpened and BoxClosed keep a record of each box in boxes_, and ModalIdle,
 * called for a waiting modal window, runs the matching callback, posts the scripted answer, and
 * reports and cancels anything unscripted or stuck past the limit. Each entry is used at most
 * once, and ReportUnused reports those never used. A mutex guards the state, and callbacks run
 * with it released.
 */
#include "ui/headless_interaction.h"

#include <cstdio>
#include <utility>

#include "win32/controls.h"
#include "win32/dialog.h"
#include "win32/log_line.h"
#include "win32/message_box.h"

namespace kt::ui {
namespace {

// Titles longer than 511 characters are cut short, so they match only a caption cut at the same
// point.
std::string WindowText(HWND hwnd) {
  char text[512];
  GetWindowTextA(hwnd, text, sizeof text);
  return text;
}

}  // namespace

HeadlessInteraction::HeadlessInteraction(FailureSink on_failure) : on_failure_(std::move(on_failure)) {}

// An empty text matches any box text; among unused entries, the earliest with the same caption is
// taken.
void HeadlessInteraction::ExpectBox(std::string caption, std::string text, int answer,
                                    std::function<void(HWND)> while_open) {
  std::lock_guard<std::mutex> g(mu_);
  expectations_.push_back(
      Expectation{std::move(caption), std::move(text), answer, std::move(while_open), false});
}

void HeadlessInteraction::OnModal(std::string caption, std::function<void(HWND)> step) {
  std::lock_guard<std::mutex> g(mu_);
  steps_.push_back(Step{std::move(caption), 0, std::move(step), false});
}

// A template id of 0 means matching by caption, and here that caption is empty.
void HeadlessInteraction::OnModal(UINT template_id, std::function<void(HWND)> step) {
  std::lock_guard<std::mutex> g(mu_);
  steps_.push_back(Step{std::string(), template_id, std::move(step), false});
}

std::vector<MessageBoxRecord> HeadlessInteraction::Boxes() const {
  std::lock_guard<std::mutex> g(mu_);
  return boxes_;
}

std::size_t HeadlessInteraction::UnusedScript() const {
  std::lock_guard<std::mutex> g(mu_);
  std::size_t n = 0;
  for (const auto& e : expectations_) n += e.used ? 0 : 1;
  for (const auto& s : steps_) n += s.used ? 0 : 1;
  return n;
}

// Clears the script after collecting the unused entries, so a second call reports nothing;
// failures are sent after the lock is released.
void HeadlessInteraction::ReportUnused() {
  std::vector<std::string> unused;
  {
    std::lock_guard<std::mutex> g(mu_);
    for (const auto& e : expectations_) {
      if (!e.used)
        unused.push_back("expected message box never came: \"" + e.caption + "\" / \"" + e.text + "\"");
    }
    for (const auto& s : steps_) {
      if (!s.used) {
        unused.push_back(s.template_id ? "modal step never ran: template " + std::to_string(s.template_id)
                                       : "modal step never ran: \"" + s.caption + "\"");
      }
    }
    expectations_.clear();
    steps_.clear();
  }
  for (const auto& m : unused) Fail(m);
}

void HeadlessInteraction::SetStuckLimit(std::chrono::milliseconds limit) {
  std::lock_guard<std::mutex> g(mu_);
  stuck_limit_ = limit;
}

std::chrono::milliseconds HeadlessInteraction::IdlePoll() const {
  std::lock_guard<std::mutex> g(mu_);
  // The polling interval is 20 ms when a stuck limit is set, and 0 otherwise.
  return stuck_limit_.count() > 0 ? std::chrono::milliseconds(20) : std::chrono::milliseconds(0);
}

void HeadlessInteraction::BoxOpened(const MessageBoxRecord& box) {
  std::lock_guard<std::mutex> g(mu_);
  boxes_.push_back(box);
  // Stores an index, not a pointer, because boxes_ can reallocate as more boxes are added.
  open_.push_back(OpenBox{box.box, boxes_.size() - 1, false});
}

void HeadlessInteraction::BoxClosed(const MessageBoxRecord& box) {
  std::lock_guard<std::mutex> g(mu_);
  for (auto it = open_.begin(); it != open_.end(); ++it) {
    if (it->box != box.box) continue;
    // The record keeps the final answer, and its handle is cleared once the box is gone.
    boxes_[it->record].answer = box.answer;
    boxes_[it->record].box = nullptr;
    open_.erase(it);
    return;
  }
}

// An open box not yet handled is matched against expectations; a handled box gets only the stuck
// check; a window that is not a box is matched against steps. Returns whether anything was done.
bool HeadlessInteraction::ModalIdle(HWND window, std::chrono::milliseconds idle_for) {
  const std::string caption = WindowText(window);
  const UINT template_id = DialogTemplateOf(window);
  std::function<void(HWND)> run;
  int answer = kLeaveOpen;
  std::string failure;
  INT_PTR stuck_result = 0;
  {
    std::lock_guard<std::mutex> g(mu_);
    OpenBox* open = nullptr;
    for (auto& o : open_) {
      // If several entries share the handle, the last one wins.
      if (o.box == window) open = &o;
    }
    if (open && !open->handled) {
      open->handled = true;
      const MessageBoxRecord& record = boxes_[open->record];
      Expectation* match = nullptr;
      for (auto& e : expectations_) {
        if (!e.used && e.caption == record.caption && (e.text.empty() || e.text == record.text)) {
          match = &e;
          break;
        }
      }
      if (match) {
        match->used = true;
        run = match->while_open;
        answer = match->answer;
      } else {
        failure = "unexpected message box: \"" + record.caption + "\" / \"" + record.text + "\"";
        // An unexpected box is failed and answered with the cancelling answer for its type.
        answer = CancellingAnswer(record.type);
      }
    } else if (!open) {
      for (auto& s : steps_) {
        if (!s.used &&
            ((s.template_id && s.template_id == template_id) || (!s.template_id && s.caption == caption))) {
          s.used = true;
          run = s.run;
          break;
        }
      }
    }
    // Applies only when this call did nothing else and the limit is non-zero. Example: with a 10 s
    // limit and 11 s of idle time, an unscripted dialog is ended with IDCANCEL.
    if (!run && answer == kLeaveOpen && failure.empty() && stuck_limit_.count() > 0 &&
        idle_for > stuck_limit_) {
      failure = "modal loop of \"" + caption + "\" waited with nothing scripted";
      stuck_result = open ? CancellingAnswer(boxes_[open->record].type) : IDCANCEL;
    }
  }
  // Runs after the lock is released, so the sink and the callbacks can call back into this object.
  if (!failure.empty()) Fail(failure);
  if (run) run(window);
  // The answer arrives as a BN_CLICKED command, and only if the callback left the window open.
  if (answer != kLeaveOpen && IsWindow(window))
    PostMessageA(window, WM_COMMAND, MAKEWPARAM(answer, BN_CLICKED), 0);
  if (stuck_result) EndDialog(window, stuck_result);
  return run || answer != kLeaveOpen || stuck_result;
}

void HeadlessInteraction::Fail(const std::string& message) {
  if (on_failure_) {
    on_failure_(message);
  } else {
    // With no sink, the escaped message goes to stderr.
    std::fprintf(stderr, "platform/ui: %s\n", kt::log::Escaped(message).c_str());
  }
}

// Any action other than click, set or check gives an empty function. click presses the control, or
// sends the command to the dialog when the control is missing; set replaces its text; check checks
// for "1" and unchecks for anything else.
std::function<void(HWND dialog)> DialogControlStep(const std::string& action, int id, std::string value) {
  if (action != "click" && action != "set" && action != "check") return nullptr;
  return [action, id, value = std::move(value)](HWND dialog) {
    HWND control = GetDlgItem(dialog, id);
    if (action == "click") {
      if (control) {
        PostMessageA(control, WM_LBUTTONDOWN, MK_LBUTTON, 0);
        PostMessageA(control, WM_LBUTTONUP, 0, 0);
      } else {
        PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), 0);
      }
    } else if (action == "set") {
      SetWindowTextA(control, value.c_str());
    } else {
      SendMessageA(control, BM_SETCHECK, value == "1" ? BST_CHECKED : BST_UNCHECKED, 0);
    }
  };
}

}  // namespace kt::ui
