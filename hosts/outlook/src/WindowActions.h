// What happens when windows open and close and items are read, saved, sent
// and answered, with the events an add-in sees, in Outlook's order. The
// script and the automation objects (Inspector.Close, an item's Close and
// Save) both come here. Every function runs on the host's object thread and
// looks windows up by id again after each event, as a handler may open or
// close windows itself.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "HostState.h"

namespace kt::outlookhost {

// A new explorer on `folder` (0: none), made active: NewExplorer, Activate. Answers its id.
int OpenExplorerWindow(HostState& state, std::int64_t folder);
// Activate; false when no such explorer.
bool ActivateExplorerWindow(HostState& state, int id);
// Close. The explorer leaves the list before its Close event, or after it
// under a version beginning with "9" (as that Outlook counts it still, though
// as no longer active).
bool CloseExplorerWindow(HostState& state, int id);
// The explorer shows `folder` with an empty selection: FolderSwitch, SelectionChange.
void SwitchFolder(HostState& state, int id, std::int64_t folder);
// A new selection: SelectionChange.
void ChangeSelection(HostState& state, int id, std::vector<std::string> selection);

// A new, active inspector on `item`: NewInspector, the item's Open, the
// inspector's Activate. `itemObject` is the item's object when the caller
// made one already (a response handed to an event). A cancelled Open closes
// the window again (0).
int OpenInspectorWindow(HostState& state, std::shared_ptr<ItemRecord> item, bool wordMail,
                        ComPtr<IDispatch> itemObject = {});
bool ActivateInspectorWindow(HostState& state, int id);
// Closes an inspector as Inspector.Close(saveMode) does: olSave and
// olPromptForSave store the item first (its Write; nobody is there to be
// asked, so a prompt saves), olDiscard drops its changes; then the item's
// Close and the inspector's Close. A cancelled Write or item Close leaves the
// window open (E_ABORT). A window whose close has begun is not closed twice.
HRESULT CloseInspectorWindow(HostState& state, int id, long saveMode);
// The item's Read.
bool ReadInspectorItem(HostState& state, int id);
// Stores an item through its object: Write (Cancel), then the store. E_ABORT
// when a sink cancelled, E_FAIL when the store refused.
HRESULT SaveItemObject(HostState& state, IDispatch* itemObject, ItemRecord& item);
// Send; then the mail is stored in Sent Items, and with Outlook's AfterMove
// preference 1 its window closes. A cancelled Send changes nothing (E_ABORT).
HRESULT SendInspectorItem(HostState& state, int id);
// Reply, ReplyAll or Forward (by the event's dispatch id) with a new
// response mail, which then opens in a new inspector. Answers its window (0 when cancelled).
int RespondToInspectorItem(HostState& state, int id, DISPID event);

// Outlook's AfterMove preference for this version, as Outlook reads it; none when absent.
std::optional<std::uint32_t> AfterMovePreference(const std::string& version);

}  // namespace kt::outlookhost
