// The Meet-Me dialog as the moderator opens it: the real main window and
// panel (headless, on a scripted session), the dialog made by the program's
// own factory and opened by the main window's menu command. The panel
// records its dials instead of starting calls.
//
//   RunPanel([&](CTessarovalDlg& main, CDialout&) {
//     LogIn(main, "12345678");
//     Open(main);
//     EXPECT_EQ("5678", Cell(0, 2));
//   });
#pragma once

#include "win32/list_view.h"

#include <memory>
#include <string>

#include "client/Message.h"
#include "client/TessarovalDlg.h"
#include "console/MeetMe.h"
#include "kt_registry_values.h"
#include "panel_fixture.h"
#include "win32/list_controls.h"

// The panel, counting the dials asked of it.
class DialCountingPanel : public CDialout {
 public:
  using CDialout::CDialout;
  int dials = 0;
  void DialSelectedParty(int*) override { ++dials; }
};

class MeetMeTest : public PanelTest {
 protected:
  static constexpr UINT kMeetMeCommand = 32858;

  void SetUp() override {
    PanelTest::SetUp();
    kt::console::RegisterMeetMeResources();
    parts_.meet_me = [this](CTessarovalDlg& main) -> std::unique_ptr<kt::client::MeetMeDialogPart> {
      auto dialog = std::make_unique<CMeetMe>(main);
      meet_me_ = dialog.get();
      return dialog;
    };
    make_panel_ = [this](CTessarovalDlg& main, std::unique_ptr<kt::client::SessionApi> session) {
      auto panel = std::make_unique<DialCountingPanel>(&main, std::move(session));
      counting_ = panel.get();
      return panel;
    };
    // The Meet-Me line is toll-free: the installation allows such numbers.
    kt_test::PutRegistryDword(HKEY_LOCAL_MACHINE, QV_SETTINGS_KEY, "ATF", 1);
  }

  // Logged in with `passcode` saved; the Conference ID derived from it.
  void LogIn(CTessarovalDlg& main, const std::string& passcode) {
    main.SetLoginInfo("moderator", passcode.c_str(), 1);
    main.SetAccountFlags("", 1, 0);
    SetConnectionState(kt::client::kStateLoggedIn);
  }
  // The Meet-Me menu command; the dialog once it is shown.
  HWND Open(CTessarovalDlg& main) {
    ui().Command(main.m_hWnd, kMeetMeCommand);
    ui().RunUntilIdle();
    return Dialog();
  }
  HWND Dialog() const { return meet_me_ ? meet_me_->m_hWnd : nullptr; }
  bool Shown() const { return Dialog() && ::IsWindowVisible(Dialog()); }
  HWND List() const { return ::GetDlgItem(Dialog(), kt::console::IDC_MEETME_LIST); }
  int Rows() const { return static_cast<int>(::SendMessageA(List(), LVM_GETITEMCOUNT, 0, 0)); }
  std::string Cell(int row, int column) const {
    char text[256] = {};
    LVITEMA item{};
    item.iSubItem = column;
    item.pszText = text;
    item.cchTextMax = sizeof text;
    ::SendMessageA(List(), LVM_GETITEMTEXTA, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&item));
    return text;
  }
  std::string Text(UINT id) { return ui().Text(Dialog(), static_cast<int>(id)); }
  // Clicks `id` of the dialog, expecting one box captioned `caption` with `text`.
  void ClickExpectingBox(UINT id, const std::string& caption, const std::string& text, UINT icon) {
    ui().script().ExpectBox(caption, text, IDOK);
    const std::size_t before = ui().script().Boxes().size();
    ASSERT_TRUE(ui().Click(Dialog(), static_cast<int>(id)));
    const auto boxes = ui().script().Boxes();
    ASSERT_EQ(before + 1, boxes.size()) << text;
    EXPECT_EQ(icon, boxes.back().icon()) << text;
  }

  CMeetMe* meet_me_ = nullptr;
  DialCountingPanel* counting_ = nullptr;
};
