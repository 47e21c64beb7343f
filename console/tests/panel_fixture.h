// Runs the client as a person starts it, with the real main window and the
// real conference panel (CDialout on template 187), under the headless
// harness and with a scripted session in place of the network library's.
//
//   RunPanel([&](CTessarovalDlg& main, CDialout& panel) {
//     const int row = AddParty(10, "Ann", kt::client::kPartyOn);
//     Select({row});
//     panel.ApplyButtonRule(false);
//     EXPECT_TRUE(Enabled(kt::console::IDC_DROP));
//   });
#pragma once

#include <functional>
#include <initializer_list>
#include <memory>
#include <string>

#include "client/PartyStatus.h"
#include "console/Dialout.h"
#include "main_window_fixture.h"
#include "scripted_session.h"

class PanelTest : public MainWindowTest {
 protected:
  void SetUp() override {
    MainWindowTest::SetUp();
    kt::console::RegisterDialoutResources();
    parts_.conference_panel = [this](CTessarovalDlg& main) -> std::unique_ptr<kt::client::ConferencePanel> {
      auto session = std::make_unique<kt::client::testing::ScriptedSession>();
      session_ = session.get();
      auto panel = make_panel_(main, std::move(session));
      dialout_ = panel.get();
      return panel;
    };
  }

  using PanelMaker =
      std::function<std::unique_ptr<CDialout>(CTessarovalDlg&, std::unique_ptr<kt::client::SessionApi>)>;
  // Makes the panel; a test may give a subclass of its own.
  PanelMaker make_panel_ = [](CTessarovalDlg& main, std::unique_ptr<kt::client::SessionApi> session) {
    return std::make_unique<CDialout>(&main, std::move(session));
  };

  // Starts the client; `body` runs inside the main window's modal loop with
  // the panel made and initialised. Answers whether the window ended on its own.
  bool RunPanel(const std::function<void(CTessarovalDlg&, CDialout&)>& body, const char* line = "") {
    const bool ended = Run(
        [&](CTessarovalDlg& main) {
          ui().RunUntilIdle();
          body(main, *dialout_);
        },
        line);
    dialout_ = nullptr;
    session_ = nullptr;
    return ended;
  }

  CDialout& panel() { return *dialout_; }
  CPartyList& parties() { return dialout_->Parties(); }
  kt::client::testing::ScriptedSession& session() { return *session_; }
  HWND panel_window() const { return dialout_->m_hWnd; }

  // A party with a record in the group dial list, put on the call list with
  // `status`; its row.
  int AddParty(int data_id, const std::string& name, int status = kt::client::kPartyOff,
               const std::string& company = "Co") {
    kt::console::GroupItem item;
    item.data_id = data_id;
    item.name = name;
    item.company = company;
    item.groups = kt::console::kGroupDialPad;
    item.work1 = "2125550100";
    item.def = item.work1;
    dialout_->Store().AddParty(item);
    parties().AddParty(name, item.def, "", company, data_id, nullptr);
    const int row = parties().FindByDataId(data_id);
    SetStatus(row, status);
    return parties().FindByDataId(data_id);
  }
  void SetStatus(int row, int status) { parties().SetStatus(row, kt::client::PartyStatusText(status)); }
  // Selects exactly `rows` of the call list.
  void Select(std::initializer_list<int> rows) {
    for (int r = 0; r < parties().GetCount(); ++r) parties().SetItemState(r, 0, LVIS_SELECTED);
    for (int r : rows) parties().SetItemState(r, LVIS_SELECTED, LVIS_SELECTED);
  }
  void SetConnectionState(int state) { dialout_->Session().SetConnectionState(state); }

  // A control of the panel: shown (its own visibility, whatever its parents')
  // and enabled.
  bool Visible(UINT id) const {
    HWND control = ::GetDlgItem(panel_window(), static_cast<int>(id));
    return control && (::GetWindowLongA(control, GWL_STYLE) & WS_VISIBLE) != 0;
  }
  bool Enabled(UINT id) const {
    return ::IsWindowEnabled(::GetDlgItem(panel_window(), static_cast<int>(id))) != FALSE;
  }

  kt::client::testing::ScriptedSession* session_ = nullptr;
  CDialout* dialout_ = nullptr;
};
