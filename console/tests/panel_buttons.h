// The call buttons as the button tests read them: each button's shown and
// enabled state, named as the expectations name them ("Start+*" shown and
// enabled, "Dial-/" hidden and disabled).
#pragma once

#include <functional>
#include <map>
#include <sstream>
#include <string>

#include "panel_fixture.h"

// The call buttons by the names the expectations use.
inline const std::map<std::string, UINT> kButtons = {
    {"Start", kt::console::IDC_START},          {"Dial", kt::console::IDC_DIAL},
    {"Cancel", kt::console::IDC_CANCEL_DIAL},   {"Drop", kt::console::IDC_DROP},
    {"Remove", kt::console::IDC_REMOVE},        {"DropAll", kt::console::IDC_DROP_ALL},
    {"RemoveAll", kt::console::IDC_REMOVE_ALL}, {"Mute", kt::console::IDC_MUTE},
    {"UnMute", kt::console::IDC_UNMUTE},        {"Hold", kt::console::IDC_HOLD},
    {"Unhold", kt::console::IDC_UNHOLD},        {"Record", kt::console::IDC_RECORD},
    {"Stop", kt::console::IDC_STOP_RECORD},     {"Add", kt::console::IDC_ADD},
};

struct ButtonState {
  bool shown;
  bool enabled;
  bool operator==(const ButtonState&) const = default;
};
using Buttons = std::map<std::string, ButtonState>;

class PanelButtonsTest : public PanelTest {
 protected:
  Buttons Read() const {
    Buttons buttons;
    for (const auto& [name, id] : kButtons) buttons[name] = {Visible(id), Enabled(id)};
    return buttons;
  }
  // Every button shown (Remove All hidden, as the panel keeps it) and enabled, or
  // every one hidden and disabled.
  void Baseline(bool on) {
    for (const auto& [name, id] : kButtons) {
      CWnd* button = panel().GetDlgItem(static_cast<int>(id));
      button->ShowWindow(on && id != kt::console::IDC_REMOVE_ALL ? SW_SHOW : SW_HIDE);
      button->EnableWindow(on ? TRUE : FALSE);
    }
  }
  // `before` changed by `changes`: "Start+*" shown and enabled, "Dial-/"
  // hidden and disabled; a sign left out leaves that state as it was.
  static Buttons Expect(Buttons before, const std::string& changes) {
    std::istringstream in(changes);
    std::string word;
    while (in >> word) {
      const std::size_t end = word.find_first_of("+-*/");
      ButtonState& state = before.at(word.substr(0, end));
      for (char sign : word.substr(end)) {
        if (sign == '+' || sign == '-') state.shown = sign == '+';
        if (sign == '*' || sign == '/') state.enabled = sign == '*';
      }
    }
    return before;
  }
  static std::string Describe(const Buttons& buttons) {
    std::string text;
    for (const auto& [name, state] : buttons) {
      text += name + (state.shown ? "+" : "-") + (state.enabled ? "*" : "/") + " ";
    }
    return text;
  }
  // Applies `operation` from both baselines and compares with `changes`.
  void Check(const std::string& label, const std::function<void(CDialout&)>& operation,
             const std::string& changes) {
    for (bool on : {true, false}) {
      Baseline(on);
      const Buttons before = Read();
      operation(panel());
      const Buttons after = Read();
      EXPECT_EQ(Describe(Expect(before, changes)), Describe(after))
          << label << " from " << (on ? "on" : "off");
      EXPECT_FALSE(after.at("RemoveAll").shown) << label;
    }
  }
  bool EditPartyEnabled(CTessarovalDlg& main) {
    return MenuItem(main.m_hWnd, kt::client::ID_EDIT_PARTY).enabled;
  }
};
