// The generic class factory and object identity.
#include "com/object.h"

namespace kt::com {

HRESULT ClassFactory::CreateInstance(IUnknown* outer, REFIID riid, void** ppv) {
  if (!ppv) return E_POINTER;
  *ppv = nullptr;
  // Aggregation is refused before create_ runs.
  if (outer) return CLASS_E_NOAGGREGATION;
  // create_ receives riid and a ppv already set to null.
  return create_(riid, ppv);
}

HRESULT ClassFactory::LockServer(BOOL lock) {
  // Without a module, LockServer succeeds and does nothing.
  if (module_) {
    if (lock) {
      module_->Lock();
    } else {
      module_->Unlock();
    }
  }
  return S_OK;
}

bool IsSameObject(IUnknown* a, IUnknown* b) {
  // Two nulls are the same object; a null and a non-null are not.
  if (!a || !b) return a == b;
  ComPtr<IUnknown> ia, ib;
  // Identity is compared through each object's IUnknown pointer, not the pointers passed in.
  if (FAILED(a->QueryInterface(IID_IUnknown, ia.ReleaseAndGetVoidAddressOf())) ||
      FAILED(b->QueryInterface(IID_IUnknown, ib.ReleaseAndGetVoidAddressOf()))) {
    return false;
  }
  // Both references are released as ia and ib go out of scope.
  return ia == ib;
}

}  // namespace kt::com
