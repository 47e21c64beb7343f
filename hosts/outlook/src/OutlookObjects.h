// The automation objects of the Outlook host. Each is made for one caller and
// reads the host's state when it is called, so that it answers what the host
// shows now (an explorer that was closed has no folder, for one). The window
// objects, made once per window, are in WindowObjects.h.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "HostState.h"
#include "win32/comptr.h"

namespace kt::outlookhost {

using StatePtr = std::shared_ptr<HostState>;

// The object model.
ComPtr<IDispatch> NewApplication(StatePtr state);
ComPtr<IDispatch> NewNamespace(StatePtr state);
ComPtr<IDispatch> NewFolder(StatePtr state, std::int64_t folder);
ComPtr<IDispatch> NewItems(StatePtr state, std::int64_t folder);
ComPtr<IDispatch> NewSelection(StatePtr state, std::vector<std::string> entryIds);
ComPtr<IDispatch> NewItem(StatePtr state, std::shared_ptr<ItemRecord> item);

// The mail utility objects.
ComPtr<IDispatch> NewContactItemUtil(StatePtr state);
ComPtr<IDispatch> NewMailItemUtil(StatePtr state);
ComPtr<IDispatch> NewMapiTable(StatePtr state);
ComPtr<IDispatch> NewMapiUtils();

// The folder whose Items collection `items` is (through its Parent's
// EntryID); 0 when it is not one of this store's.
std::int64_t FolderOfItems(HostState& state, IDispatch* items);

}  // namespace kt::outlookhost
