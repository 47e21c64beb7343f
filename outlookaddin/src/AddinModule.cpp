// The add-in library's exports: its class factory, its unload test and its
// registration.
#include "com/classes.h"

extern "C" {

HRESULT DllGetClassObject(REFCLSID, REFIID, LPVOID* ppv) {
  if (!ppv) return E_POINTER;
  *ppv = nullptr;
  return CLASS_E_CLASSNOTAVAILABLE;
}

HRESULT DllCanUnloadNow() { return S_OK; }
HRESULT DllRegisterServer() { return E_NOTIMPL; }
HRESULT DllUnregisterServer() { return E_NOTIMPL; }

}  // extern "C"
