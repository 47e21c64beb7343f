/*
 * Implements the window and item actions declared in WindowActions.h. Each action changes
 * HostState first, then fires the events through FireEvent and FireCancellable on the objects
 * WindowObjects makes. After any event, add-in code may have run, so the window is looked up by id
 * again. The COM objects and the shared item are held in locals so that they outlive the window's
 * removal. Closing a window ends its sinks and closes its command bars, and saving goes through
 * the store and clears the item's changed flag.
 */
#include "WindowActions.h"

#include <cstdlib>

#include "ItemFields.h"
#include "OutlookObjects.h"
#include "WindowObjects.h"
#include "outlook/dispids.h"
#include "outlook/office.h"
#include "win32/registry.h"

namespace kt::outlookhost {

namespace {
namespace ev = kt::office::eventdispid;
using kt::com::Variant;

const IID& kExplorerEvents = kt::office::DIID_ExplorerEvents;
const IID& kInspectorEvents = kt::office::DIID_InspectorEvents;
const IID& kItemEvents = kt::office::DIID_ItemEvents;

// A closed window's bars and sinks go: it fires nothing more.
void EndWindow(IDispatch* window, REFIID events, CommandBarSet& bars) {
  // This unadvises every sink on the window's outgoing interface, so the close event must already
  // have been fired.
  EndEvents(window, events);
  bars.Close();
}

// Gives 0 when the store has no such folder, and callers treat folder 0 as unsaveable (E_FAIL).
std::int64_t DefaultFolderRow(HostState& state, FolderKind kind) {
  std::optional<FolderRecord> folder = state.store().DefaultFolder(kind);
  return folder ? folder->row : 0;
}

// "RE: ", "FW: " before a subject that does not carry it yet.
std::string ResponseSubject(const std::string& prefix, const std::string& subject) {
  // For example, "Lunch" becomes "RE: Lunch" and "RE: Lunch" stays as it is. The match is
  // case-sensitive, so "re: Lunch" becomes "RE: re: Lunch", and an empty subject gives just "RE:
  // ".
  return subject.compare(0, prefix.size(), prefix) == 0 ? subject : prefix + subject;
}

}  // namespace

int OpenExplorerWindow(HostState& state, std::int64_t folder) {
  const int id = state.OpenExplorer(folder);
  ComPtr<IDispatch> explorer = ExplorerObject(state, id);
  FireEvent(ExplorersObject(state).Get(), kt::office::DIID_ExplorersEvents, ev::kNewExplorer,
            {Variant(explorer.Get())});
  // A NewExplorer handler may already have closed the window; Activate is then skipped, but the id
  // is still returned.
  if (state.FindExplorer(id)) FireEvent(explorer.Get(), kExplorerEvents, ev::kActivate);
  return id;
}

bool ActivateExplorerWindow(HostState& state, int id) {
  if (!state.ActivateExplorer(id)) return false;
  FireEvent(ExplorerObject(state, id).Get(), kExplorerEvents, ev::kActivate);
  return true;
}

bool CloseExplorerWindow(HostState& state, int id) {
  ComPtr<IDispatch> explorer = ExplorerObject(state, id);
  if (!explorer) return false;
  // The bars are copied out before RemoveExplorer, which drops the ExplorerState this pointer
  // points into. Finding it cannot fail here, because ExplorerObject succeeded.
  const std::shared_ptr<CommandBarSet> bars = state.FindExplorer(id)->bars;
  // Outlook 2000 still counts a closing explorer (though it is no longer the
  // active one); later versions do not.
  if (state.version.compare(0, 1, "9") == 0) {
    state.DeactivateExplorer(id);
    FireEvent(explorer.Get(), kExplorerEvents, ev::kWindowClose);
    state.RemoveExplorer(id);
  } else {
    state.RemoveExplorer(id);
    FireEvent(explorer.Get(), kExplorerEvents, ev::kWindowClose);
  }
  // The explorer ComPtr keeps the object alive after the state forgets the window.
  EndWindow(explorer.Get(), kExplorerEvents, *bars);
  return true;
}

void SwitchFolder(HostState& state, int id, std::int64_t folder) {
  ExplorerState* explorer = state.FindExplorer(id);
  if (!explorer) return;
  // The new folder and the empty selection are set before the events, so handlers reading
  // CurrentFolder or Selection see them.
  explorer->folder = folder;
  explorer->selection.clear();
  ComPtr<IDispatch> object = ExplorerObject(state, id);
  FireEvent(object.Get(), kExplorerEvents, ev::kFolderSwitch);
  if (state.FindExplorer(id)) FireEvent(object.Get(), kExplorerEvents, ev::kSelectionChange);
}

void ChangeSelection(HostState& state, int id, std::vector<std::string> selection) {
  ExplorerState* explorer = state.FindExplorer(id);
  if (!explorer) return;
  explorer->selection = std::move(selection);
  FireEvent(ExplorerObject(state, id).Get(), kExplorerEvents, ev::kSelectionChange);
}

int OpenInspectorWindow(HostState& state, std::shared_ptr<ItemRecord> item, bool wordMail,
                        ComPtr<IDispatch> itemObject) {
  const int id = state.OpenInspector(std::move(item));
  InspectorState* opened = state.FindInspector(id);
  // WordMail is set before any event, so IsWordMail and EditorType are right inside the handlers.
  // A given itemObject replaces the lazily made one, so a response handed to a Reply handler is
  // the same object as CurrentItem.
  opened->wordMail = wordMail;
  if (itemObject) opened->itemObject = itemObject;
  ComPtr<IDispatch> inspector = InspectorObject(state, id);
  ComPtr<IDispatch> current = InspectorItemObject(state, id);
  FireEvent(InspectorsObject(state).Get(), kt::office::DIID_InspectorsEvents, ev::kNewInspector,
            {Variant(inspector.Get())});
  // A NewInspector handler closed the window, so Open and Activate are skipped.
  if (!state.FindInspector(id)) return 0;
  if (FireCancellable(current.Get(), kItemEvents, ev::kOpen)) {
    // The window does not show: it goes without the close events of an opened one.
    if (std::optional<InspectorState> closed = state.RemoveInspector(id)) {
      EndEvents(current.Get(), kItemEvents);
      EndWindow(inspector.Get(), kInspectorEvents, *closed->bars);
    }
    return 0;
  }
  if (!state.FindInspector(id)) return 0;
  FireEvent(inspector.Get(), kInspectorEvents, ev::kActivate);
  return id;
}

bool ActivateInspectorWindow(HostState& state, int id) {
  if (!state.ActivateInspector(id)) return false;
  FireEvent(InspectorObject(state, id).Get(), kInspectorEvents, ev::kActivate);
  return true;
}

HRESULT CloseInspectorWindow(HostState& state, int id, long saveMode) {
  InspectorState* window = state.FindInspector(id);
  if (!window) return E_INVALIDARG;
  // A Write or Close handler that calls Inspector.Close again gets S_OK here, with no second
  // close.
  if (window->closing) return S_OK;
  window->closing = true;
  // The shared item survives the window's removal for the duration of the save.
  std::shared_ptr<ItemRecord> item = window->item;
  ComPtr<IDispatch> inspector = InspectorObject(state, id);
  ComPtr<IDispatch> current = InspectorItemObject(state, id);
  // This clears the closing flag only if the window still exists, so a later Close can run again.
  const auto stayOpen = [&state, id] {
    if (InspectorState* still = state.FindInspector(id)) still->closing = false;
    return E_ABORT;
  };
  // Both olSave and olPromptForSave save; a failed save keeps the window open and returns the
  // save's own HRESULT.
  if (saveMode != kt::outlook::olDiscard) {
    if (HRESULT hr = SaveItemObject(state, current.Get(), *item); FAILED(hr)) {
      stayOpen();
      return hr;
    }
  }
  if (FireCancellable(current.Get(), kItemEvents, ev::kItemClose)) return stayOpen();
  std::optional<InspectorState> closed = state.RemoveInspector(id);
  if (!closed) return S_OK;  // a handler closed it meanwhile
  // WindowClose fires after removal, so Inspectors no longer counts the window. The item's sinks
  // end before the inspector's.
  FireEvent(inspector.Get(), kInspectorEvents, ev::kWindowClose);
  EndEvents(current.Get(), kItemEvents);
  EndWindow(inspector.Get(), kInspectorEvents, *closed->bars);
  return S_OK;
}

bool ReadInspectorItem(HostState& state, int id) {
  ComPtr<IDispatch> current = InspectorItemObject(state, id);
  if (!current) return false;
  FireEvent(current.Get(), kItemEvents, ev::kRead);
  return true;
}

HRESULT SaveItemObject(HostState& state, IDispatch* itemObject, ItemRecord& item) {
  if (FireCancellable(itemObject, kItemEvents, ev::kWrite)) return E_ABORT;
  // An unsaved item without a folder gets one from its message class; if there is still none,
  // E_FAIL follows.
  if (item.folder == 0) item.folder = state.FolderForClass(item.messageClass);
  if (item.folder == 0 || !state.store().Save(item)) return E_FAIL;
  // The changed flag clears only once the store accepted the item.
  item.changed = false;
  return S_OK;
}

HRESULT SendInspectorItem(HostState& state, int id) {
  InspectorState* window = state.FindInspector(id);
  if (!window) return E_INVALIDARG;
  std::shared_ptr<ItemRecord> item = window->item;
  ComPtr<IDispatch> current = InspectorItemObject(state, id);
  if (FireCancellable(current.Get(), kItemEvents, ev::kSend)) return E_ABORT;
  // The Sent Mail folder replaces whatever folder the item had.
  item->folder = DefaultFolderRow(state, FolderKind::kSentMail);
  // The To line resolves into recipients, as sending does.
  if (item->recipients.empty()) item->recipients = RecipientsFromLine(item->Field("To"));
  if (item->folder == 0 || !state.store().Save(*item)) return E_FAIL;
  item->changed = false;
  const std::optional<std::uint32_t> afterMove = AfterMovePreference(state.version);
  // Only the value 1 closes the window, and only if a Send handler left it open. olDiscard is used
  // because the item is stored already, so no second Write fires. An E_ABORT from a cancelled item
  // Close is returned although the mail was stored.
  if (afterMove && *afterMove == 1 && state.FindInspector(id)) {
    return CloseInspectorWindow(state, id, kt::outlook::olDiscard);
  }
  return S_OK;
}

int RespondToInspectorItem(HostState& state, int id, DISPID event) {
  InspectorState* window = state.FindInspector(id);
  if (!window) return 0;
  // Forward copies only the subject and the non-empty body fields; recipients come only from Reply
  // and ReplyAll.
  const ItemRecord& original = *window->item;
  auto response = std::make_shared<ItemRecord>();
  response->messageClass = "IPM.Note";
  const bool forward = event == ev::kForward;
  response->fields["Subject"] = ResponseSubject(forward ? "FW: " : "RE: ", original.Field("Subject"));
  for (const char* body : {"Body", "HTMLBody", "RTFBody", "BodyFormat"}) {
    if (!original.Field(body).empty()) response->fields[body] = original.Field(body);
  }
  if (!forward) {
    std::string to = original.Field("SenderEmailAddress");
    if (!to.empty()) {
      const std::string name = original.Field("SenderName");
      response->recipients.push_back({name.empty() ? to : name, to});
    }
    if (event == ev::kReplyAll) {
      response->recipients.insert(response->recipients.end(), original.recipients.begin(),
                                  original.recipients.end());
      // For example, sender "a@x" and To "b@y; c@z" give To "a@x; b@y; c@z"; with no sender the To
      // line is the original one alone.
      if (!original.Field("To").empty()) to += (to.empty() ? "" : "; ") + original.Field("To");
    }
    if (!to.empty()) response->fields["To"] = to;
  }
  // The response object is made before the event so the handler receives it, and the new inspector
  // then uses that same object.
  ComPtr<IDispatch> responseObject = NewItem(state.shared_from_this(), response);
  ComPtr<IDispatch> current = InspectorItemObject(state, id);
  if (FireCancellable(current.Get(), kItemEvents, event, {Variant(responseObject.Get())})) return 0;
  return OpenInspectorWindow(state, std::move(response), false, responseObject);
}

std::optional<std::uint32_t> AfterMovePreference(const std::string& version) {
  // "11.0.8010" gives major "11" and key Office\11.0\Outlook\Preferences. With no '.', the whole
  // string is the major, and a non-digit there gives none.
  const std::string major = version.substr(0, version.find('.'));
  if (major.empty() || major.find_first_not_of("0123456789") != std::string::npos) return std::nullopt;
  const std::string key = "Software\\Microsoft\\Office\\" + major + ".0\\Outlook\\Preferences";
  HKEY handle = nullptr;
  if (RegOpenKeyEx(HKEY_CURRENT_USER, key.c_str(), 0, KEY_READ, &handle) != ERROR_SUCCESS)
    return std::nullopt;
  DWORD type = 0, value = 0, size = sizeof value;
  const LONG read =
      RegQueryValueEx(handle, "AfterMove", nullptr, &type, reinterpret_cast<BYTE*>(&value), &size);
  RegCloseKey(handle);
  // The value counts only as a REG_DWORD of exactly 4 bytes.
  if (read != ERROR_SUCCESS || type != REG_DWORD || size != sizeof value) return std::nullopt;
  return value;
}

}  // namespace kt::outlookhost
