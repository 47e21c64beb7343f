// One key of a registry hive in memory: its values in creation order and its
// subkeys, both found by name without regard to ASCII case.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "win32/wintypes.h"

namespace kt::registry {

// Limits of names, data and nesting; a hive file beyond them is refused.
inline constexpr std::size_t kMaxKeyNameLength = 255;
inline constexpr std::size_t kMaxValueNameLength = 16383;
inline constexpr std::size_t kMaxValueDataSize = 1u << 20;
inline constexpr std::size_t kMaxKeyDepth = 512;

// The lower-case form of an ASCII name; other bytes stay as they are.
std::string FoldName(std::string_view name);

struct RegValue {
  std::string name;  // "" is the key's default value
  DWORD type = 0;
  std::string data;  // the bytes exactly as they were set
};

class RegKey {
 public:
  explicit RegKey(std::string name = {});
  RegKey(const RegKey&) = delete;
  RegKey& operator=(const RegKey&) = delete;

  const std::string& name() const { return name_; }

  RegKey* Subkey(std::string_view name) const;
  // Adds a subkey; the caller has made sure that none of that name exists.
  RegKey& AddSubkey(std::string name);
  bool RemoveSubkey(std::string_view name);
  void RemoveAllSubkeys();
  const std::vector<std::unique_ptr<RegKey>>& subkeys() const { return subkeys_; }

  const RegValue* Value(std::string_view name) const;
  // Replaces a value in its place, or appends a new one; false when nothing changed.
  bool SetValue(std::string_view name, DWORD type, std::string_view data);
  bool RemoveValue(std::string_view name);
  void RemoveAllValues();
  const std::vector<RegValue>& values() const { return values_; }

 private:
  std::string name_;
  std::vector<RegValue> values_;
  std::unordered_map<std::string, std::size_t> value_index_;
  std::vector<std::unique_ptr<RegKey>> subkeys_;
  std::unordered_map<std::string, RegKey*> subkey_index_;
};

// The key at `path` below `root`, or nullptr.
RegKey* FindKey(RegKey& root, const std::vector<std::string>& path);

}  // namespace kt::registry
