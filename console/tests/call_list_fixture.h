// A conference panel of the test's own on template 187 with the call list
// (1003), the moderator row (1012) and the group dial list, under the
// headless harness with a fresh TESSAROVAL_ROOT; the panel's and main
// window's side is a FakeCallListHost.
#pragma once

#include <filesystem>
#include <memory>
#include <string>

#include "call_list_panel.h"
#include "kt_test_root.h"
#include "ui/harness.h"

class CallListTest : public KtTestRoot {
 protected:
  void SetUp() override {
    KtTestRoot::SetUp();
    ui_ = std::make_unique<kt::ui::Harness>([](const std::string& m) { ADD_FAILURE() << m; });
    RegisterCallListPanel();
    std::filesystem::create_directories(root_ / "data");
    panel_ = std::make_unique<CallListPanel>(root_ / "data", root_ / "install");
    ASSERT_TRUE(panel_->Create(187));
    panel_->ShowWindow(SW_SHOW);
    panel_->store.LoadItems();
    panel_->moderator.SetModerator("Mod", "Co", "2125550000", "");
    host().Take();
  }
  void TearDown() override {
    panel_.reset();
    ui_.reset();
    KtTestRoot::TearDown();
  }

  kt::ui::Harness& ui() { return *ui_; }
  FakeCallListHost& host() { return panel_->host; }
  CPartyList& list() { return panel_->parties; }
  CModeratorList& moderator() { return panel_->moderator; }
  kt::console::GroupDialList& store() { return panel_->store; }

  // A party with a record in `groups`, put on the call list; its row.
  int Add(int id, const std::string& name, const std::string& company = "Co",
          const std::string& groups = kt::console::kGroupDialPad) {
    kt::console::GroupItem g;
    g.data_id = id;
    g.name = name;
    g.company = company;
    g.groups = groups;
    g.work1 = "2125550100";
    g.mobile = "2125550199";
    g.def = g.work1;
    store().AddParty(g);
    return list().AddParty(name, g.def, "", company, id, nullptr);
  }
  std::vector<std::string> Names() {
    std::vector<std::string> names;
    for (int r = 0; r < list().GetCount(); ++r) names.push_back(list().GetItemText(r, 0));
    return names;
  }
  // A click (down and up) at the middle of cell (row, column) of `target`.
  void ClickCell(CListCtrl& target, int row, int column, WPARAM keys = 0) {
    CRect cell;
    target.GetSubItemRect(row, column, LVIR_BOUNDS, cell);
    const LPARAM at = MAKELPARAM(cell.left + 3, cell.top + 2);
    target.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON | keys, at);
    target.SendMessage(WM_LBUTTONUP, keys, at);
    ui().RunUntilIdle();
  }
  void Select(std::initializer_list<int> rows) {
    for (int r = 0; r < list().GetCount(); ++r) list().SetItemState(r, 0, LVIS_SELECTED);
    for (int r : rows) list().SetItemState(r, LVIS_SELECTED, LVIS_SELECTED);
  }

  std::unique_ptr<kt::ui::Harness> ui_;
  std::unique_ptr<CallListPanel> panel_;
};
