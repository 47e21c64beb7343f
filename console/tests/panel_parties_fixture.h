// The conference panel inside the real main window with the party editor and
// the Outlook look-up by number recorded, and the helpers the party-command
// and quick-dial tests share: the party store, the selection, the quick-dial
// list as a person drops it down and picks from it, the saved file and the
// context menu.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "client/SettingsStore.h"
#include "console/GroupItemsFile.h"
#include "panel_fixture.h"
#include "ui/menus.h"
#include "win32/list_controls.h"

using namespace kt::console;
using namespace kt::client;

// The party editor as the panel opens it: each call recorded.
struct RecordingEditor : PartyEditorPart {
  std::vector<std::string> calls;
  void InitAddParty(const char* name, const char* number) override {
    calls.push_back(std::string("InitAddParty ") + name + "|" + number);
  }
  void ClearFields() override { calls.push_back("ClearFields"); }
  void LoadParty(int data_id) override { calls.push_back("LoadParty " + std::to_string(data_id)); }
};

// A panel whose Outlook look-up by number answers `lookup` and records what it was asked.
class LookupPanel : public CDialout {
 public:
  using CDialout::CDialout;
  int lookup = -1;
  std::vector<std::string> asked;
  int FindOutlookContactByNumber(const char* written, std::string& eid, std::string& sid) override {
    asked.emplace_back(written);
    if (lookup > 0) {
      eid = "EID";
      sid = "SID";
    }
    return lookup;
  }
};

struct Entry {
  int data_id;
  const char* name;
  const char* company;
  const char* number;
  const char* extension = "";
  const char* groups = kGroupLastDialed;
};

class PanelPartiesTest : public PanelTest {
 protected:
  void SetUp() override {
    PanelTest::SetUp();
    static const kt::ui::DialogTemplate editor{
        .id = 174, .caption = "Add Party", .cx = 200, .cy = 100, .items = {}};
    kt::ui::RegisterDialogTemplates(nullptr, {&editor, 1});
    parts_.party_editor = [this](CTessarovalDlg&) {
      auto dialog = std::make_unique<RecordingEditor>();
      editor_ = dialog.get();
      return dialog;
    };
    make_panel_ = [this](CTessarovalDlg& main,
                         std::unique_ptr<SessionApi> session) -> std::unique_ptr<CDialout> {
      auto panel = std::make_unique<LookupPanel>(&main, std::move(session));
      lookup_ = panel.get();
      return panel;
    };
  }

  std::vector<std::string> EditorCalls() {
    return editor_ ? std::exchange(editor_->calls, {}) : std::vector<std::string>{};
  }
  HWND Control(UINT id) const { return ::GetDlgItem(panel_window(), static_cast<int>(id)); }
  void Type(const char* text) { ASSERT_TRUE(ui().SetText(panel_window(), IDC_QUICK_DIAL, text)); }
  void Add(const char* text) {
    Type(text);
    ASSERT_TRUE(ui().Click(panel_window(), IDC_ADD));
  }
  void Remove() { panel().SendMessage(WM_COMMAND, ID_CONTEXT_REMOVE); }
  std::vector<int> SelectedIds() {
    std::vector<int> ids;
    for (int r = parties().GetNextItem(-1, LVNI_SELECTED); r >= 0;
         r = parties().GetNextItem(r, LVNI_SELECTED)) {
      ids.push_back(parties().GetDataId(r));
    }
    return ids;
  }
  void Store(const Entry& e) {
    GroupItem item;
    item.data_id = e.data_id;
    item.name = e.name;
    item.company = e.company;
    item.def = e.number;
    item.defext = e.extension;
    item.work1 = e.number;
    item.groups = e.groups;
    panel().Store().AddParty(item);
  }
  const GroupItem* Record(int data_id) {
    const int row = panel().Store().FindByDataId(data_id);
    return row >= 0 ? &panel().Store().Item(row) : nullptr;
  }
  // The quick-dial list as a drop-down fills it.
  std::vector<std::string> DropQuickDial() {
    panel().SendMessage(WM_COMMAND, MAKEWPARAM(IDC_QUICK_DIAL, CBN_DROPDOWN),
                        reinterpret_cast<LPARAM>(Control(IDC_QUICK_DIAL)));
    std::vector<std::string> items;
    const HWND combo = Control(IDC_QUICK_DIAL);
    const auto count = static_cast<int>(::SendMessageA(combo, CB_GETCOUNT, 0, 0));
    for (int i = 0; i < count; ++i) {
      char text[256] = {};
      ::SendMessageA(combo, CB_GETLBTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(text));
      items.emplace_back(text);
    }
    return items;
  }
  // Picks the quick-dial entry `label` as a person does with the mouse.
  void PickQuickDial(const std::string& label) {
    const std::vector<std::string> items = DropQuickDial();
    const auto at = std::find(items.begin(), items.end(), label);
    ASSERT_NE(items.end(), at) << label;
    ASSERT_TRUE(kt::ui::PickComboItem(Control(IDC_QUICK_DIAL), static_cast<int>(at - items.begin())));
  }
  std::vector<GroupItem> SavedRecords() {
    std::ifstream in(DataFolder() / kGroupItemsFile, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    std::vector<GroupItem> records;
    ReadGroupItems(text.str(), [&](GroupItem& item) { records.push_back(item); });
    return records;
  }
  // The context menu's items ("-" for a separator, "~" before a greyed one)
  // with the mouse at `at` (screen).
  std::vector<std::string> ContextMenu(POINT at) {
    ::SetCursorPos(at.x, at.y);
    kt::ui::ClearPopups();
    panel().SendMessage(WM_CONTEXTMENU, reinterpret_cast<WPARAM>(parties().m_hWnd), MAKELPARAM(at.x, at.y));
    const auto shown = kt::ui::ShownPopups();
    if (shown.size() != 1) return {"shown " + std::to_string(shown.size())};
    EXPECT_EQ(panel_window(), shown[0].owner);
    EXPECT_EQ(at.x, shown[0].at.x);
    std::vector<std::string> items;
    for (const auto& item : shown[0].menu.items) {
      items.push_back(item.separator ? "-"
                                     : (item.enabled ? "" : "~") + item.text + " " + std::to_string(item.id));
    }
    return items;
  }
  POINT OverRow(int row) {
    RECT r{};
    parties().GetItemRect(row, &r, LVIR_BOUNDS);
    POINT p{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    ::ClientToScreen(parties().m_hWnd, &p);
    return p;
  }
  POINT OverAddButton() {
    RECT r{};
    ::GetWindowRect(Control(IDC_ADD), &r);
    return {(r.left + r.right) / 2, (r.top + r.bottom) / 2};
  }

  RecordingEditor* editor_ = nullptr;
  LookupPanel* lookup_ = nullptr;
};
