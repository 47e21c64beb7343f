// Writing and removing the class entries of in-process servers and of host
// programs, and running a library's own registration functions.
#include <dlfcn.h>

#include <filesystem>

#include "com/classes.h"
#include "com/local_server_host.h"
#include "runtime_internal.h"
#include "win32/registry.h"

namespace kt::com {
namespace {

// Sets the default value (name null) or a named text value of a key under
// HKEY_CLASSES_ROOT, creating the key.
bool SetText(const std::string& subkey, const char* name, const std::string& text) {
  HKEY key = nullptr;
  if (RegCreateKeyEx(HKEY_CLASSES_ROOT, subkey.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_WRITE,
                     nullptr, &key, nullptr) != ERROR_SUCCESS) {
    return false;
  }
  LONG rc = RegSetValueEx(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                          static_cast<DWORD>(text.size() + 1));
  RegCloseKey(key);
  return rc == ERROR_SUCCESS;
}

bool WriteProgId(const std::string& progId, const std::string& description, const std::string& clsid,
                 const std::string& curVer) {
  if (progId.empty()) return true;
  return SetText(progId, nullptr, description) && SetText(progId + "\\CLSID", nullptr, clsid) &&
         (curVer.empty() || SetText(progId + "\\CurVer", nullptr, curVer));
}

// Deletes a ProgID key when it names this class (or names none).
bool RemoveProgId(const std::string& progId, const std::string& clsid) {
  if (progId.empty()) return true;
  std::string named;
  if (internal::ReadClassesText(progId + "\\CLSID", nullptr, &named) &&
      ParseGuid(named) != ParseGuid(clsid)) {
    return true;  // another class owns this ProgID now
  }
  LONG rc = RegDeleteTree(HKEY_CLASSES_ROOT, progId.c_str());
  return rc == ERROR_SUCCESS || rc == ERROR_FILE_NOT_FOUND;
}

// Writes a class key with its server key (a library or a program) and its ProgIDs.
HRESULT WriteClass(REFCLSID id, const std::string& description, const std::string& progId,
                   const std::string& independent, const std::string& serverKey, const std::string& path,
                   const std::string& threadingModel) {
  const std::string clsid = FormatGuid(id);
  const std::string key = "CLSID\\" + clsid;
  // The class key is written anew, so nothing of an earlier registration stays.
  LONG rc = RegDeleteTree(HKEY_CLASSES_ROOT, key.c_str());
  if (rc != ERROR_SUCCESS && rc != ERROR_FILE_NOT_FOUND) return SELFREG_E_CLASS;
  const std::string server = key + "\\" + serverKey;
  bool ok = SetText(key, nullptr, description) && SetText(server, nullptr, path) &&
            (threadingModel.empty() || SetText(server, "ThreadingModel", threadingModel)) &&
            (progId.empty() || SetText(key + "\\ProgID", nullptr, progId)) &&
            (independent.empty() || SetText(key + "\\VersionIndependentProgID", nullptr, independent)) &&
            WriteProgId(progId, description, clsid, "") &&
            WriteProgId(independent, description, clsid, progId);
  return ok ? S_OK : SELFREG_E_CLASS;
}

// Removes the class key whole and the ProgID keys that name this CLSID.
HRESULT RemoveClass(REFCLSID id, const std::string& progId, const std::string& independent) {
  const std::string clsid = FormatGuid(id);
  bool ok = RemoveProgId(progId, clsid) && RemoveProgId(independent, clsid);
  const std::string key = "CLSID\\" + clsid;
  LONG rc = RegDeleteTree(HKEY_CLASSES_ROOT, key.c_str());
  ok = ok && (rc == ERROR_SUCCESS || rc == ERROR_FILE_NOT_FOUND);
  return ok ? S_OK : SELFREG_E_CLASS;
}

HRESULT RunExport(const std::string& path, const char* name) {
  void* handle = internal::OpenLibrary(path);
  if (!handle) return HRESULT_FROM_WIN32(ERROR_MOD_NOT_FOUND);
  auto fn = reinterpret_cast<LPFNREGISTERSERVER>(dlsym(handle, name));
  HRESULT hr = fn ? fn() : HRESULT_FROM_WIN32(ERROR_PROC_NOT_FOUND);
  dlclose(handle);
  return hr;
}

}  // namespace

HRESULT RegisterInprocServer(const InprocServerInfo& info) {
  return WriteClass(info.clsid, info.description, info.progId, info.versionIndependentProgId,
                    "InprocServer32", info.modulePath, info.threadingModel);
}

HRESULT UnregisterInprocServer(const InprocServerInfo& info) {
  return RemoveClass(info.clsid, info.progId, info.versionIndependentProgId);
}

HRESULT RegisterLocalServer(const LocalServerInfo& info) {
  return WriteClass(info.clsid, info.description, info.progId, info.versionIndependentProgId, "LocalServer32",
                    info.serverPath, "");
}

HRESULT UnregisterLocalServer(const LocalServerInfo& info) {
  return RemoveClass(info.clsid, info.progId, info.versionIndependentProgId);
}

std::string ModulePath(const void* address) {
  Dl_info info{};
  if (!dladdr(address, &info) || !info.dli_fname) return {};
  // The program itself may be listed without a name.
  std::filesystem::path named = *info.dli_fname ? info.dli_fname : "/proc/self/exe";
  std::error_code ec;
  std::filesystem::path path = std::filesystem::canonical(named, ec);
  return ec ? std::string(info.dli_fname) : path.string();
}

HRESULT RegisterServerLibrary(const std::string& path) { return RunExport(path, "DllRegisterServer"); }

HRESULT UnregisterServerLibrary(const std::string& path) { return RunExport(path, "DllUnregisterServer"); }

}  // namespace kt::com
