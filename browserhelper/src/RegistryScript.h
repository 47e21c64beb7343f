// A registry script: the keys a server library writes when it is registered
// and removes when it is unregistered, held as data (one row a key).
//
// Registering walks the rows in order: a row marked `write_anew` has its key
// deleted whole first, so nothing of an earlier registration stays below it;
// then the key is created (with its parents) and its default value and its
// one named text value, when the row has them, are set. "%MODULE%" in a value
// stands for the library's full path.
//
// Unregistering deletes, last row first, every key marked `remove_whole`
// together with everything below it. Keys above those rows (CLSID, the
// browser's list of helper objects) are never removed, whatever else they
// still hold. A key that is already gone is no error.
#pragma once

#include <span>
#include <string>

#include "win32/registry.h"

struct RegistryScriptKey {
  HKEY root;
  const char* path;
  const char* value = nullptr;       // default value (REG_SZ); null: none
  const char* value_name = nullptr;  // one named REG_SZ value; null: none
  const char* named_value = nullptr;
  bool write_anew = false;
  bool remove_whole = false;
};

// Writes every key of the script; on a failure removes what the script
// writes and answers SELFREG_E_CLASS.
HRESULT RegisterScript(std::span<const RegistryScriptKey> script, const std::string& module_path);
// Removes the script's keys; SELFREG_E_CLASS when one of them cannot be deleted.
HRESULT UnregisterScript(std::span<const RegistryScriptKey> script);
