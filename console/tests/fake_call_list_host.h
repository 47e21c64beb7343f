// The conference panel and main window as the lists see them: every call is
// recorded; the party view, the recording flag, the DataId counter, LoadCnt
// and the moderator's numbers are set by the test.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "console/CallListHost.h"
#include "console/GroupDialList.h"

class FakeCallListHost : public kt::console::CallListHost {
 public:
  int view = 0;
  bool recording = false;
  int counter = 0;
  int load_count = 100;
  int load_count_writes = 0;  // one per save of a non-empty store
  int progress_steps = 0;
  kt::client::ModeratorNumbers moderator_numbers;
  int moderator_index = 0;
  kt::console::GroupDialList* store = nullptr;  // for EnsureDialPadGroup
  std::vector<std::string> calls;
  std::vector<std::pair<UINT, WPARAM>> posted;

  void ApplyButtonRule(bool click) override { Record(click ? "ButtonRule click" : "ButtonRule refresh"); }
  void DisableCallButtons() override { Record("DisableCallButtons"); }
  void EnableRemove(bool enable) override { Record(std::string("EnableRemove ") + (enable ? "1" : "0")); }
  void UpdateHint() override { Record("UpdateHint"); }
  void ShowRecordOrStop(bool show_record) override { Record(show_record ? "ShowRecord" : "ShowStop"); }
  bool IsRecording() override { return recording; }
  void RenewActivity() override { Record("RenewActivity"); }
  void OnStartbut() override { Record("Start"); }
  void OnDialbut() override { Record("Dial"); }
  void EditParty(int data_id) override { Record("EditParty " + std::to_string(data_id)); }
  void StopRecording() override { Record("StopRecording"); }
  void OnModeratorSetup() override { Record("ModeratorSetup"); }
  // Records the call first, then, only when a store is set, rebuilds this party's group list with
  // the DialPad group added (mode 1) and writes it back to the store; with no store the call is
  // only recorded.
  void EnsureDialPadGroup(int data_id) override {
    Record("EnsureDialPadGroup " + std::to_string(data_id));
    if (store == nullptr) return;
    // Starts empty: EditGroupList fills it from the record's own groups, so "Sales" becomes
    // "Sales,DialPad".
    std::string groups;
    store->EditGroupList(data_id, groups, kt::console::kGroupDialPad, 1);
    store->SetGroups(data_id, groups);
  }
  int DataIdCounter() override { return counter; }
  void SetDataIdCounter(int value) override { counter = value; }
  void SetProgressRange(int low, int high, int step) override {
    Record("ProgressRange " + std::to_string(low) + "-" + std::to_string(high) + "/" + std::to_string(step));
  }
  // Only counts and adds nothing to calls, so a load of many records leaves one step per record
  // here instead of a flood of entries.
  void StepProgress() override { ++progress_steps; }
  void SetProgressPos(int position) override { Record("ProgressPos " + std::to_string(position)); }
  int PartyView() override { return view; }
  void SetPartyView(int v) override {
    view = v;
    Record("SetPartyView " + std::to_string(v));
  }
  void StartModeratorOnlyTimer() override { Record("StartModeratorOnlyTimer"); }
  void StopModeratorOnlyTimer() override { Record("StopModeratorOnlyTimer"); }
  // Keeps the message and wParam in order; the LPARAM is dropped, so tests can check only those
  // two.
  void PostToMainWindow(UINT message, WPARAM wParam, LPARAM) override {
    posted.emplace_back(message, wParam);
  }
  int LoadCount() override { return load_count; }
  // Overwrites load_count, so a later LoadCount sees the saved value, and counts each write for
  // tests that check how often the file was saved.
  void SaveLoadCount(int count) override {
    load_count = count;
    ++load_count_writes;
  }
  void GetModeratorNameCompany(std::string& name, std::string& company) override {
    name = "Mod";
    company = "Co";
  }
  // Hands out a copy of the test's numbers and returns moderator_index as the chosen one.
  int GetModeratorNumbers(kt::client::ModeratorNumbers& numbers) override {
    numbers = moderator_numbers;
    return moderator_index;
  }
  void SetModeratorCallback(const std::string& number, const std::string& extension, int index) override {
    // For example, number "2125550100", extension "9" and index 2 are recorded as
    // "SetModeratorCallback 2125550100 x9 DEF=2".
    Record("SetModeratorCallback " + number + " x" + extension + " DEF=" + std::to_string(index));
  }

  // Returns everything recorded so far and leaves calls empty, so later checks see only what
  // happens after this point.
  std::vector<std::string> Take() { return std::exchange(calls, {}); }
  // Needs an exact match of the whole recorded text; a prefix such as "EditParty" alone never
  // matches "EditParty 5".
  bool Called(const std::string& call) const {
    for (const auto& c : calls) {
      if (c == call) return true;
    }
    return false;
  }

 private:
  void Record(std::string call) { calls.push_back(std::move(call)); }
};
