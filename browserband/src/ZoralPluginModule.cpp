// The band library's exports: its class factory, its unload test and its
// registration (the class, the type library's keys and the browser's
// toolbar value that makes the browser offer the band).
#include <string>

#include "ZoralPluginObj.h"
#include "ZoralPluginResources.h"
#include "com/classes.h"
#include "win32/registry.h"

namespace {

constexpr char kDescription[] = "Tessaroval Zentrimax";
// Under this key, the value named by the class id text is written with no data (see
// WriteToolbarValue).
constexpr char kToolbarKey[] = "Software\\Microsoft\\Internet Explorer\\Toolbar";
constexpr char kClsidText[] = "{CCB7F598-AC28-4238-93BC-51D30BFC8723}";
constexpr char kClassKey[] = "CLSID\\{CCB7F598-AC28-4238-93BC-51D30BFC8723}";
constexpr char kLibidText[] = "{40DBF82A-DD0E-4BD4-9CFE-58D63704F5D1}";
constexpr char kTypeLibKey[] = "TypeLib\\{40DBF82A-DD0E-4BD4-9CFE-58D63704F5D1}";
constexpr char kInterfaceKey[] = "Interface\\{3D13F24B-1E4A-45A8-AA97-0DA1463FD754}";

kt::com::InprocServerInfo Registration() {
  kt::com::InprocServerInfo info;
  info.clsid = CLSID_ZoralPluginObj;
  info.description = kDescription;
  info.progId = "ZoralPlugin.ZoralPluginObj.1";
  info.versionIndependentProgId = "ZoralPlugin.ZoralPluginObj";
  // The module's file is found from the address of a function inside it.
  info.modulePath = kt::com::ModulePath(reinterpret_cast<const void*>(&Registration));
  info.threadingModel = "Apartment";
  return info;
}

// Creates HKEY_CLASSES_ROOT\<path> with a default value (none when `value` is null).
bool WriteClassKey(const std::string& path, const char* value) {
  HKEY key = nullptr;
  if (RegCreateKeyEx(HKEY_CLASSES_ROOT, path.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_WRITE, nullptr,
                     &key, nullptr) != ERROR_SUCCESS) {
    return false;
  }
  LONG rc = ERROR_SUCCESS;
  if (value) {
    // The size counts the terminating zero, as REG_SZ data include it.
    rc = RegSetValueEx(key, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(value),
                       static_cast<DWORD>(std::char_traits<char>::length(value) + 1));
  }
  RegCloseKey(key);
  return rc == ERROR_SUCCESS;
}

// The toolbar value: set (empty REG_BINARY) or deleted; failures change nothing else.
void WriteToolbarValue(bool set) {
  HKEY key = nullptr;
  if (RegCreateKeyEx(HKEY_LOCAL_MACHINE, kToolbarKey, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_WRITE, nullptr,
                     &key, nullptr) != ERROR_SUCCESS) {
    return;
  }
  if (set) {
    // A REG_BINARY value of zero bytes.
    RegSetValueEx(key, kClsidText, 0, REG_BINARY, nullptr, 0);
  } else {
    RegDeleteValue(key, kClsidText);
  }
  RegCloseKey(key);
}

}  // namespace

extern "C" {

HRESULT DllGetClassObject(REFCLSID rclsid, REFIID riid, LPVOID* ppv) {
  if (!ppv) return E_POINTER;
  *ppv = nullptr;
  // Only the band's own class is served.
  if (rclsid != CLSID_ZoralPluginObj) return CLASS_E_CLASSNOTAVAILABLE;
  RegisterBandResources();
  ComPtr<kt::com::ClassFactory> factory =
      kt::com::Make<kt::com::ClassFactory>(kt::com::CreatorOf<CZoralPluginObj>(), &BandServerModule());
  // The factory answers for riid; the local ComPtr drops its own reference on return, leaving *ppv
  // with the factory when the query succeeds.
  return factory->QueryInterface(riid, ppv);
}

HRESULT DllCanUnloadNow() { return BandServerModule().CanUnloadNow(); }

HRESULT DllRegisterServer() {
  // The toolbar value is written first and its failure is not reported, so it stays even when the
  // server registration below fails.
  WriteToolbarValue(true);
  if (HRESULT hr = kt::com::RegisterInprocServer(Registration()); FAILED(hr)) return hr;
  const std::string clsid = kClassKey;
  // The && chain stops at the first key that fails, leaving the later ones unwritten; any such
  // failure returns SELFREG_E_TYPELIB.
  const bool written = WriteClassKey(clsid + "\\Programmable", nullptr) &&
                       WriteClassKey(clsid + "\\TypeLib", kLibidText) &&
                       WriteClassKey(std::string(kTypeLibKey) + "\\1.0", "ZoralPlugin 1.0 Type Library") &&
                       WriteClassKey(kInterfaceKey, "IZoralPluginObj");
  return written ? S_OK : SELFREG_E_TYPELIB;
}

HRESULT DllUnregisterServer() {
  // The toolbar value and the type library and interface trees are removed regardless of each
  // other's results; only the server unregistration's result is returned.
  WriteToolbarValue(false);
  const HRESULT hr = kt::com::UnregisterInprocServer(Registration());
  // RegDeleteTree also removes the "1.0" subkey written at registration.
  RegDeleteTree(HKEY_CLASSES_ROOT, kTypeLibKey);
  RegDeleteTree(HKEY_CLASSES_ROOT, kInterfaceKey);
  return hr;
}

}  // extern "C"
