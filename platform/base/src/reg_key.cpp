/*
 * Keeps each key's values in a vector in creation order and its subkeys in a vector of owning
 * pointers. Each vector has a map from the ASCII-folded name to the entry, and every change
 * updates the vector and its map together. FindKey walks a path of names down from a root key, one
 * Subkey lookup per part.
 */
#include "reg_key.h"

#include <algorithm>

namespace kt::registry {

// Only 'A' to 'Z' are lowered, so multibyte UTF-8 names such as "Ä" and "ä" stay distinct keys.
std::string FoldName(std::string_view name) {
  std::string folded(name);
  for (char& c : folded) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return folded;
}

RegKey::RegKey(std::string name) : name_(std::move(name)) {}

RegKey* RegKey::Subkey(std::string_view name) const {
  // Lookup goes through the folded name, so "Run", "RUN" and "run" all find the same subkey.
  auto it = subkey_index_.find(FoldName(name));
  return it == subkey_index_.end() ? nullptr : it->second;
}

RegKey& RegKey::AddSubkey(std::string name) {
  std::string folded = FoldName(name);
  // The subkey keeps the name as it was given; only the index key is folded.
  subkeys_.push_back(std::make_unique<RegKey>(std::move(name)));
  RegKey* added = subkeys_.back().get();
  subkey_index_[std::move(folded)] = added;
  return *added;
}

bool RegKey::RemoveSubkey(std::string_view name) {
  auto it = subkey_index_.find(FoldName(name));
  if (it == subkey_index_.end()) return false;
  RegKey* doomed = it->second;
  subkey_index_.erase(it);
  // Erasing the owning pointer destroys the subkey and its whole subtree, so any RegKey* to it or
  // below it becomes invalid.
  std::erase_if(subkeys_, [doomed](const std::unique_ptr<RegKey>& k) { return k.get() == doomed; });
  return true;
}

void RegKey::RemoveAllSubkeys() {
  subkey_index_.clear();
  subkeys_.clear();
}

const RegValue* RegKey::Value(std::string_view name) const {
  auto it = value_index_.find(FoldName(name));
  // The pointer refers into values_, so a later SetValue that appends, or any RemoveValue, may
  // invalidate it.
  return it == value_index_.end() ? nullptr : &values_[it->second];
}

bool RegKey::SetValue(std::string_view name, DWORD type, std::string_view data) {
  std::string folded = FoldName(name);
  // An existing value keeps the spelling of its name from when it was created; only its type and
  // data are replaced.
  if (auto it = value_index_.find(folded); it != value_index_.end()) {
    RegValue& v = values_[it->second];
    if (v.type == type && v.data == data) return false;
    v.type = type;
    v.data.assign(data);
    return true;
  }
  // The index is recorded before the push, so it equals the new element's position. For example,
  // with two values present, the new one gets index 2.
  value_index_.emplace(std::move(folded), values_.size());
  values_.push_back(RegValue{std::string(name), type, std::string(data)});
  return true;
}

bool RegKey::RemoveValue(std::string_view name) {
  auto it = value_index_.find(FoldName(name));
  if (it == value_index_.end()) return false;
  const std::size_t gone = it->second;
  value_index_.erase(it);
  // Erasing from the middle moves the later values down one place. For example, with a, b and c at
  // 0, 1 and 2, removing b leaves c at 1, and the loop below rewrites its stored index from 2 to
  // 1.
  values_.erase(values_.begin() + static_cast<std::ptrdiff_t>(gone));
  for (auto& [folded, index] : value_index_) {
    if (index > gone) --index;
  }
  return true;
}

void RegKey::RemoveAllValues() {
  value_index_.clear();
  values_.clear();
}

RegKey* FindKey(RegKey& root, const std::vector<std::string>& path) {
  // An empty path returns root itself; the first missing part stops the walk with nullptr.
  RegKey* key = &root;
  for (const std::string& part : path) {
    key = key->Subkey(part);
    if (!key) return nullptr;
  }
  return key;
}

}  // namespace kt::registry
