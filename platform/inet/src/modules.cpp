/*
 * Serves LoadLibraryA, GetProcAddress and FreeLibrary from a fixed table of libraries built into
 * the program, so no file is loaded. A handle is the address of its table entry, and it is
 * accepted only while that entry's count of loads is above zero. Every lookup and every change of
 * a count runs under g_lock.
 */
#include "win32/modules.h"

#include <strings.h>

#include <array>
#include <mutex>
#include <string>

#include "win32/icmpapi.h"

namespace {

struct Function {
  const char* name;
  FARPROC address;
};

struct Module {
  const char* name;
  // Each library has exactly three entries, and only names found in them are served.
  std::array<Function, 3> functions;
  int loads = 0;  // under g_lock
};

std::mutex g_lock;
// The libraries the platform serves.
Module g_modules[] = {
    {"ICMP.DLL",
     {{{"IcmpCreateFile", reinterpret_cast<FARPROC>(&IcmpCreateFile)},
       {"IcmpSendEcho", reinterpret_cast<FARPROC>(&IcmpSendEcho)},
       {"IcmpCloseHandle", reinterpret_cast<FARPROC>(&IcmpCloseHandle)}}}},
};

// A name without a dot gets ".DLL" added, and names are compared without regard to case. For
// example, "icmp" becomes "icmp.DLL", which matches "ICMP.DLL".
Module* FindByName(const char* name) {
  if (!name) return nullptr;
  std::string wanted(name);
  if (wanted.find('.') == std::string::npos) wanted += ".DLL";
  for (Module& module : g_modules) {
    if (strcasecmp(module.name, wanted.c_str()) == 0) return &module;
  }
  return nullptr;
}

// The loaded module behind a handle; null for anything else. Under g_lock.
Module* FindLoaded(HMODULE handle) {
  for (Module& module : g_modules) {
    // Once the last FreeLibrary brings the count to 0, the same handle is refused until the
    // library is loaded again.
    if (reinterpret_cast<HMODULE>(&module) == handle && module.loads > 0) return &module;
  }
  return nullptr;
}

}  // namespace

HMODULE LoadLibraryA(LPCSTR lpLibFileName) {
  std::lock_guard<std::mutex> lock(g_lock);
  Module* module = FindByName(lpLibFileName);
  if (!module) {
    SetLastError(ERROR_MOD_NOT_FOUND);
    return nullptr;
  }
  ++module->loads;
  return reinterpret_cast<HMODULE>(module);
}

FARPROC GetProcAddress(HMODULE hModule, LPCSTR lpProcName) {
  std::lock_guard<std::mutex> lock(g_lock);
  const Module* module = FindLoaded(hModule);
  if (!module) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  for (const Function& function : module->functions) {
    // Procedure names must match exactly, case included. A null name matches nothing.
    if (lpProcName && std::string_view(function.name) == lpProcName) return function.address;
  }
  SetLastError(ERROR_PROC_NOT_FOUND);
  return nullptr;
}

BOOL FreeLibrary(HMODULE hLibModule) {
  std::lock_guard<std::mutex> lock(g_lock);
  Module* module = FindLoaded(hLibModule);
  if (!module) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  --module->loads;
  return TRUE;
}

namespace kt::inet {

int ModuleLoadCount(const char* name) {
  std::lock_guard<std::mutex> lock(g_lock);
  const Module* module = FindByName(name);
  // An unknown name reports 0 loads.
  return module ? module->loads : 0;
}

}  // namespace kt::inet
