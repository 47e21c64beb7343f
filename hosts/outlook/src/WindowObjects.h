// The window objects an add-in holds: the Explorers and Inspectors
// collections, each explorer and inspector, and the item an inspector shows.
// Each is made once, on first use, and kept with the host's state (see
// HostState.h), so that every call answers the same object and an add-in's
// event sinks stay connected. They hold the state weakly: an object that
// outlives the host fails its calls with E_FAIL.
//
// Events, through connection points (outlook/office.h):
//   Explorers    NewExplorer(Explorer)          Inspectors   NewInspector(Inspector)
//   explorer     Activate, FolderSwitch, SelectionChange, Close
//   inspector    Activate, Close
//   item         Read, Write, Open, Close, Send (each but Read with Cancel),
//                Reply, ReplyAll, Forward (Response, Cancel)
#pragma once

#include <initializer_list>

#include "HostState.h"
#include "com/variant_value.h"

namespace kt::outlookhost {

ComPtr<IDispatch> ExplorersObject(HostState& state);
ComPtr<IDispatch> InspectorsObject(HostState& state);
// Null when no such window is open.
ComPtr<IDispatch> ExplorerObject(HostState& state, int id);
ComPtr<IDispatch> InspectorObject(HostState& state, int id);
ComPtr<IDispatch> InspectorItemObject(HostState& state, int id);

// Fires an event of `source` (one of the objects above, or any item object)
// on every sink connected to its `outgoing` interface.
void FireEvent(IUnknown* source, REFIID outgoing, DISPID dispid,
               std::initializer_list<kt::com::Variant> args = {});
// Fires an event whose last argument is Cancel; true when a sink set it.
bool FireCancellable(IUnknown* source, REFIID outgoing, DISPID dispid,
                     std::initializer_list<kt::com::Variant> args = {});
// Lets every sink of `outgoing` go: a closed window fires nothing more.
void EndEvents(IUnknown* source, REFIID outgoing);

// An inspector's caption: the item's subject (a contact's full name), then
// " - " and its kind ("Message", "Contact", ...).
std::string InspectorCaption(const ItemRecord& item);
// Outlook's class number of an item by its message class (0 when unknown).
long ItemClassOf(const std::string& messageClass);

}  // namespace kt::outlookhost
