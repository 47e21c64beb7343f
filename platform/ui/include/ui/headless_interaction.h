// The headless interaction provider: records every message box and answers
// from a script; runs scripted steps inside modal dialogs.
//
//   kt::ui::HeadlessInteraction script([](const std::string& m) { ADD_FAILURE() << m; });
//   kt::ui::SetInteractionProvider(&script);
//   script.ExpectBox("Exit Now?", "", IDYES);          // any text
//   script.OnModal("Preferences", [](HWND dialog) {   // runs inside its loop
//     SetDlgItemTextA(dialog, 1001, "5");
//     PostMessageA(dialog, WM_COMMAND, IDOK, 0);
//   });
//
// A box takes the first unused expectation whose caption is equal and whose
// text is equal (an empty expected text matches any). The answer is posted to
// the box as WM_COMMAND once its loop is idle; `while_open` runs first, inside
// the box's loop (it may advance the clock, post messages, run the queue).
// An answer of kLeaveOpen leaves the box to whoever closes it. A box that no
// expectation takes is a failure and gets its cancelling answer. With a stuck
// limit set (the test harness sets 10 s), a modal loop that stays idle with
// nothing scripted for longer than that (real time) is a failure and is
// ended (IDCANCEL, or the box's cancelling answer); without one it waits.
#pragma once

#include <chrono>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "ui/interaction.h"

namespace kt::ui {

class HeadlessInteraction : public InteractionProvider {
 public:
  using FailureSink = std::function<void(const std::string&)>;
  static constexpr int kLeaveOpen = 0;

  // `on_failure` receives each failure (default: standard error).
  explicit HeadlessInteraction(FailureSink on_failure = nullptr);

  void ExpectBox(std::string caption, std::string text, int answer,
                 std::function<void(HWND box)> while_open = nullptr);
  // A step for the next modal dialog whose caption is `caption` (or whose
  // template id is `template_id`); steps run in the order given, one per idle.
  void OnModal(std::string caption, std::function<void(HWND dialog)> step);
  void OnModal(UINT template_id, std::function<void(HWND dialog)> step);

  // Every box so far, in the order they opened (answers filled in on close).
  std::vector<MessageBoxRecord> Boxes() const;
  // Expectations and steps not used yet.
  std::size_t UnusedScript() const;
  // Reports every unused expectation and step as a failure and drops them.
  void ReportUnused();
  // 0: no limit (the default).
  void SetStuckLimit(std::chrono::milliseconds limit);

  void BoxOpened(const MessageBoxRecord& box) override;
  void BoxClosed(const MessageBoxRecord& box) override;
  bool ModalIdle(HWND window, std::chrono::milliseconds idle_for) override;
  // With a stuck limit, idle modal loops look again every 20 ms.
  std::chrono::milliseconds IdlePoll() const override;

 private:
  struct Expectation {
    std::string caption;
    std::string text;
    int answer = 0;
    std::function<void(HWND)> while_open;
    bool used = false;
  };
  struct Step {
    std::string caption;
    UINT template_id = 0;
    std::function<void(HWND)> run;
    bool used = false;
  };
  struct OpenBox {
    HWND box = nullptr;
    std::size_t record = 0;
    bool handled = false;  // its expectation (or failure) was applied
  };

  void Fail(const std::string& message);

  mutable std::mutex mu_;  // guards everything below; never held while a script callback runs
  FailureSink on_failure_;
  std::vector<Expectation> expectations_;
  std::vector<Step> steps_;
  std::vector<MessageBoxRecord> boxes_;
  std::vector<OpenBox> open_;
  std::chrono::milliseconds stuck_limit_{0};
};

// A script's step in a dialog, as a user takes it: "click" the control `id`
// (the dialog gets the command when it has no such control), "set" its text
// to `value`, or "check" it ("1") or uncheck it (anything else). Null for
// any other action.
std::function<void(HWND dialog)> DialogControlStep(const std::string& action, int id, std::string value);

}  // namespace kt::ui
