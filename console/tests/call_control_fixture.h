// The conference panel logged in, with a moderator whose set-up is complete,
// for the call-control tests: the session's requests are read back by name,
// the rows by DataId (rows move whenever the list re-sorts).
#pragma once

#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

#include "client/LogMessage.h"
#include "client/ModeratorInfo.h"
#include "client/PendingRequest.h"
#include "client/SessionEvent.h"
#include "panel_fixture.h"
#include "qvshared/QvContracts.h"

// The warning of a dial (or start) the network never reported.
inline constexpr char kCallNotCompleted[] =
    "Your call could not be completed because there was an error connecting to the network.\n"
    "Please verify your Internet connection and try again.";

// The session id and call id every made record carries.
inline constexpr int kSessionId = 4711;
inline constexpr int kCallId = 99;

// A network event record as the session client queues it.
inline std::unique_ptr<kt::client::SessionEvent> MakeEvent(int state, int status, int leg,
                                                           unsigned generation) {
  auto event = std::make_unique<kt::client::SessionEvent>();
  event->record = std::make_unique<KTMESSAGE_STATUS>();
  event->record->CallState = state;
  event->record->CallStatus = status;
  event->record->LegID = leg;
  event->session_id = kSessionId;
  event->call_id = kCallId;
  event->generation = generation;
  return event;
}

// Over any panel fixture (`Base`, a PanelTest): CallControlTest below, or
// one with an Outlook host beside the panel.
template <class Base>
class CallControlFixture : public Base {
 protected:
  using Base::Log;
  using Base::main_;
  using Base::panel;
  using Base::parties;
  using Base::session;
  using Base::SetConnectionState;
  using Base::SetStatus;
  using Base::ui;

  static constexpr char kModeratorNumber[] = "2125550000";

  // Logs the client in and completes the moderator's set-up.
  void LogIn(CTessarovalDlg& main, CDialout& panel) {
    // Each run starts with an empty group dial list: the file an earlier run
    // of the test saved goes before the main window's deferred start loads it.
    // So does the count of restarts in a row an earlier run's restart left.
    std::error_code ignored;
    std::filesystem::remove(kt::client::DataFolder() / "grpitems.dat", ignored);
    std::filesystem::remove(kt::client::DataFolder() / "restarts.dat", ignored);
    ui().Advance(1000);
    log_mark_ = Log().size();
    kt::client::CopyField(main.m_moderator.name, "Mod");
    kt::client::CopyField(main.m_moderator.number, kModeratorNumber);
    panel.SetModerator("Mod", "Co", kModeratorNumber, "");
    SetConnectionState(kt::client::kStateLoggedIn);
    main.m_nMaxPorts = 0;
  }

  // Posts the record to the main window as the session client does and runs
  // the queue; `fill` completes the record.
  void Deliver(int state, int status, int leg, const std::function<void(KTMESSAGE_STATUS&)>& fill = {}) {
    auto event = MakeEvent(state, status, leg, panel().Session().SessionGeneration());
    if (fill) fill(*event->record);
    panel().Session().PostEvent(std::move(event));
    ui().RunUntilIdle();
  }

  // Sends the main window a dial link's record, as a second copy of the
  // client forwards it; the main window's answer.
  LRESULT SendDialLink(CTessarovalDlg& main, const char* number) {
    QV_COPYDATA_COMMAND record{};
    record.cmdtype = CMD_START_SESSION;
    std::snprintf(record.phone, sizeof record.phone, "%s", number);
    record.autodialtype = 1;
    record.source = OUTLOOK_BROWSER_INSPECTOR;
    COPYDATASTRUCT cds{0, sizeof record, &record};
    return main.SendMessage(WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&cds));
  }

  // Selects the party's row as a click would (the button rule follows).
  void Pick(int data_id) { parties().SelectParty(parties().FindByDataId(data_id)); }

  kt::client::PartyStatus Status(int data_id) { return parties().GetStatus(parties().FindByDataId(data_id)); }
  int CallId(int data_id) { return parties().GetCallId(parties().FindByDataId(data_id)); }
  void SetPartyStatus(int data_id, int status) { SetStatus(parties().FindByDataId(data_id), status); }
  void SetModeratorStatus(int status) {
    panel().ModeratorRow().SetStatus(0, kt::client::PartyStatusText(status));
  }

  // The session's requests so far, by name; each call takes them.
  std::vector<std::string> Requests() {
    std::vector<std::string> ops;
    for (const auto& call : session().calls) ops.push_back(call.op);
    session().calls.clear();
    return ops;
  }
  void Answer(std::initializer_list<int> results) { session().results.assign(results); }

  // The store's records in "Last Dialed".
  int LastDialedCount() {
    int lowest = 0;
    return panel().Store().CountLastDialed(lowest);
  }

  // Whether the log has the line since LogIn (the log lasts the whole test).
  bool Wrote(const std::string& text) const { return Log().find(text, log_mark_) != std::string::npos; }

  std::string Hint() { return ui().Text(main_->m_hWnd, kt::client::IDC_STATUS_PANE); }

  std::size_t log_mark_ = 0;
};

using CallControlTest = CallControlFixture<PanelTest>;
