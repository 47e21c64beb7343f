// What the call list, the moderator row and the group dial list ask of the
// conference panel that holds them and of the main window behind it. The
// panel implements it; the lists call it on the user-interface thread only.
#pragma once

#include <string>

#include "client/ModeratorInfo.h"
#include "win32/messages.h"

namespace kt::console {

class CallListHost {
 public:
  virtual ~CallListHost() = default;

  // The panel's buttons and hint. ApplyButtonRule applies the button rule
  // for the call list's selection (steps 1-4), click or refresh variant.
  virtual void ApplyButtonRule(bool click) = 0;
  virtual void DisableCallButtons() = 0;
  virtual void EnableRemove(bool enable) = 0;
  virtual void UpdateHint() = 0;
  virtual void ShowRecordOrStop(bool show_record) = 0;

  // The panel's state and commands.
  virtual bool IsRecording() = 0;
  virtual void RenewActivity() = 0;
  virtual void OnStartbut() = 0;
  virtual void OnDialbut() = 0;
  virtual void EditParty(int data_id) = 0;
  virtual void StopRecording() = 0;
  virtual void OnModeratorSetup() = 0;
  virtual void EnsureDialPadGroup(int data_id) = 0;

  // The panel's DataId counter (the last DataId handed out).
  virtual int DataIdCounter() = 0;
  virtual void SetDataIdCounter(int value) = 0;

  // The LOADING bar while the group dial list loads.
  virtual void SetProgressRange(int low, int high, int step) = 0;
  virtual void StepProgress() = 0;
  virtual void SetProgressPos(int position) = 0;

  // The main window: party view (1 "Connected Parties", 0 "All Parties"),
  // the moderator-only timer, its private messages, the record count of the
  // last save (LoadCnt) and the moderator's information.
  virtual int PartyView() = 0;
  virtual void SetPartyView(int view) = 0;
  virtual void StartModeratorOnlyTimer() = 0;
  virtual void StopModeratorOnlyTimer() = 0;
  virtual void PostToMainWindow(UINT message, WPARAM wParam, LPARAM lParam) = 0;
  virtual int LoadCount() = 0;
  virtual void SaveLoadCount(int count) = 0;
  virtual void GetModeratorNameCompany(std::string& name, std::string& company) = 0;
  // The moderator's numbers; answers which of 1-5 is the call-back number (0 none).
  virtual int GetModeratorNumbers(kt::client::ModeratorNumbers& numbers) = 0;
  // Makes `number` (with `extension`) the call-back number, the row rewritten,
  // and stores the moderator file with DEF = `index`.
  virtual void SetModeratorCallback(const std::string& number, const std::string& extension, int index) = 0;
};

}  // namespace kt::console
