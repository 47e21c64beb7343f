/*
 * Keeps the host's open explorer and inspector windows in two vectors, each window with an id from
 * one counter shared by both kinds, and one active id per kind where 0 means none. Opening makes
 * the new window active; TakeOut removes a window and, when needed, makes the most recently opened
 * remaining one active. CloseActiveInspector and CloseInspectorsOf also close the removed window's
 * bars, while RemoveExplorer and RemoveInspector hand the window back with its bars still open.
 * Items and default folders are looked up in the store.
 */
#include "HostState.h"

#include <algorithm>

#include "ItemFields.h"

namespace kt::outlookhost {

namespace {

template <class Window>
Window* FindIn(std::vector<Window>& windows, int id) {
  // A linear search; the pointer returned stays valid only until the vector is next changed.
  for (Window& w : windows) {
    if (w.id == id) return &w;
  }
  return nullptr;
}

// Takes window `id` out of `windows`; when it was the active one (or none
// was), the most recently opened of the rest becomes active.
template <class Window>
std::optional<Window> TakeOut(std::vector<Window>& windows, int id, int* active) {
  auto it = std::find_if(windows.begin(), windows.end(), [id](const Window& w) { return w.id == id; });
  if (it == windows.end()) return std::nullopt;
  Window taken = std::move(*it);
  windows.erase(it);
  // Example: ids [1, 3, 5] with 3 active; taking 3 leaves [1, 5] and makes 5 active, taking 1
  // instead leaves 3 active, and taking the last window sets 0.
  if (*active == id || *active == 0) *active = windows.empty() ? 0 : windows.back().id;
  return taken;
}

}  // namespace

HostState::~HostState() {
  // Every window's bars go with the host, whoever still holds their objects.
  for (ExplorerState& e : explorers_) e.bars->Close();
  for (InspectorState& i : inspectors_) i.bars->Close();
}

int HostState::OpenExplorer(std::int64_t folder) {
  ExplorerState explorer;
  // The counter serves both kinds, so an explorer and an inspector never get the same id.
  explorer.id = next_window_++;
  explorer.folder = folder;
  explorers_.push_back(std::move(explorer));
  active_explorer_ = explorers_.back().id;
  return active_explorer_;
}

ExplorerState* HostState::FindExplorer(int id) { return FindIn(explorers_, id); }

bool HostState::ActivateExplorer(int id) {
  if (!FindExplorer(id)) return false;
  active_explorer_ = id;
  return true;
}

void HostState::DeactivateExplorer(int id) {
  // Leaves no active explorer rather than picking another; a later TakeOut treats 0 as none and
  // picks the newest.
  if (active_explorer_ == id) active_explorer_ = 0;
}

std::optional<ExplorerState> HostState::RemoveExplorer(int id) {
  return TakeOut(explorers_, id, &active_explorer_);
}

int HostState::OpenInspector(std::shared_ptr<ItemRecord> item) {
  InspectorState inspector;
  inspector.id = next_window_++;
  inspector.item = std::move(item);
  // The first place that no open item window holds.
  const auto taken = [this](int place) {
    return std::any_of(inspectors_.begin(), inspectors_.end(),
                       [place](const InspectorState& open) { return open.place == place; });
  };
  while (taken(inspector.place)) ++inspector.place;
  inspectors_.push_back(std::move(inspector));
  active_inspector_ = inspectors_.back().id;
  return active_inspector_;
}

bool HostState::CloseActiveInspector() {
  std::optional<InspectorState> closed = RemoveInspector(active_inspector_);
  if (closed) closed->bars->Close();
  return closed.has_value();
}

void HostState::CloseInspectorsOf(const ItemRecord* item) {
  // Ids are gathered first because RemoveInspector erases from inspectors_, which would break
  // iteration over it; matching is by pointer, so only windows on this very record close.
  std::vector<int> ids;
  for (const InspectorState& i : inspectors_) {
    if (i.item.get() == item) ids.push_back(i.id);
  }
  for (int id : ids) {
    if (std::optional<InspectorState> closed = RemoveInspector(id)) closed->bars->Close();
  }
}

InspectorState* HostState::FindInspector(int id) { return FindIn(inspectors_, id); }

bool HostState::ActivateInspector(int id) {
  if (!FindInspector(id)) return false;
  active_inspector_ = id;
  return true;
}

std::optional<InspectorState> HostState::RemoveInspector(int id) {
  return TakeOut(inspectors_, id, &active_inspector_);
}

std::shared_ptr<ItemRecord> HostState::LoadItem(const std::string& entryId) {
  // An empty entry id returns null without asking the store; otherwise each call makes a new
  // shared copy of the found record, so two loads of one entry give two distinct records.
  if (entryId.empty()) return nullptr;
  std::optional<ItemRecord> item = store_->FindItem(entryId);
  if (!item) return nullptr;
  return std::make_shared<ItemRecord>(std::move(*item));
}

std::int64_t HostState::FolderForClass(const std::string& messageClass) {
  // Every other kind, mail included, falls to drafts; the answer is that folder's row, or 0 when
  // the store has no default folder of the kind.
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
