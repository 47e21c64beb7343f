// Everything the Outlook host holds while it runs: the store, the main windows
// (explorers: a folder and a selection each) and the item windows (inspectors:
// one item each). The last opened explorer and inspector are the active ones.
// Windows are kept as collections with stable ids so that an add-in loaded
// later can enumerate them and be told when they open and close.
//
// Only the host's object thread touches a HostState: automation calls reach it
// through the server's executor and script commands through the same thread.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ItemRecord.h"
#include "Store.h"

namespace kt::outlookhost {

struct ExplorerState {
  int id = 0;
  std::int64_t folder = 0;             // 0: no current folder
  std::vector<std::string> selection;  // EntryIDs, in selection order
};

struct InspectorState {
  int id = 0;
  std::shared_ptr<ItemRecord> item;
};

class HostState {
 public:
  explicit HostState(std::unique_ptr<Store> store) : store_(std::move(store)) {}

  Store& store() { return *store_; }

  // Explorers. Open() adds one showing `folder` and makes it active.
  int OpenExplorer(std::int64_t folder);
  void CloseAllExplorers() { explorers_.clear(); }
  ExplorerState* ActiveExplorer() { return explorers_.empty() ? nullptr : &explorers_.back(); }
  ExplorerState* FindExplorer(int id);
  const std::vector<ExplorerState>& explorers() const { return explorers_; }

  // Inspectors. Open() adds one on `item` and makes it active.
  int OpenInspector(std::shared_ptr<ItemRecord> item);
  // Closes the active inspector; false when there is none.
  bool CloseActiveInspector();
  // Closes every inspector that shows `item`.
  void CloseInspectorsOf(const ItemRecord* item);
  InspectorState* ActiveInspector() { return inspectors_.empty() ? nullptr : &inspectors_.back(); }
  InspectorState* FindInspector(int id);
  const std::vector<InspectorState>& inspectors() const { return inspectors_; }

  // A fresh copy of the stored item, or null.
  std::shared_ptr<ItemRecord> LoadItem(const std::string& entryId);
  // The folder a new item of this message class is saved into.
  std::int64_t FolderForClass(const std::string& messageClass);

 private:
  std::unique_ptr<Store> store_;
  std::vector<ExplorerState> explorers_;
  std::vector<InspectorState> inspectors_;
  int next_window_ = 1;
};

}  // namespace kt::outlookhost
