#include "HostState.h"

#include <algorithm>

#include "ItemFields.h"

namespace kt::outlookhost {

int HostState::OpenExplorer(std::int64_t folder) {
  explorers_.push_back({next_window_++, folder, {}});
  return explorers_.back().id;
}

ExplorerState* HostState::FindExplorer(int id) {
  for (ExplorerState& e : explorers_) {
    if (e.id == id) return &e;
  }
  return nullptr;
}

int HostState::OpenInspector(std::shared_ptr<ItemRecord> item) {
  inspectors_.push_back({next_window_++, std::move(item)});
  return inspectors_.back().id;
}

bool HostState::CloseActiveInspector() {
  if (inspectors_.empty()) return false;
  inspectors_.pop_back();
  return true;
}

void HostState::CloseInspectorsOf(const ItemRecord* item) {
  std::erase_if(inspectors_, [item](const InspectorState& i) { return i.item.get() == item; });
}

InspectorState* HostState::FindInspector(int id) {
  for (InspectorState& i : inspectors_) {
    if (i.id == id) return &i;
  }
  return nullptr;
}

std::shared_ptr<ItemRecord> HostState::LoadItem(const std::string& entryId) {
  if (entryId.empty()) return nullptr;
  std::optional<ItemRecord> item = store_->FindItem(entryId);
  if (!item) return nullptr;
  return std::make_shared<ItemRecord>(std::move(*item));
}

std::int64_t HostState::FolderForClass(const std::string& messageClass) {
  FolderKind kind = FolderKind::kDrafts;
  switch (KindOfClass(messageClass)) {
    case kContactKind:
      kind = FolderKind::kContacts;
      break;
    case kJournalKind:
      kind = FolderKind::kJournal;
      break;
    case kAppointmentKind:
      kind = FolderKind::kCalendar;
      break;
    default:
      break;
  }
  std::optional<FolderRecord> folder = store_->DefaultFolder(kind);
  return folder ? folder->row : 0;
}

}  // namespace kt::outlookhost
