// One-dimensional SAFEARRAYs. The descriptor is allocated with room for a
// VARTYPE in front of it (FADF_HAVEVARTYPE), as Windows keeps it, and the
// elements in a block of their own.
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <new>

#include "variant_internal.h"
#include "win32/dispatch.h"
#include "win32/safearray.h"

namespace {

// The descriptor block: the element kind, then the SAFEARRAY.
struct Block {
  // Kept in front of the SAFEARRAY so that KindOf can recover the element kind from the array
  // pointer alone.
  VARTYPE vt;
  SAFEARRAY array;
};

// Steps back from the SAFEARRAY by its offset inside Block. This holds only for arrays made by
// SafeArrayCreate here, which always allocates a whole Block.
Block* BlockOf(SAFEARRAY* psa) {
  return reinterpret_cast<Block*>(reinterpret_cast<char*>(psa) - offsetof(Block, array));
}

// Bytes per element as stored in pvData; 0 for any kind not listed.
ULONG ElementSize(VARTYPE vt) {
  switch (vt) {
    case VT_UI1:
      return 1;
    case VT_I2:
    case VT_BOOL:
      return 2;
    case VT_I4:
    case VT_R4:
    case VT_ERROR:
      return 4;
    case VT_R8:
    case VT_DATE:
      return 8;
    case VT_BSTR:
    case VT_DISPATCH:
    case VT_UNKNOWN:
      return sizeof(void*);
    case VT_VARIANT:
      return sizeof(VARIANT);
    default:
      return 0;
  }
}

// FADF_HAVEVARTYPE is always set, plus the one flag that marks elements owning a string, interface
// or variant.
USHORT FeaturesOf(VARTYPE vt) {
  USHORT f = FADF_HAVEVARTYPE;
  if (vt == VT_BSTR) f |= FADF_BSTR;
  if (vt == VT_UNKNOWN) f |= FADF_UNKNOWN;
  if (vt == VT_DISPATCH) f |= FADF_DISPATCH;
  if (vt == VT_VARIANT) f |= FADF_VARIANT;
  return f;
}

VARTYPE KindOf(SAFEARRAY* psa) { return BlockOf(psa)->vt; }

// The index is widened to size_t before the multiply so the product cannot wrap in ULONG. There is
// no bounds check; callers pass an index from IndexOf or a loop below cElements.
void* ElementAt(SAFEARRAY* psa, ULONG i) {
  return static_cast<char*>(psa->pvData) + size_t{i} * psa->cbElements;
}

// Frees what the element owns, leaving it zero.
void ClearElement(VARTYPE vt, void* element) {
  if (vt == VT_BSTR) {
    SysFreeString(*static_cast<BSTR*>(element));
  } else if (vt == VT_DISPATCH || vt == VT_UNKNOWN) {
    if (auto* unk = *static_cast<IUnknown**>(element)) unk->Release();
  } else if (vt == VT_VARIANT) {
    VariantClear(static_cast<VARIANT*>(element));
  }
  // Zeroing after the free leaves a null BSTR, a null pointer or a VT_EMPTY variant, so clearing
  // the same element again does nothing.
  std::memset(element, 0, ElementSize(vt));
}

// Copies `from` (an element value as the array stores it) into empty storage `to`.
HRESULT CopyElement(VARTYPE vt, const void* from, void* to) {
  if (vt == VT_BSTR) {
    BSTR text = *static_cast<const BSTR*>(from);
    // A null BSTR is copied as null rather than as an allocated empty string.
    BSTR copy = nullptr;
    if (text) {
      copy = SysAllocStringLen(text, SysStringLen(text));
      if (!copy) return E_OUTOFMEMORY;
    }
    *static_cast<BSTR*>(to) = copy;
    return S_OK;
  }
  if (vt == VT_DISPATCH || vt == VT_UNKNOWN) {
    IUnknown* unk = *static_cast<IUnknown* const*>(from);
    if (unk) unk->AddRef();
    *static_cast<IUnknown**>(to) = unk;
    return S_OK;
  }
  if (vt == VT_VARIANT) {
    // `to` may be raw storage, such as the `fresh` buffer in SafeArrayPutElement, so it is made
    // empty before VariantCopy works on it.
    VariantInit(static_cast<VARIANT*>(to));
    return VariantCopy(static_cast<VARIANT*>(to), static_cast<const VARIANT*>(from));
  }
  std::memcpy(to, from, ElementSize(vt));
  return S_OK;
}

HRESULT IndexOf(SAFEARRAY* psa, LONG* rgIndices, ULONG* index) {
  if (!psa || !rgIndices) return E_INVALIDARG;
  // Only the first index is read, since arrays here have one dimension. The subtraction is done in
  // long long so it cannot overflow: index -2147483648 with lower bound 1 gives -2147483649, which
  // is refused as negative.
  long long offset = static_cast<long long>(rgIndices[0]) - psa->rgsabound[0].lLbound;
  if (offset < 0 || offset >= psa->rgsabound[0].cElements) return DISP_E_BADINDEX;
  *index = static_cast<ULONG>(offset);
  return S_OK;
}

}  // namespace

SAFEARRAY* SafeArrayCreate(VARTYPE vt, UINT cDims, SAFEARRAYBOUND* rgsabound) {
  if (cDims != 1 || !rgsabound || !kt::com::internal::ValidElementType(vt)) return nullptr;
  ULONG size = ElementSize(vt);
  ULONG count = rgsabound[0].cElements;
  // This caps the data block at 0x7FFFFFFF bytes; for 8-byte elements the largest count is
  // 268435455.
  if (count > 0x7FFFFFFFu / size) return nullptr;
  // calloc leaves cLocks and the remaining descriptor fields zero.
  auto* block = static_cast<Block*>(std::calloc(1, sizeof(Block)));
  if (!block) return nullptr;
  block->vt = vt;
  SAFEARRAY* psa = &block->array;
  psa->cDims = 1;
  psa->fFeatures = FeaturesOf(vt);
  psa->cbElements = size;
  psa->rgsabound[0] = rgsabound[0];
  // An empty array still gets a one-element block so pvData is never null. Zeroed memory means
  // every element starts as null or VT_EMPTY.
  psa->pvData = std::calloc(count == 0 ? 1 : count, size);
  if (!psa->pvData) {
    std::free(block);
    return nullptr;
  }
  return psa;
}

SAFEARRAY* SafeArrayCreateVector(VARTYPE vt, LONG lLbound, ULONG cElements) {
  SAFEARRAYBOUND bound{cElements, lLbound};
  return SafeArrayCreate(vt, 1, &bound);
}

HRESULT SafeArrayDestroy(SAFEARRAY* psa) {
  if (!psa) return S_OK;
  // A locked array is refused and nothing is freed.
  if (psa->cLocks > 0) return DISP_E_ARRAYISLOCKED;
  VARTYPE vt = KindOf(psa);
  for (ULONG i = 0; i < psa->rgsabound[0].cElements; ++i) ClearElement(vt, ElementAt(psa, i));
  std::free(psa->pvData);
  std::free(BlockOf(psa));
  return S_OK;
}

HRESULT SafeArrayCopy(SAFEARRAY* psa, SAFEARRAY** ppsaOut) {
  if (!ppsaOut) return E_INVALIDARG;
  *ppsaOut = nullptr;
  if (!psa) return S_OK;
  VARTYPE vt = KindOf(psa);
  // The copy takes the same bounds and copies each element deeply. On failure the partly filled
  // copy is destroyed; its untouched zero elements clear harmlessly.
  SAFEARRAY* copy = SafeArrayCreate(vt, 1, psa->rgsabound);
  if (!copy) return E_OUTOFMEMORY;
  for (ULONG i = 0; i < psa->rgsabound[0].cElements; ++i) {
    if (HRESULT hr = CopyElement(vt, ElementAt(psa, i), ElementAt(copy, i)); FAILED(hr)) {
      SafeArrayDestroy(copy);
      return hr;
    }
  }
  *ppsaOut = copy;
  return S_OK;
}

UINT SafeArrayGetDim(SAFEARRAY* psa) { return psa ? psa->cDims : 0; }

UINT SafeArrayGetElemsize(SAFEARRAY* psa) { return psa ? psa->cbElements : 0; }

HRESULT SafeArrayGetVartype(SAFEARRAY* psa, VARTYPE* pvt) {
  if (!psa || !pvt) return E_INVALIDARG;
  *pvt = KindOf(psa);
  return S_OK;
}

HRESULT SafeArrayGetLBound(SAFEARRAY* psa, UINT nDim, LONG* plLbound) {
  if (!psa || !plLbound) return E_INVALIDARG;
  if (nDim != 1) return DISP_E_BADINDEX;
  *plLbound = psa->rgsabound[0].lLbound;
  return S_OK;
}

HRESULT SafeArrayGetUBound(SAFEARRAY* psa, UINT nDim, LONG* plUbound) {
  if (!psa || !plUbound) return E_INVALIDARG;
  if (nDim != 1) return DISP_E_BADINDEX;
  *plUbound =
      static_cast<LONG>(static_cast<long long>(psa->rgsabound[0].lLbound) + psa->rgsabound[0].cElements - 1);
  return S_OK;
}

HRESULT SafeArrayLock(SAFEARRAY* psa) {
  if (!psa) return E_INVALIDARG;
  ++psa->cLocks;
  return S_OK;
}

HRESULT SafeArrayUnlock(SAFEARRAY* psa) {
  if (!psa) return E_INVALIDARG;
  // Unlocking an array that holds no lock fails instead of wrapping cLocks.
  if (psa->cLocks == 0) return E_UNEXPECTED;
  --psa->cLocks;
  return S_OK;
}

// Each access adds a lock; without the matching SafeArrayUnaccessData, SafeArrayDestroy keeps
// refusing the array.
HRESULT SafeArrayAccessData(SAFEARRAY* psa, void** ppvData) {
  if (!psa || !ppvData) return E_INVALIDARG;
  SafeArrayLock(psa);
  *ppvData = psa->pvData;
  return S_OK;
}

HRESULT SafeArrayUnaccessData(SAFEARRAY* psa) { return SafeArrayUnlock(psa); }

HRESULT SafeArrayGetElement(SAFEARRAY* psa, LONG* rgIndices, void* pv) {
  ULONG i = 0;
  if (HRESULT hr = IndexOf(psa, rgIndices, &i); FAILED(hr)) return hr;
  if (!pv) return E_INVALIDARG;
  // The caller owns what pv receives: a new BSTR, an added reference, or a copied VARIANT.
  return CopyElement(KindOf(psa), ElementAt(psa, i), pv);
}

HRESULT SafeArrayPutElement(SAFEARRAY* psa, LONG* rgIndices, void* pv) {
  ULONG i = 0;
  if (HRESULT hr = IndexOf(psa, rgIndices, &i); FAILED(hr)) return hr;
  VARTYPE vt = KindOf(psa);
  // A BSTR or interface element is passed as the pointer itself.
  BSTR text = nullptr;
  IUnknown* object = nullptr;
  const void* value = pv;
  // A BSTR or interface pointer is wrapped in a local variable so that CopyElement can read it the
  // same way it reads stored elements.
  if (vt == VT_BSTR) {
    text = static_cast<BSTR>(pv);
    value = &text;
  } else if (vt == VT_DISPATCH || vt == VT_UNKNOWN) {
    object = static_cast<IUnknown*>(pv);
    value = &object;
  } else if (!pv) {
    return E_INVALIDARG;
  }
  // Sized for the largest element kind, VARIANT.
  alignas(VARIANT) unsigned char fresh[sizeof(VARIANT)];
  // The new value is copied before the old one is cleared. A failed copy therefore leaves the
  // element intact, and putting the element's own BSTR or object still works.
  if (HRESULT hr = CopyElement(vt, value, fresh); FAILED(hr)) return hr;
  ClearElement(vt, ElementAt(psa, i));
  std::memcpy(ElementAt(psa, i), fresh, ElementSize(vt));
  return S_OK;
}
