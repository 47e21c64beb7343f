// Class lookup and creation: CLSIDFromProgID, CoGetClassObject, CoCreateInstance.
#include <cstring>
#include <vector>

#include "com/failure.h"
#include "remote_client.h"
#include "runtime_internal.h"
#include "text_codec.h"
#include "win32/files.h"
#include "win32/registry.h"

namespace kt::com::internal {

// Reads the text stored under the HKEY_CLASSES_ROOT subkey, where a null `value` means the key's
// default value. It returns true only when the read succeeds and the value is REG_SZ. On any
// successful read `out` is filled, even when the type check then makes the result false.
bool ReadClassesText(const std::string& subkey, const char* value, std::string* out) {
  HKEY key = nullptr;
  if (RegOpenKeyEx(HKEY_CLASSES_ROOT, subkey.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
  std::vector<char> buffer(256);
  DWORD type = 0;
  LONG rc;
  for (;;) {
    DWORD size = static_cast<DWORD>(buffer.size());
    rc = RegQueryValueEx(key, value, nullptr, &type, reinterpret_cast<BYTE*>(buffer.data()), &size);
    // ERROR_MORE_DATA reports the needed size in `size`, so the buffer grows to it and the query
    // runs again. If that size is not larger than the buffer, the loop stops and the failing code
    // is returned.
    if (rc == ERROR_MORE_DATA && size > buffer.size()) {
      buffer.resize(size);
      continue;
    }
    // strnlen drops the stored terminating NUL and anything after it. The `size` bound keeps an
    // unterminated value from being read past its end.
    if (rc == ERROR_SUCCESS) out->assign(buffer.data(), strnlen(buffer.data(), size));
    break;
  }
  RegCloseKey(key);
  return rc == ERROR_SUCCESS && type == REG_SZ;
}

}  // namespace kt::com::internal

namespace {

using kt::com::internal::ReadClassesText;

// The class object from the first place that provides the class (see com.h).
HRESULT FindClassObject(REFCLSID clsid, DWORD context, REFIID riid, void** ppv) {
  // The search order is: classes the process registered itself, then InprocServer32 (inproc
  // context only), then LocalServer32 (local context only). A class found in none of them gives
  // REGDB_E_CLASSNOTREG.
  if (ComPtr<IClassFactory> factory = kt::com::internal::FindProcessClass(clsid)) {
    return factory->QueryInterface(riid, ppv);
  }
  // The key is "CLSID\\" followed by the GUID in FormatGuid's text form. Both server subkeys hang
  // under it.
  const std::string key = "CLSID\\" + kt::com::FormatGuid(clsid);
  std::string server;
  // An empty InprocServer32 path does not count as registered, so the lookup falls through to the
  // local server check.
  if ((context & CLSCTX_INPROC_SERVER) && ReadClassesText(key + "\\InprocServer32", nullptr, &server) &&
      !server.empty()) {
    return kt::com::internal::GetLibraryClassObject(kt::files::NativePath(server), clsid, riid, ppv);
  }
  if ((context & CLSCTX_LOCAL_SERVER) && ReadClassesText(key + "\\LocalServer32", nullptr, &server)) {
    auto activator = kt::com::internal::FindLocalServerActivator(clsid);
    // When no activator is registered for this class, the class object is requested through the
    // remote client instead.
    if (!activator) return kt::com::remote::GetRemoteClassObject(clsid, riid, ppv);
    return activator->GetClassObject(clsid, server, riid, ppv);
  }
  return REGDB_E_CLASSNOTREG;
}

// The common start of both creation calls.
HRESULT BeginCreation(REFCLSID clsid, void** ppv) {
  *ppv = nullptr;
  // `*ppv` has already been nulled, so every failure from here on leaves the caller with null. The
  // thread must be initialised before the injected-failure hook is consulted.
  if (!kt::com::internal::ThreadInitialized()) return CO_E_NOTINITIALIZED;
  return kt::com::InjectedFailure(kt::com::Call::Create, &clsid);
}

}  // namespace

HRESULT CLSIDFromProgID(LPCOLESTR lpszProgID, LPCLSID lpclsid) {
  if (!lpszProgID || !lpclsid) return E_INVALIDARG;
  std::u16string_view wide(lpszProgID);
  // A ProgID names one key, in the page its registration was written in
  // (the ANSI page, UTF-8): a lone surrogate, or a path, names none.
  const std::string name = kt::com::codec::EncodeUtf8(wide);
  // The name is encoded to UTF-8 and then strictly decoded back. A lone surrogate either fails
  // that decode or does not round-trip to the same text, so it is rejected, as is any backslash,
  // which would reach a nested key.
  std::u16string back;
  if (wide.empty() || !kt::com::codec::DecodeUtf8(name, true, back) || back != wide ||
      name.find('\\') != std::string::npos) {
    return CO_E_CLASSSTRING;
  }
  std::string text;
  // The registry's ProgID\CLSID default value is tried first. A text that does not parse as a GUID
  // falls through to the ProgIDs the process registered.
  if (ReadClassesText(name + "\\CLSID", nullptr, &text)) {
    if (std::optional<GUID> clsid = kt::com::ParseGuid(text)) {
      *lpclsid = *clsid;
      return S_OK;
    }
  }
  if (std::optional<CLSID> clsid = kt::com::internal::FindProcessProgId(name)) {
    *lpclsid = *clsid;
    return S_OK;
  }
  return CO_E_CLASSSTRING;
}

HRESULT CoGetClassObject(REFCLSID rclsid, DWORD dwClsContext, LPVOID, REFIID riid, LPVOID* ppv) {
  // A null `ppv` gives E_INVALIDARG here, where CoCreateInstance answers E_POINTER. The
  // server-info argument is ignored.
  if (!ppv) return E_INVALIDARG;
  if (HRESULT hr = BeginCreation(rclsid, ppv); FAILED(hr)) return hr;
  return FindClassObject(rclsid, dwClsContext, riid, ppv);
}

HRESULT CoCreateInstance(REFCLSID rclsid, LPUNKNOWN pUnkOuter, DWORD dwClsContext, REFIID riid, LPVOID* ppv) {
  if (!ppv) return E_POINTER;
  if (HRESULT hr = BeginCreation(rclsid, ppv); FAILED(hr)) return hr;
  ComPtr<IClassFactory> factory;
  // The class object is always asked for IClassFactory. The caller's `riid` and `pUnkOuter` go
  // only to CreateInstance.
  HRESULT hr = FindClassObject(rclsid, dwClsContext, IID_IClassFactory, factory.ReleaseAndGetVoidAddressOf());
  if (FAILED(hr)) return hr;
  return factory->CreateInstance(pUnkOuter, riid, ppv);
}
