// Everything the Outlook host holds while it runs: the store, the main windows
// (explorers: a folder and a selection each) and the item windows (inspectors:
// one item each), in the order they opened, with one active window of each
// kind (the last opened or activated). Windows are kept as collections with
// stable ids so that an add-in can enumerate them and be told when they open
// and close; each window's automation object, its item's object and its
// command bars are made once and kept with the window, so that identity,
// event sinks and bars survive between calls.
//
// Only the host's object thread touches a HostState: automation calls reach it
// through the server's executor and script commands through the same thread.
// Event handlers may open and close windows: callers look a window up by its
// id again after each event instead of keeping a pointer into the lists.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "CommandBars.h"
#include "ItemRecord.h"
#include "Store.h"
#include "win32/comptr.h"
#include "win32/dispatch.h"

namespace kt::ui {
class HeadlessInteraction;
}

namespace kt::outlookhost {

class AddinHost;

struct ExplorerState {
  int id = 0;
  std::int64_t folder = 0;             // 0: no current folder
  std::vector<std::string> selection;  // EntryIDs, in selection order
  ComPtr<IDispatch> object;            // made on first use (WindowObjects.h)
  std::shared_ptr<CommandBarSet> bars = std::make_shared<CommandBarSet>();
};

struct InspectorState {
  int id = 0;
  std::shared_ptr<ItemRecord> item;
  bool wordMail = false;
  bool closing = false;      // its close has begun: a further Close does nothing
  int place = 0;             // its place in the cascade, held by no other open item window
  ComPtr<IDispatch> object;  // made on first use (WindowObjects.h)
  ComPtr<IDispatch> itemObject;
  std::shared_ptr<CommandBarSet> bars = std::make_shared<CommandBarSet>();
};

inline constexpr char kDefaultVersion[] = "11.0.6568";

class HostState : public std::enable_shared_from_this<HostState> {
 public:
  explicit HostState(std::unique_ptr<Store> store) : store_(std::move(store)) {}
  ~HostState();
  HostState(const HostState&) = delete;
  HostState& operator=(const HostState&) = delete;

  Store& store() { return *store_; }

  // Explorers. Open() adds one showing `folder` and makes it active.
  int OpenExplorer(std::int64_t folder);
  void CloseAllExplorers() { explorers_.clear(); }
  ExplorerState* ActiveExplorer() { return FindExplorer(active_explorer_); }
  ExplorerState* FindExplorer(int id);
  bool ActivateExplorer(int id);
  // No explorer is active until another is activated or this one leaves the list.
  void DeactivateExplorer(int id);
  // Takes the explorer out of the list (the next most recent becomes active).
  std::optional<ExplorerState> RemoveExplorer(int id);
  const std::vector<ExplorerState>& explorers() const { return explorers_; }

  // Inspectors. Open() adds one on `item` and makes it active.
  int OpenInspector(std::shared_ptr<ItemRecord> item);
  // Closes the active inspector; false when there is none.
  bool CloseActiveInspector();
  // Closes every inspector that shows `item`.
  void CloseInspectorsOf(const ItemRecord* item);
  InspectorState* ActiveInspector() { return FindInspector(active_inspector_); }
  InspectorState* FindInspector(int id);
  bool ActivateInspector(int id);
  std::optional<InspectorState> RemoveInspector(int id);
  const std::vector<InspectorState>& inspectors() const { return inspectors_; }

  // A fresh copy of the stored item, or null.
  std::shared_ptr<ItemRecord> LoadItem(const std::string& entryId);
  // The folder a new item of this message class is saved into.
  std::int64_t FolderForClass(const std::string& messageClass);

  // Application.Version ("11.0.6568" unless the program was told otherwise).
  std::string version = kDefaultVersion;
  // The Explorers and Inspectors collections, made on first use (WindowObjects.h).
  ComPtr<IDispatch> explorersObject;
  ComPtr<IDispatch> inspectorsObject;
  // What the program adds beside the state, for the script (null in tests that need none).
  AddinHost* addins = nullptr;
  kt::ui::HeadlessInteraction* interaction = nullptr;

 private:
  std::unique_ptr<Store> store_;
  std::vector<ExplorerState> explorers_;
  std::vector<InspectorState> inspectors_;
  int active_explorer_ = 0;
  int active_inspector_ = 0;
  int next_window_ = 1;
};

}  // namespace kt::outlookhost
