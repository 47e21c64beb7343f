// Classes a process provides itself, and the registration of in-process servers.
//
// RegisterProcessClass enters a class into this process's table: CoCreateInstance
// finds it before any registry entry, and CLSIDFromProgID finds its ProgID
// when HKEY_CLASSES_ROOT does not name it. Stand-in components that live in
// the program itself (the skin control, for one) register this way, for as
// long as the returned ClassRegistration lives.
//
// An in-process server library's DllRegisterServer calls RegisterInprocServer
// with its own path (ModulePath) to write the usual entries under
// HKEY_CLASSES_ROOT, and DllUnregisterServer calls UnregisterInprocServer to
// remove them:
//   <ProgID>                     = description, with CLSID = {clsid}
//   <VersionIndependentProgID>   = description, with CLSID = {clsid} and CurVer = <ProgID>
//   CLSID\{clsid}                = description, with ProgID, VersionIndependentProgID,
//                                  InprocServer32 = <path> (ThreadingModel = <model>)
// Writing HKEY_CLASSES_ROOT needs kt::registry::AllowMachineWrites (an
// installer's right); without it these answer SELFREG_E_CLASS.
#pragma once

#include <string>
#include <vector>

#include "com/object.h"

namespace kt::com {

struct ClassEntry {
  CLSID clsid;
  std::string progId;  // may be empty
  ClassFactory::Creator create;
};

// Keeps a class in the process table; the class leaves it when this is destroyed.
class ClassRegistration {
 public:
  ClassRegistration() = default;
  explicit ClassRegistration(DWORD cookie) : cookie_(cookie) {}
  ClassRegistration(ClassRegistration&& other) noexcept : cookie_(std::exchange(other.cookie_, 0)) {}
  ClassRegistration& operator=(ClassRegistration&& other) noexcept;
  ~ClassRegistration();

  bool Registered() const { return cookie_ != 0; }
  void Revoke();

 private:
  DWORD cookie_ = 0;
};

// A later registration of the same CLSID hides an earlier one until it is revoked.
[[nodiscard]] ClassRegistration RegisterProcessClass(ClassEntry entry);

struct InprocServerInfo {
  CLSID clsid;
  std::string description;
  std::string progId;                    // versioned, e.g. "ZoralPlugin.ZoralPluginObj.1"; may be empty
  std::string versionIndependentProgId;  // e.g. "ZoralPlugin.ZoralPluginObj"; may be empty
  std::string modulePath;
  std::string threadingModel = "Apartment";
};

HRESULT RegisterInprocServer(const InprocServerInfo& info);
// Removes the class key whole and the ProgID keys that name this CLSID; a
// key that is already gone is no error.
HRESULT UnregisterInprocServer(const InprocServerInfo& info);

// The full path of the shared library (or program) that holds `address`:
// a server passes the address of one of its own functions.
std::string ModulePath(const void* address);

// What regsvr32 does: loads the library, calls its DllRegisterServer (or
// DllUnregisterServer) and unloads it again. Errors: the library cannot be
// loaded (HRESULT_FROM_WIN32(ERROR_MOD_NOT_FOUND)), has no such export
// (HRESULT_FROM_WIN32(ERROR_PROC_NOT_FOUND)), or the export's own result.
HRESULT RegisterServerLibrary(const std::string& path);
HRESULT UnregisterServerLibrary(const std::string& path);

// The server libraries this process has loaded for CoCreateInstance and not yet freed.
std::vector<std::string> LoadedServerLibraries();

// Why the calling thread's last attempt to load a server library failed (the
// loader's own text, such as a missing file or an unresolved symbol); empty
// after a load that succeeded.
std::string LastServerLoadError();

}  // namespace kt::com
