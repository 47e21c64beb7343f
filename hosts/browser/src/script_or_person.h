// Where the browser's message boxes and modal dialogs go: to the script
// while it has answers or dialog steps waiting; otherwise, on a display, to
// the person at the screen, who answers them with the mouse and keyboard
// however long that takes. Without a display everything goes to the script,
// which reports and cancels what it was not told to expect.
#pragma once

#include <map>
#include <mutex>
#include <vector>

#include "ui/headless_interaction.h"

namespace browserhost {

class ScriptOrPerson : public kt::ui::InteractionProvider {
 public:
  explicit ScriptOrPerson(kt::ui::HeadlessInteraction& script) : script_(script) {}

  // The display's provider (null: none).
  void SetPerson(kt::ui::InteractionProvider* person) { person_ = person; }
  // The boxes the person answered, in the order they closed.
  std::vector<kt::ui::MessageBoxRecord> PersonBoxes() const {
    std::lock_guard<std::mutex> lock(lock_);
    return person_boxes_;
  }

  void BoxOpened(const kt::ui::MessageBoxRecord& box) override {
    kt::ui::InteractionProvider& to = Choose();
    {
      std::lock_guard<std::mutex> lock(lock_);
      boxes_[box.box] = &to;
    }
    to.BoxOpened(box);
  }
  void BoxClosed(const kt::ui::MessageBoxRecord& box) override {
    kt::ui::InteractionProvider* to = &script_;
    {
      std::lock_guard<std::mutex> lock(lock_);
      if (auto it = boxes_.find(box.box); it != boxes_.end()) {
        to = it->second;
        boxes_.erase(it);
      }
      if (to != &script_) person_boxes_.push_back(box);
    }
    to->BoxClosed(box);
  }
  bool ModalIdle(HWND window, std::chrono::milliseconds idle_for) override {
    kt::ui::InteractionProvider* to = nullptr;
    {
      std::lock_guard<std::mutex> lock(lock_);
      if (auto it = boxes_.find(window); it != boxes_.end()) to = it->second;
    }
    return (to ? *to : Choose()).ModalIdle(window, idle_for);
  }
  std::chrono::milliseconds IdlePoll() const override { return script_.IdlePoll(); }

 private:
  kt::ui::InteractionProvider& Choose() {
    return person_ && script_.UnusedScript() == 0 ? *person_
                                                  : static_cast<kt::ui::InteractionProvider&>(script_);
  }

  kt::ui::HeadlessInteraction& script_;
  kt::ui::InteractionProvider* person_ = nullptr;
  mutable std::mutex lock_;                             // guards boxes_ and person_boxes_
  std::map<HWND, kt::ui::InteractionProvider*> boxes_;  // open boxes: who answers each
  std::vector<kt::ui::MessageBoxRecord> person_boxes_;
};

}  // namespace browserhost
