// The Win32 registry calls over the hive files of hive_store.h.
//
// A key handle remembers its hive, its path and the rights it was opened
// with; every call reads the hive afresh and finds the key by that path, so a
// key deleted meanwhile answers ERROR_KEY_DELETED.
#include "win32/registry.h"

#include <atomic>
#include <cstring>
#include <functional>
#include <mutex>
#include <string>
#include <unordered_set>
#include <vector>

#include "hive_store.h"
#include "reg_key.h"
#include "win32/roots.h"

using kt::registry::RegKey;
using kt::registry::RegValue;

namespace kt::registry {
// The three hives that handles can refer to; StoreOf maps each one to its file.
enum class Hive { kMachine, kClasses, kUser };
}

// The state behind a non-predefined HKEY. The path holds the key names below the hive's root, and
// access holds the samDesired that the key was opened with.
struct HKEY__ {
  kt::registry::Hive hive;
  std::vector<std::string> path;
  REGSAM access;
};

namespace kt::registry {
namespace {

// Rights that change a key; a read-only hive refuses a handle asking for any of them.
constexpr REGSAM kChangingRights = KEY_SET_VALUE | KEY_CREATE_SUB_KEY | KEY_CREATE_LINK |
                                   0x00010000u /* DELETE */ | 0x00040000u /* WRITE_DAC */ |
                                   0x00080000u /* WRITE_OWNER */;

// Starts false, so the machine and classes hives refuse every change until
// AllowMachineWrites(true) is called.
std::atomic<bool> g_machine_writes{false};

// Every handle that RegOpenKeyEx/RegCreateKeyEx gave out and RegCloseKey has not yet closed.
std::mutex g_handles_lock;
// Resolve dereferences a handle only after finding it here, so a closed or unknown pointer yields
// ERROR_INVALID_HANDLE.
std::unordered_set<HKEY> g_handles;

// Only the three predefined roots map to a hive; any other HKEY value has to be a handle from
// g_handles.
bool PredefinedHive(HKEY h, Hive& hive) {
  if (h == HKEY_LOCAL_MACHINE) {
    hive = Hive::kMachine;
  } else if (h == HKEY_CLASSES_ROOT) {
    hive = Hive::kClasses;
  } else if (h == HKEY_CURRENT_USER) {
    hive = Hive::kUser;
  } else {
    return false;
  }
  return true;
}

// A copy of what a handle refers to, so that a close on another thread cannot pull it away.
bool Resolve(HKEY h, HKEY__& out) {
  if (PredefinedHive(h, out.hive)) {
    out.path.clear();
    // A predefined root stands for the hive's root with every right; whether the hive may be
    // changed is still decided by Writable.
    out.access = KEY_ALL_ACCESS;
    return true;
  }
  std::lock_guard<std::mutex> guard(g_handles_lock);
  if (!g_handles.contains(h)) return false;
  // The copy is made while holding the lock that RegCloseKey takes before it erases and deletes
  // the handle, so the copy never reads freed memory.
  out = *h;
  return true;
}

// The handle is heap-allocated and owned by g_handles until RegCloseKey deletes it.
HKEY NewHandle(Hive hive, std::vector<std::string> path, REGSAM access) {
  HKEY h = new HKEY__{hive, std::move(path), access};
  std::lock_guard<std::mutex> guard(g_handles_lock);
  g_handles.insert(h);
  return h;
}

// A store is built on each call, so every registry call goes to the hive file itself rather than
// to an in-memory copy.
HiveStore StoreOf(Hive hive) {
  switch (hive) {
    case Hive::kMachine:
      return HiveStore(roots::MachineRoot() / "machine.reg", 0644, 0755);
    case Hive::kClasses:
      return HiveStore(roots::MachineRoot() / "classes.reg", 0644, 0755);
    case Hive::kUser:
      break;
  }
  // The user hive lives under the user's configuration root; the other two live under the machine
  // root.
  return HiveStore(roots::UserConfigRoot() / "user.reg", 0600, 0700);
}

// The user hive is always writable; the machine and classes hives are writable only while
// g_machine_writes is set.
bool Writable(Hive hive) { return hive == Hive::kUser || g_machine_writes.load(); }

// Splits "A\B\C" (a trailing "\" allowed) into its parts; NULL and "" give none.
LONG SplitSubKey(LPCSTR sub, std::vector<std::string>& parts) {
  parts.clear();
  if (!sub) return ERROR_SUCCESS;
  std::string_view rest(sub);
  while (!rest.empty()) {
    std::size_t sep = rest.find('\\');
    std::string_view part = rest.substr(0, sep);
    // An empty part comes from a leading "\" or a doubled "\\" as in "A\\B". A single trailing "\"
    // leaves rest empty and ends the loop, so "A\B\" gives A and B.
    if (part.empty()) return ERROR_BAD_PATHNAME;
    // A part longer than 255 characters is refused before any hive is loaded.
    if (part.size() > kMaxKeyNameLength) return ERROR_INVALID_PARAMETER;
    parts.emplace_back(part);
    rest = sep == std::string_view::npos ? std::string_view() : rest.substr(sep + 1);
  }
  return ERROR_SUCCESS;
}

// The handle's own key in a freshly loaded tree (ERROR_KEY_DELETED when it is gone).
LONG HandleKey(RegKey& root, const HKEY__& ref, RegKey*& key) {
  // The path is looked up afresh in each newly loaded tree, which is how a key deleted since the
  // handle was opened is detected.
  key = FindKey(root, ref.path);
  return key ? ERROR_SUCCESS : ERROR_KEY_DELETED;
}

// Loads the handle's hive and finds its key, for the calls that only look.
LONG LoadForReading(const HKEY__& ref, REGSAM needed, RegKey& root, RegKey*& key) {
  // needed may be 0, which every handle passes; the access check comes before the hive file is
  // read.
  if ((ref.access & needed) != needed) return ERROR_ACCESS_DENIED;
  if (LONG rc = StoreOf(ref.hive).Load(root); rc != ERROR_SUCCESS) return rc;
  return HandleKey(root, ref, key);
}

// Copies `data` into a caller's buffer of *size bytes, Win32 style: with no
// buffer only the size is reported; a buffer too small gets ERROR_MORE_DATA.
LONG CopyOut(const std::string& data, LPBYTE buffer, LPDWORD size) {
  // With no size pointer, nothing is copied and the call succeeds.
  if (!size) return ERROR_SUCCESS;
  const DWORD needed = static_cast<DWORD>(data.size());
  // For example, 10 bytes of data and *size 4 set *size to 10 and return ERROR_MORE_DATA with the
  // buffer untouched.
  if (buffer && *size < needed) {
    *size = needed;
    return ERROR_MORE_DATA;
  }
  if (buffer && needed) std::memcpy(buffer, data.data(), needed);
  *size = needed;
  return ERROR_SUCCESS;
}

// Copies a name with its NUL into a buffer of *chars characters.
LONG CopyName(const std::string& name, LPSTR buffer, LPDWORD chars) {
  // *chars counts the NUL on input but not on success. For example, "Run" needs *chars of at least
  // 4 and returns 3. On failure *chars is left as it was.
  if (name.size() + 1 > *chars) {
    if (*chars > 0) buffer[0] = '\0';
    return ERROR_MORE_DATA;
  }
  std::memcpy(buffer, name.c_str(), name.size() + 1);
  *chars = static_cast<DWORD>(name.size());
  return ERROR_SUCCESS;
}

// Changes the handle's hive when the handle and the hive allow it.
LONG UpdateKey(const HKEY__& ref, REGSAM needed,
               const std::function<LONG(RegKey& root, RegKey& key, bool& changed)>& change) {
  // Both the handle's rights and the hive's writability are checked before the file is touched. A
  // needed of 0 tests only writability.
  if ((ref.access & needed) != needed || !Writable(ref.hive)) return ERROR_ACCESS_DENIED;
  return StoreOf(ref.hive).Update([&](RegKey& root, bool& changed) {
    RegKey* key = nullptr;
    // The key is found again in the tree that Update loaded, so a key removed meanwhile gives
    // ERROR_KEY_DELETED and change is never called.
    if (LONG rc = HandleKey(root, ref, key); rc != ERROR_SUCCESS) return rc;
    return change(root, *key, changed);
  });
}

// The parent of the named subkey and the subkey's name, for the deletions.
LONG SplitParent(const HKEY__& ref, LPCSTR sub, HKEY__& parent, std::string& leaf) {
  // For a handle path [Software] and sub "A\B", parent gets the path [Software, A] and leaf gets
  // "B". A NULL or empty sub has no leaf and is refused.
  std::vector<std::string> parts;
  if (LONG rc = SplitSubKey(sub, parts); rc != ERROR_SUCCESS) return rc;
  if (parts.empty()) return ERROR_INVALID_PARAMETER;
  leaf = parts.back();
  parts.pop_back();
  parent = ref;
  parent.path.insert(parent.path.end(), parts.begin(), parts.end());
  return ERROR_SUCCESS;
}

}  // namespace

// Takes effect on the next change of the machine or classes hive; open handles need no reopening.
void AllowMachineWrites(bool allow) { g_machine_writes.store(allow); }
bool MachineWritesAllowed() { return g_machine_writes.load(); }

std::filesystem::path HiveFile(HKEY root) {
  Hive hive;
  // Any handle other than the three predefined roots gives an empty path.
  return PredefinedHive(root, hive) ? StoreOf(hive).file() : std::filesystem::path();
}

std::size_t HiveFileReads() { return HiveStore::FileReads(); }

}  // namespace kt::registry

using namespace kt::registry;

// Opening needs no right on hKey itself. The subkey must exist first, and only then are changing
// rights refused on a read-only hive. A NULL or empty lpSubKey gives a new handle to hKey's own
// key.
LONG RegOpenKeyEx(HKEY hKey, LPCSTR lpSubKey, DWORD /*ulOptions*/, REGSAM samDesired, PHKEY phkResult) {
  if (!phkResult) return ERROR_INVALID_PARAMETER;
  *phkResult = nullptr;
  HKEY__ ref;
  if (!Resolve(hKey, ref)) return ERROR_INVALID_HANDLE;
  std::vector<std::string> parts;
  if (LONG rc = SplitSubKey(lpSubKey, parts); rc != ERROR_SUCCESS) return rc;
  RegKey root;
  RegKey* key = nullptr;
  if (LONG rc = LoadForReading(ref, 0, root, key); rc != ERROR_SUCCESS) return rc;
  if (!FindKey(*key, parts)) return ERROR_FILE_NOT_FOUND;
  if ((samDesired & kChangingRights) && !Writable(ref.hive)) return ERROR_ACCESS_DENIED;
  ref.path.insert(ref.path.end(), parts.begin(), parts.end());
  *phkResult = NewHandle(ref.hive, std::move(ref.path), samDesired);
  return ERROR_SUCCESS;
}

LONG RegCreateKeyEx(HKEY hKey, LPCSTR lpSubKey, DWORD /*Reserved*/, LPSTR /*lpClass*/, DWORD dwOptions,
                    REGSAM samDesired, LPSECURITY_ATTRIBUTES /*sa*/, PHKEY phkResult,
                    LPDWORD lpdwDisposition) {
  if (!phkResult) return ERROR_INVALID_PARAMETER;
  *phkResult = nullptr;
  // Only REG_OPTION_NON_VOLATILE is accepted; any other option, volatile keys included, is
  // refused.
  if (dwOptions != REG_OPTION_NON_VOLATILE) return ERROR_INVALID_PARAMETER;
  HKEY__ ref;
  if (!Resolve(hKey, ref)) return ERROR_INVALID_HANDLE;
  std::vector<std::string> parts;
  if (LONG rc = SplitSubKey(lpSubKey, parts); rc != ERROR_SUCCESS) return rc;
  // The limit counts the whole depth from the hive root. For example, a handle at depth 510 may
  // create at most two more levels.
  if (ref.path.size() + parts.size() > kMaxKeyDepth) return ERROR_INVALID_PARAMETER;

  // An existing key is only opened, which a read-only hive allows for reading.
  RegKey root;
  RegKey* key = nullptr;
  // This first read is only used to decide between opening and creating.
  if (LONG rc = LoadForReading(ref, 0, root, key); rc != ERROR_SUCCESS) return rc;
  DWORD disposition = REG_OPENED_EXISTING_KEY;
  if (!FindKey(*key, parts)) {
    // The parts are walked again inside Update's own tree. Parts that exist by then are reused,
    // and changed is set only when a key is actually added.
    LONG rc = UpdateKey(ref, KEY_CREATE_SUB_KEY, [&](RegKey&, RegKey& parent, bool& changed) {
      RegKey* at = &parent;
      for (const std::string& part : parts) {
        RegKey* next = at->Subkey(part);
        if (!next) {
          next = &at->AddSubkey(part);
          changed = true;
        }
        at = next;
      }
      return ERROR_SUCCESS;
    });
    if (rc != ERROR_SUCCESS) return rc;
    disposition = REG_CREATED_NEW_KEY;
  }
  // Applies to an existing key that was only opened. Creating a key on a read-only hive has
  // already failed in UpdateKey.
  if ((samDesired & kChangingRights) && !Writable(ref.hive)) return ERROR_ACCESS_DENIED;
  if (lpdwDisposition) *lpdwDisposition = disposition;
  ref.path.insert(ref.path.end(), parts.begin(), parts.end());
  *phkResult = NewHandle(ref.hive, std::move(ref.path), samDesired);
  return ERROR_SUCCESS;
}

LONG RegCloseKey(HKEY hKey) {
  Hive hive;
  // Predefined roots are not in g_handles, so closing one does nothing and succeeds.
  if (PredefinedHive(hKey, hive)) return ERROR_SUCCESS;
  {
    std::lock_guard<std::mutex> guard(g_handles_lock);
    // The handle is erased under the lock before delete, so a second close of the same handle gets
    // ERROR_INVALID_HANDLE.
    if (g_handles.erase(hKey) == 0) return ERROR_INVALID_HANDLE;
  }
  delete hKey;
  return ERROR_SUCCESS;
}

LONG RegQueryValueEx(HKEY hKey, LPCSTR lpValueName, LPDWORD /*lpReserved*/, LPDWORD lpType, LPBYTE lpData,
                     LPDWORD lpcbData) {
  // A size without a buffer is allowed and reports only the data's size through CopyOut.
  if (lpData && !lpcbData) return ERROR_INVALID_PARAMETER;
  HKEY__ ref;
  if (!Resolve(hKey, ref)) return ERROR_INVALID_HANDLE;
  RegKey root;
  RegKey* key = nullptr;
  if (LONG rc = LoadForReading(ref, KEY_QUERY_VALUE, root, key); rc != ERROR_SUCCESS) return rc;
  // A NULL value name means the key's default value, whose name is "".
  const RegValue* value = key->Value(lpValueName ? lpValueName : "");
  if (!value) return ERROR_FILE_NOT_FOUND;
  if (lpType) *lpType = value->type;
  return CopyOut(value->data, lpData, lpcbData);
}

LONG RegSetValueEx(HKEY hKey, LPCSTR lpValueName, DWORD /*Reserved*/, DWORD dwType, const BYTE* lpData,
                   DWORD cbData) {
  // NULL data with cbData 0 is allowed and stores an empty value.
  if (!lpData && cbData) return ERROR_INVALID_PARAMETER;
  if (cbData > kMaxValueDataSize) return ERROR_INVALID_PARAMETER;
  std::string_view name = lpValueName ? lpValueName : "";
  if (name.size() > kMaxValueNameLength) return ERROR_INVALID_PARAMETER;
  HKEY__ ref;
  if (!Resolve(hKey, ref)) return ERROR_INVALID_HANDLE;
  std::string_view data(reinterpret_cast<const char*>(lpData), lpData ? cbData : 0);
  return UpdateKey(ref, KEY_SET_VALUE, [&](RegKey&, RegKey& key, bool& changed) {
    // Setting the same type and bytes again reports no change to Update.
    changed = key.SetValue(name, dwType, data);
    return ERROR_SUCCESS;
  });
}

LONG RegDeleteValue(HKEY hKey, LPCSTR lpValueName) {
  HKEY__ ref;
  if (!Resolve(hKey, ref)) return ERROR_INVALID_HANDLE;
  std::string_view name = lpValueName ? lpValueName : "";
  return UpdateKey(ref, KEY_SET_VALUE, [&](RegKey&, RegKey& key, bool& changed) {
    changed = key.RemoveValue(name);
    // A missing value leaves changed false and returns ERROR_FILE_NOT_FOUND.
    return changed ? ERROR_SUCCESS : ERROR_FILE_NOT_FOUND;
  });
}

namespace {

// Both deletions pass needed 0, so only the hive's writability is checked, not the handle's
// rights.
LONG DeleteSubkey(HKEY hKey, LPCSTR lpSubKey, bool whole_tree) {
  HKEY__ ref;
  if (!Resolve(hKey, ref)) return ERROR_INVALID_HANDLE;
  // RegDeleteTree with NULL or "" empties the handle's own key of values and subkeys, and the key
  // itself remains.
  if (whole_tree && (!lpSubKey || !*lpSubKey)) {
    return UpdateKey(ref, 0, [](RegKey&, RegKey& key, bool& changed) {
      changed = !key.values().empty() || !key.subkeys().empty();
      key.RemoveAllValues();
      key.RemoveAllSubkeys();
      return ERROR_SUCCESS;
    });
  }
  HKEY__ parent;
  std::string leaf;
  if (LONG rc = SplitParent(ref, lpSubKey, parent, leaf); rc != ERROR_SUCCESS) return rc;
  // The handle's key must still exist, because UpdateKey finds it first; the subkey is then found
  // from the root by the parent path.
  return UpdateKey(ref, 0, [&](RegKey& root, RegKey&, bool& changed) {
    RegKey* owner = FindKey(root, parent.path);
    RegKey* doomed = owner ? owner->Subkey(leaf) : nullptr;
    if (!doomed) return ERROR_FILE_NOT_FOUND;
    // RegDeleteKey refuses a key that still has subkeys; values do not block it.
    if (!whole_tree && !doomed->subkeys().empty()) return ERROR_ACCESS_DENIED;
    changed = owner->RemoveSubkey(leaf);
    return ERROR_SUCCESS;
  });
}

}  // namespace

LONG RegDeleteKey(HKEY hKey, LPCSTR lpSubKey) { return DeleteSubkey(hKey, lpSubKey, false); }

LONG RegDeleteTree(HKEY hKey, LPCSTR lpSubKey) { return DeleteSubkey(hKey, lpSubKey, true); }

LONG RegEnumValue(HKEY hKey, DWORD dwIndex, LPSTR lpValueName, LPDWORD lpcchValueName, LPDWORD /*lpReserved*/,
                  LPDWORD lpType, LPBYTE lpData, LPDWORD lpcbData) {
  if (!lpValueName || !lpcchValueName || (lpData && !lpcbData)) return ERROR_INVALID_PARAMETER;
  HKEY__ ref;
  if (!Resolve(hKey, ref)) return ERROR_INVALID_HANDLE;
  RegKey root;
  RegKey* key = nullptr;
  if (LONG rc = LoadForReading(ref, KEY_QUERY_VALUE, root, key); rc != ERROR_SUCCESS) return rc;
  // Indexes follow creation order, so a value removed during enumeration moves the later ones down
  // by one.
  if (dwIndex >= key->values().size()) return ERROR_NO_MORE_ITEMS;
  const RegValue& value = key->values()[dwIndex];
  // The name is copied first; if it does not fit, the type and data outputs stay untouched.
  if (LONG rc = CopyName(value.name, lpValueName, lpcchValueName); rc != ERROR_SUCCESS) return rc;
  if (lpType) *lpType = value.type;
  return CopyOut(value.data, lpData, lpcbData);
}

LONG RegEnumKeyEx(HKEY hKey, DWORD dwIndex, LPSTR lpName, LPDWORD lpcchName, LPDWORD /*lpReserved*/,
                  LPSTR lpClass, LPDWORD lpcchClass, PFILETIME lpftLastWriteTime) {
  if (!lpName || !lpcchName) return ERROR_INVALID_PARAMETER;
  HKEY__ ref;
  if (!Resolve(hKey, ref)) return ERROR_INVALID_HANDLE;
  RegKey root;
  RegKey* key = nullptr;
  if (LONG rc = LoadForReading(ref, KEY_ENUMERATE_SUB_KEYS, root, key); rc != ERROR_SUCCESS) {
    return rc;
  }
  // Subkeys are enumerated in the order they were added.
  if (dwIndex >= key->subkeys().size()) return ERROR_NO_MORE_ITEMS;
  if (LONG rc = CopyName(key->subkeys()[dwIndex]->name(), lpName, lpcchName); rc != ERROR_SUCCESS) {
    return rc;
  }
  // Keys carry no class and no write time here.
  if (lpClass && lpcchClass && *lpcchClass > 0) lpClass[0] = '\0';
  if (lpcchClass) *lpcchClass = 0;
  if (lpftLastWriteTime) *lpftLastWriteTime = FILETIME{0, 0};
  return ERROR_SUCCESS;
}
