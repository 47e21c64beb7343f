// The helper library's resources: its project name (string 100), its
// registry script (resource 101) and its type library's identity.
#pragma once

#include <span>

#include "RegistryScript.h"
#include "win32/guid.h"

inline constexpr UINT IDS_PROJNAME = 100;
inline constexpr UINT IDR_IEBHOOBJ = 101;

// The string resource `id`, or null when there is none.
const char* HelperString(UINT id);

// The registry script of IEBHOObj: its ProgIDs, its class key and the
// browser's entry that makes every browser window load it.
std::span<const RegistryScriptKey> HelperRegistryScript();

// The type library (resource 1) and the one interface it describes.
struct TypeLibraryInfo {
  GUID libid;
  const char* version;  // "major.minor"
  const char* help_string;
  IID iid;
  const char* interface_name;
};
const TypeLibraryInfo& HelperTypeLibrary();
