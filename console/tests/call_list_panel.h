// A conference panel of its own on template 187 with the call list (1003),
// the moderator row (1012) and the group dial list; the panel's and main
// window's side is a FakeCallListHost. For the call-list tests and the
// group dial list's benchmark.
#pragma once

#include <filesystem>

#include "afx/dialog.h"
#include "console/GroupDialList.h"
#include "console/ModeratorList.h"
#include "console/PartyList.h"
#include "fake_call_list_host.h"
#include "win32/dialog.h"

// Registers template 187 (once a process is enough; again does no harm).
inline void RegisterCallListPanel() {
  static const kt::ui::DialogTemplate panel{
      .id = 187,
      .caption = "",
      .cx = 351,
      .cy = 246,
      .items = {
          {.id = kt::console::kModeratorListId,
           .kind = WC_LISTVIEWA,
           .x = 0,
           .y = 0,
           .cx = 351,
           .cy = 20,
           .style = LVS_REPORT | LVS_NOCOLUMNHEADER | LVS_OWNERDRAWFIXED | LVS_SORTASCENDING | WS_TABSTOP},
          {.id = kt::console::kCallListId,
           .kind = WC_LISTVIEWA,
           .x = 0,
           .y = 24,
           .cx = 351,
           .cy = 200,
           .style = LVS_REPORT | LVS_OWNERDRAWFIXED | LVS_SORTASCENDING | LVS_SHOWSELALWAYS | WS_TABSTOP},
      }};
  kt::ui::RegisterDialogTemplates(nullptr, {&panel, 1});
}

class CallListPanel : public CDialog {
 public:
  CallListPanel(const std::filesystem::path& data, const std::filesystem::path& install)
      : CDialog(187, nullptr), store(host, data.string(), install.string()) {
    host.store = &store;
  }
  ~CallListPanel() override {
    if (m_hWnd) DestroyWindow();
  }

  FakeCallListHost host;
  kt::console::GroupDialList store;
  CModeratorList moderator{host};
  CPartyList parties{host, store, moderator};

 protected:
  BOOL OnInitDialog() override {
    CDialog::OnInitDialog();
    parties.SubclassDlgItem(kt::console::kCallListId, this);
    parties.InitColumns();
    moderator.SubclassDlgItem(kt::console::kModeratorListId, this);
    moderator.InitColumns();
    store.SetPartyList(&parties);
    moderator.SetPartyList(&parties);
    return TRUE;
  }
};
