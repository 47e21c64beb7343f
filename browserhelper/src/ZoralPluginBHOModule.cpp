// The helper library's exports: its class factory, its unload test and its
// registration (the class from the registry script, and the type library).
//
// The type library is registered by its keys under HKEY_CLASSES_ROOT
// (TypeLib\{LIBID}\<version> with its help string, Interface\{IID}): the
// object runtime reads no type libraries, so the keys are all there is of it.
#include <string>

#include "IEBHOObj.h"
#include "ZoralPluginBHOResources.h"
#include "com/classes.h"

namespace {

std::string TypeLibKey() { return "TypeLib\\" + kt::com::FormatGuid(HelperTypeLibrary().libid); }
std::string InterfaceKey() { return "Interface\\" + kt::com::FormatGuid(HelperTypeLibrary().iid); }

bool SetDefault(const std::string& path, const char* text) {
  HKEY key = nullptr;
  if (RegCreateKeyEx(HKEY_CLASSES_ROOT, path.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_WRITE, nullptr,
                     &key, nullptr) != ERROR_SUCCESS) {
    return false;
  }
  const LONG rc = RegSetValueEx(key, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(text),
                                static_cast<DWORD>(std::char_traits<char>::length(text) + 1));
  RegCloseKey(key);
  return rc == ERROR_SUCCESS;
}

bool Deleted(LONG rc) { return rc == ERROR_SUCCESS || rc == ERROR_FILE_NOT_FOUND; }

HRESULT RegisterTypeLibrary() {
  const TypeLibraryInfo& lib = HelperTypeLibrary();
  const std::string libid = kt::com::FormatGuid(lib.libid);
  const std::string iface = InterfaceKey();
  const bool ok = SetDefault(TypeLibKey() + "\\" + lib.version, lib.help_string) &&
                  SetDefault(iface, lib.interface_name) && SetDefault(iface + "\\TypeLib", libid.c_str());
  return ok ? S_OK : SELFREG_E_TYPELIB;
}

HRESULT UnregisterTypeLibrary() {
  const bool ok = Deleted(RegDeleteTree(HKEY_CLASSES_ROOT, InterfaceKey().c_str())) &&
                  Deleted(RegDeleteTree(HKEY_CLASSES_ROOT, TypeLibKey().c_str()));
  return ok ? S_OK : SELFREG_E_TYPELIB;
}

}  // namespace

extern "C" {

HRESULT DllGetClassObject(REFCLSID rclsid, REFIID riid, LPVOID* ppv) {
  if (!ppv) return E_POINTER;
  *ppv = nullptr;
  if (rclsid != CLSID_IEBHOObj) return CLASS_E_CLASSNOTAVAILABLE;
  ComPtr<kt::com::ClassFactory> factory =
      kt::com::Make<kt::com::ClassFactory>(kt::com::CreatorOf<IEBHOObj>(), &HelperServerModule());
  return factory->QueryInterface(riid, ppv);
}

HRESULT DllCanUnloadNow() { return HelperServerModule().CanUnloadNow(); }

HRESULT DllRegisterServer() {
  const std::string module = kt::com::ModulePath(reinterpret_cast<const void*>(&DllRegisterServer));
  if (HRESULT hr = RegisterScript(HelperRegistryScript(), module); FAILED(hr)) return hr;
  if (HRESULT hr = RegisterTypeLibrary(); FAILED(hr)) {
    // A class without its type library is not left registered.
    UnregisterScript(HelperRegistryScript());
    UnregisterTypeLibrary();
    return hr;
  }
  return S_OK;
}

HRESULT DllUnregisterServer() {
  const HRESULT hr = UnregisterScript(HelperRegistryScript());
  const HRESULT lib = UnregisterTypeLibrary();
  return FAILED(hr) ? hr : lib;
}

}  // extern "C"
