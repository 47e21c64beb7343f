// The add-in library's exports: its class factory, its unload test and its
// registration (the two classes, the type library's keys and Office's
// add-in entry that makes Outlook load the add-in at every start).
#include <string>

#include "AddinConnection.h"
#include "WrapperLists.h"
#include "com/classes.h"
#include "outlook/office.h"
#include "win32/registry.h"

namespace {

using tessaroval_addin::CLSID_Application;
using tessaroval_addin::CLSID_OutAddIn;

// The key strings below repeat the GUIDs of the constants in AddinConnection.h and must name the
// same ones; nothing checks that they agree.
constexpr char kApplicationProgId[] = "Tessaroval.Application";
constexpr char kOutAddInProgId[] = "Tessaroval.OutAddIn";
constexpr char kLibidText[] = "{BA9A7EA2-0944-4856-B300-4198E807CD5C}";
constexpr char kTypeLibKey[] = "TypeLib\\{BA9A7EA2-0944-4856-B300-4198E807CD5C}";
constexpr char kApplicationClassKey[] = "CLSID\\{97D9BAE8-13B1-4732-9B5E-ED8BB59B0C4B}";
constexpr char kOutAddInClassKey[] = "CLSID\\{221CB6B0-EE95-49C9-BE95-F0A19FA78C2E}";
constexpr char kApplicationInterfaceKey[] = "Interface\\{8A6D7B91-38D9-4C99-B48E-D42DF649DDC1}";
constexpr char kOutAddInInterfaceKey[] = "Interface\\{B8885578-639F-482A-91BB-BB3519A61ACD}";

// The module path comes from the address of this function, so it names the library that contains
// this code. The description is simply the ProgID.
kt::com::InprocServerInfo Registration(REFCLSID clsid, const char* progId) {
  kt::com::InprocServerInfo info;
  info.clsid = clsid;
  info.description = progId;
  info.progId = progId;
  info.modulePath = kt::com::ModulePath(reinterpret_cast<const void*>(&Registration));
  info.threadingModel = "Apartment";
  return info;
}

// The length includes the terminating NUL, as REG_SZ data needs. A null name writes the key's
// default value.
bool SetText(HKEY key, const char* name, const std::string& text) {
  return RegSetValueEx(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                       static_cast<DWORD>(text.size() + 1)) == ERROR_SUCCESS;
}

// Creates <root>\<path> with a default text (none when `value` is null).
bool WriteKey(HKEY root, const std::string& path, const char* value) {
  // The key is closed whether or not the value was written.
  HKEY key = nullptr;
  if (RegCreateKeyEx(root, path.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_WRITE, nullptr, &key,
                     nullptr) != ERROR_SUCCESS) {
    return false;
  }
  const bool written = !value || SetText(key, nullptr, value);
  RegCloseKey(key);
  return written;
}

// The && chain stops at the first failure. Keys written before it stay in the registry.
bool WriteTypeLibKeys() {
  return WriteKey(HKEY_CLASSES_ROOT, std::string(kApplicationClassKey) + "\\TypeLib", kLibidText) &&
         WriteKey(HKEY_CLASSES_ROOT, std::string(kOutAddInClassKey) + "\\TypeLib", kLibidText) &&
         WriteKey(HKEY_CLASSES_ROOT, std::string(kTypeLibKey) + "\\1.0", "Tessaroval") &&
         WriteKey(HKEY_CLASSES_ROOT, kApplicationInterfaceKey, "_Application") &&
         WriteKey(HKEY_CLASSES_ROOT, std::string(kApplicationInterfaceKey) + "\\TypeLib", kLibidText) &&
         WriteKey(HKEY_CLASSES_ROOT, kOutAddInInterfaceKey, "_OutAddIn") &&
         WriteKey(HKEY_CLASSES_ROOT, std::string(kOutAddInInterfaceKey) + "\\TypeLib", kLibidText);
}

// Office looks up the add-in under the connection class's ProgID, so this must match
// kApplicationProgId's class.
std::string OfficeAddinKey() {
  return std::string(kt::office::kOutlookAddinsKey) + "\\" + kApplicationProgId;
}

// Written under the current user only. LoadBehavior must be a DWORD, unlike the two text values.
bool WriteOfficeAddin() {
  HKEY key = nullptr;
  if (RegCreateKeyEx(HKEY_CURRENT_USER, OfficeAddinKey().c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                     KEY_WRITE, nullptr, &key, nullptr) != ERROR_SUCCESS) {
    return false;
  }
  const DWORD load = kt::office::kLoadBehaviorStartup;
  const bool written = SetText(key, "FriendlyName", "Tessaroval") &&
                       SetText(key, "Description", "Outlook COM AddIn for Tessaroval") &&
                       RegSetValueEx(key, "LoadBehavior", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&load),
                                     sizeof load) == ERROR_SUCCESS;
  RegCloseKey(key);
  return written;
}

}  // namespace

extern "C" {

// *ppv is cleared first, so every failure leaves it null. An unknown CLSID gets
// CLASS_E_CLASSNOTAVAILABLE; otherwise the factory is asked for riid.
HRESULT DllGetClassObject(REFCLSID rclsid, REFIID riid, LPVOID* ppv) {
  if (!ppv) return E_POINTER;
  *ppv = nullptr;
  kt::com::ClassFactory::Creator create;
  if (rclsid == CLSID_Application) {
    create = tessaroval_addin::CreateApplicationObject;
  } else if (rclsid == CLSID_OutAddIn) {
    create = tessaroval_addin::CreateOutAddInObject;
  } else {
    return CLASS_E_CLASSNOTAVAILABLE;
  }
  ComPtr<kt::com::ClassFactory> factory = kt::com::Make<kt::com::ClassFactory>(create);
  return factory->QueryInterface(riid, ppv);
}

// Not while an object of the library lives, nor while the add-in object or a
// wrapper (each with event sinks of this library) is kept.
HRESULT DllCanUnloadNow() {
  using namespace tessaroval_addin;
  // gBaseClass stays set from OnConnection to OnDisconnection, so the library never unloads while
  // connected.
  const bool idle =
      LiveObjects() == 0 && !gBaseClass && gcolExplWrap().Count() == 0 && gcolInspWrap().Count() == 0;
  return idle ? S_OK : S_FALSE;
}

// Steps run in order and stop at the first failure. A class failure returns its own HRESULT,
// type-library keys return SELFREG_E_TYPELIB, and the Office entry returns SELFREG_E_CLASS.
HRESULT DllRegisterServer() {
  if (HRESULT hr = kt::com::RegisterInprocServer(Registration(CLSID_Application, kApplicationProgId));
      FAILED(hr)) {
    return hr;
  }
  if (HRESULT hr = kt::com::RegisterInprocServer(Registration(CLSID_OutAddIn, kOutAddInProgId)); FAILED(hr)) {
    return hr;
  }
  if (!WriteTypeLibKeys()) return SELFREG_E_TYPELIB;
  return WriteOfficeAddin() ? S_OK : SELFREG_E_CLASS;
}

// Every removal is tried even after a failure. The RegDeleteTree results are ignored, and the
// result is the first class's failure, or else the second's.
HRESULT DllUnregisterServer() {
  RegDeleteTree(HKEY_CURRENT_USER, OfficeAddinKey().c_str());
  const HRESULT first = kt::com::UnregisterInprocServer(Registration(CLSID_Application, kApplicationProgId));
  const HRESULT second = kt::com::UnregisterInprocServer(Registration(CLSID_OutAddIn, kOutAddInProgId));
  RegDeleteTree(HKEY_CLASSES_ROOT, kTypeLibKey);
  RegDeleteTree(HKEY_CLASSES_ROOT, kApplicationInterfaceKey);
  RegDeleteTree(HKEY_CLASSES_ROOT, kOutAddInInterfaceKey);
  return FAILED(first) ? first : second;
}

}  // extern "C"
