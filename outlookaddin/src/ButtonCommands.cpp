/*
 * Handles clicks on the add-in's toolbar buttons. ConnectClicks subscribes each present button's
 * Click event and passes the button's kind to a handler. ButtonClick first checks OwnsClick, then
 * picks a command and failure text from the button kind and window kind. For contact buttons, the
 * ids come from the button's Tag and its store text. The request goes as a fixed record through
 * WM_COPYDATA when the client's window is found; otherwise the client is started with the same
 * values on its command line.
 */
#include "ButtonCommands.h"

#include <cstring>

#include "ComCalls.h"
#include "modGlobals.h"
#include "outlook/office.h"
#include "win32/messages.h"
#include "win32/window.h"

namespace tessaroval_addin {

namespace {

namespace bar = kt::office::bardispid;

constexpr char kLaunchFailed[] = "Desktop could not be launched\rPlease try again.";
constexpr char kAddFailed[] = "That contact could not be added.\rPlease try again.";
constexpr char kDialFailed[] = "Your call could not be completed.\rPlease check the number and try again.";
// The command-line placeholder for an empty EntryID or StoreID.
constexpr char kNoId[] = "0";

// Truncates to N-1 bytes and always terminates: with N 4, "abcdef" becomes "abc".
template <std::size_t N>
void CopyField(char (&field)[N], const std::string& text) {
  const std::size_t n = text.size() < N - 1 ? text.size() : N - 1;
  std::memcpy(field, text.data(), n);
  field[n] = '\0';
}

// Only the four launch and add buttons have a log name. Dial and options clicks are never logged.
const char* HandlerName(BarButton which) {
  switch (which) {
    case BarButton::Icon:
      return "iconButton_Click()";
    case BarButton::SelEntryId:
      return "selEntryId_Click()";
    case BarButton::Launch:
      return "launchButton_Click()";
    case BarButton::Add:
      return "addButton_Click()";
    default:
      return nullptr;
  }
}

// Buttons that are not dial buttons, including Options, get QV_PHONE_NONE.
std::int32_t DialType(BarButton which) {
  switch (which) {
    case BarButton::DialBus1:
      return QV_PHONE_WORK1;
    case BarButton::DialBus2:
      return QV_PHONE_WORK2;
    case BarButton::DialMobile:
      return QV_PHONE_MOBILE;
    case BarButton::DialHome:
      return QV_PHONE_HOME;
    case BarButton::DialOther:
      return QV_PHONE_OTHER;
    default:
      return QV_PHONE_NONE;
  }
}

// Keeps the command-line argument from ever being empty.
std::string IdOrPlaceholder(const std::string& id) { return id.empty() ? kNoId : id; }

}  // namespace

// A button whose Parameter cannot be read or turned into a number counts as owning the click.
// Otherwise the Parameter must equal the window's key.
bool OwnsClick(IDispatch* button, std::int16_t key) {
  Variant parameter;
  long value = 0;
  if (!GetProp(button, bar::kParameter, &parameter) || !ToLong(parameter, &value)) return true;
  return value == key;
}

// The store id is read as DescriptionText followed by HelpFile; an empty HelpFile leaves
// DescriptionText alone.
std::string ButtonStoreId(IDispatch* button) {
  std::string description;
  std::string help;
  GetTextProp(button, bar::kDescriptionText, &description);
  GetTextProp(button, bar::kHelpFile, &help);
  return help.empty() ? description : description + help;
}

QV_COPYDATA_COMMAND MakeClientRequest(std::int32_t cmdtype, const std::string& eid, const std::string& sid,
                                      std::int32_t autodialtype) {
  // Zeroed first so padding and the unused tails of the id fields carry no stale bytes into the
  // message.
  QV_COPYDATA_COMMAND record;
  std::memset(&record, 0, sizeof record);
  record.cmdtype = cmdtype;
  CopyField(record.eid, eid);
  CopyField(record.sid, sid);
  record.autodialtype = autodialtype;
  record.source = OUTLOOK_INSPECTOR;
  return record;
}

// Absent buttons are skipped, so the list holds one connection per existing button. The list keeps
// the subscriptions alive, and dropping it disconnects them.
std::list<EventConnection> ConnectClicks(const ToolbarControls& c, const ClickHandler& onClick) {
  const std::pair<IDispatch*, BarButton> buttons[] = {
      {c.iconButton.Get(), BarButton::Icon},     {c.selEntryId.Get(), BarButton::SelEntryId},
      {c.launchButton.Get(), BarButton::Launch}, {c.addButton.Get(), BarButton::Add},
      {c.dial[0].Get(), BarButton::DialBus1},    {c.dial[1].Get(), BarButton::DialBus2},
      {c.dial[2].Get(), BarButton::DialMobile},  {c.dial[3].Get(), BarButton::DialHome},
      {c.dial[4].Get(), BarButton::DialOther},   {c.optionsButton.Get(), BarButton::Options}};
  std::list<EventConnection> connections;
  for (const auto& entry : buttons) {
    IDispatch* const button = entry.first;
    const BarButton which = entry.second;
    if (!button) continue;
    ConnectEvents(
        connections.emplace_back(), button, kt::office::DIID_CommandBarButtonEvents,
        {{kt::office::eventdispid::kClick, [onClick, which, own = button](const kt::com::DispArgs& args) {
            ComPtr<IDispatch> ctrl;
            args.GetDispatch(0, &ctrl);
            // Office fires a click on every button with the clicked one's Tag; a
            // contact's buttons share its EntryID, so only the clicked button acts.
            if (ctrl && ctrl.Get() != own) return;
            onClick(which, ctrl.Get());
          }}});
  }
  return connections;
}

// Command choice, traced: Icon, SelEntryId or Launch in a main window gives the launch command
// with gAppName before the failure text. The same buttons in an inspector, or Add anywhere, give
// CMD_ADD_CONTACT. Dial buttons and Options give CMD_START_SESSION with the dial failure text.
void ButtonClick(WindowKind kind, std::int16_t key, BarButton which, IDispatch* button) {
  if (!OwnsClick(button, key)) return;
  const bool explorer = kind == WindowKind::Explorer;
  const char* logName = explorer ? HandlerName(which) : nullptr;
  if (logName) modGlobals::WriteLog(std::string("**") + logName + "**");

  const bool launchType =
      which == BarButton::Icon || which == BarButton::SelEntryId || which == BarButton::Launch;
  const bool add = which == BarButton::Add;
  std::int32_t cmdtype = CMD_START_SESSION;
  std::string failure = kDialFailed;
  if (launchType && explorer) {
    cmdtype = CMD_LAUNCH_TESSAROVAL;
    failure = modGlobals::gAppName + kLaunchFailed;
  } else if (launchType || add) {
    cmdtype = CMD_ADD_CONTACT;
    failure = kAddFailed;
  }
  std::string eid;
  std::string sid;
  // Launch-type buttons send empty ids; the others read the contact's EntryID from Tag.
  if (!launchType) {
    GetTextProp(button, bar::kTag, &eid);
    sid = ButtonStoreId(button);
  }
  const std::int32_t type = DialType(which);

  HWND client = modGlobals::GetPrevWnd();
  if (logName) modGlobals::WriteLog(client ? "hPrevWnd found" : "hPrevWnd not found");
  if (client) {
    QV_COPYDATA_COMMAND record = MakeClientRequest(cmdtype, eid, sid, type);
    // Only QV_COPYDATA_SHORT_SIZE bytes of the record are sent.
    COPYDATASTRUCT data{0, static_cast<DWORD>(QV_COPYDATA_SHORT_SIZE), &record};
    // Returns zero on failure or timeout, and the user then sees the failure text.
    if (!SendMessageTimeoutA(client, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&data), SMTO_BLOCK,
                             kClientRequestTimeoutMs, nullptr)) {
      modGlobals::ShowMessage(failure);
    }
  } else if (launchType) {
    // Without a client window: launch buttons start it bare, and a known EntryID passes its
    // command and ids. Add in a main window uses placeholders; anything else shows the failure
    // text.
    modGlobals::LaunchApp(0, "", 0, "");
  } else if (!eid.empty()) {
    modGlobals::LaunchApp(static_cast<std::int16_t>(cmdtype), eid, static_cast<std::int16_t>(type),
                          IdOrPlaceholder(sid));
  } else if (add && explorer) {
    // The client takes the contacts selected in the main window.
    modGlobals::LaunchApp(CMD_ADD_CONTACT, kNoId, 0, kNoId);
  } else {
    modGlobals::ShowMessage(failure);
  }
  if (logName) modGlobals::WriteLog(std::string("**End ") + logName + "**");
}

}  // namespace tessaroval_addin
