// SAFEARRAY: the automation array, as the callers use it: one dimension, with
// elements of VT_VARIANT, VT_UI1 (bytes), VT_I2, VT_I4, VT_BOOL, VT_BSTR,
// VT_DATE, VT_ERROR, VT_DISPATCH or VT_UNKNOWN.
//
// An array owns its elements: SafeArrayPutElement stores a copy (a new BSTR,
// a new reference), SafeArrayGetElement hands out a copy, SafeArrayDestroy
// frees them. An array that is locked (SafeArrayLock, SafeArrayAccessData)
// cannot be destroyed (DISP_E_ARRAYISLOCKED). Indexes outside the bounds give
// DISP_E_BADINDEX.
#pragma once

#include "win32/variant.h"
#include "win32/wintypes.h"

struct SAFEARRAYBOUND {
  ULONG cElements;
  LONG lLbound;
};
using LPSAFEARRAYBOUND = SAFEARRAYBOUND*;

struct SAFEARRAY {
  USHORT cDims;
  USHORT fFeatures;
  ULONG cbElements;
  ULONG cLocks;
  void* pvData;
  SAFEARRAYBOUND rgsabound[1];
};
using LPSAFEARRAY = SAFEARRAY*;

#define FADF_HAVEVARTYPE 0x0080u
#define FADF_BSTR 0x0100u
#define FADF_UNKNOWN 0x0200u
#define FADF_DISPATCH 0x0400u
#define FADF_VARIANT 0x0800u

// Null for a kind not listed above, for cDims other than 1, or when out of memory.
SAFEARRAY* SafeArrayCreate(VARTYPE vt, UINT cDims, SAFEARRAYBOUND* rgsabound);
SAFEARRAY* SafeArrayCreateVector(VARTYPE vt, LONG lLbound, ULONG cElements);
HRESULT SafeArrayDestroy(SAFEARRAY* psa);
HRESULT SafeArrayCopy(SAFEARRAY* psa, SAFEARRAY** ppsaOut);

UINT SafeArrayGetDim(SAFEARRAY* psa);
UINT SafeArrayGetElemsize(SAFEARRAY* psa);
HRESULT SafeArrayGetVartype(SAFEARRAY* psa, VARTYPE* pvt);
HRESULT SafeArrayGetLBound(SAFEARRAY* psa, UINT nDim, LONG* plLbound);
HRESULT SafeArrayGetUBound(SAFEARRAY* psa, UINT nDim, LONG* plUbound);

HRESULT SafeArrayLock(SAFEARRAY* psa);
HRESULT SafeArrayUnlock(SAFEARRAY* psa);
HRESULT SafeArrayAccessData(SAFEARRAY* psa, void** ppvData);
HRESULT SafeArrayUnaccessData(SAFEARRAY* psa);

// rgIndices holds one index per dimension. For SafeArrayGetElement pv points
// at storage of the element's kind (a VARIANT, a BSTR, a BYTE, an interface
// pointer), which receives a copy. For SafeArrayPutElement pv points at the
// value, except that a BSTR, IDispatch or IUnknown element is passed as the
// pointer itself, as on Windows.
HRESULT SafeArrayGetElement(SAFEARRAY* psa, LONG* rgIndices, void* pv);
HRESULT SafeArrayPutElement(SAFEARRAY* psa, LONG* rgIndices, void* pv);
