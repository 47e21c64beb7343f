// The wire format of out-of-process automation.
//
// A host listens on one Unix stream socket per class it serves,
// <runtime>/com/{CLSID}.sock (the folder 0700, owned by the user). Both ends
// check that the peer runs as the same user (SO_PEERCRED).
//
// Every message is a frame: u32 body length (at most kMaxMessage), then the
// body, whose first byte is its Kind. Integers are little-endian; a double is
// its IEEE-754 bits as u64; a GUID is its 16 bytes in memory order; a text is
// u32 count of UTF-16 units, then the units (u16 each).
//
//   Hello          u8 1, u32 magic "KTCO", u16 version, u64 host instance id
//                  (sent by the host on accept; a client holds one connection
//                  per host instance, whichever class socket it came through)
//   Create         u8 2, u32 seq, GUID clsid
//   Invoke         u8 3, u32 seq, u64 object, i32 dispid, u16 flags,
//                  u8 wants result, u32 n, n values (DISPPARAMS order: last
//                  argument first), u32 m (m <= n), m i32 named dispids
//   GetIDsOfNames  u8 4, u32 seq, u64 object, u32 n, n texts
//   Release        u8 5, u64 object, u32 references given back (no answer)
//   Reply          u8 6, u32 seq of the request, i32 HRESULT, then
//                    to Create:        an object reference (below)
//                    to Invoke:        u8 has result, [value], u32 argErr,
//                                      u8 has EXCEPINFO, [source, description,
//                                      help file (texts), u32 help context,
//                                      u16 code, i32 scode]
//                    to GetIDsOfNames: u32 n, n i32 dispids
//
// A value is u16 vt, then by kind:
//   VT_EMPTY, VT_NULL  nothing
//   VT_I2, VT_BOOL     u16          VT_UI1  u8
//   VT_I4, VT_ERROR    i32          VT_R4   f32 bits as u32
//   VT_R8, VT_DATE     f64          VT_BSTR text
//   VT_DISPATCH, VT_UNKNOWN  an object reference
//   VT_ARRAY | kind    i32 lower bound, u32 count, count elements of that
//                      kind written as above (VT_VARIANT elements as whole
//                      values); arrays of variants nest at most kMaxDepth deep
// VT_BYREF values travel as the value they refer to (the callee's writes to
// them do not come back).
//
// An object reference is u64 id (0: null). From the host it names an object
// of the host, followed by u8 1 when the object answers IDispatch (else 0);
// each one the host sends counts one reference of the connection, which the
// client gives back with Release. From the client it must name an object the
// host gave this connection (the host passes its own object to the call);
// objects of the client itself cannot be passed (DISP_E_TYPEMISMATCH).
#include "remote_wire.h"

#include <cstring>

#include "win32/safearray.h"

namespace kt::com::wire {

void Writer::U16(std::uint16_t v) {
  U8(static_cast<std::uint8_t>(v));
  U8(static_cast<std::uint8_t>(v >> 8));
}
void Writer::U32(std::uint32_t v) {
  U16(static_cast<std::uint16_t>(v));
  U16(static_cast<std::uint16_t>(v >> 16));
}
void Writer::U64(std::uint64_t v) {
  U32(static_cast<std::uint32_t>(v));
  U32(static_cast<std::uint32_t>(v >> 32));
}
void Writer::F64(double v) {
  std::uint64_t bits;
  std::memcpy(&bits, &v, sizeof bits);
  U64(bits);
}
void Writer::Guid(const GUID& g) {
  const auto* p = reinterpret_cast<const std::uint8_t*>(&g);
  bytes_.insert(bytes_.end(), p, p + sizeof(GUID));
}
void Writer::Text(std::u16string_view text) {
  U32(static_cast<std::uint32_t>(text.size()));
  for (char16_t c : text) U16(static_cast<std::uint16_t>(c));
}

bool Reader::Take(void* out, std::size_t n) {
  if (!ok_ || size_ - pos_ < n) {
    ok_ = false;
    return false;
  }
  std::memcpy(out, data_ + pos_, n);
  pos_ += n;
  return true;
}
bool Reader::U8(std::uint8_t* v) { return Take(v, 1); }
bool Reader::U16(std::uint16_t* v) {
  std::uint8_t b[2];
  if (!Take(b, 2)) return false;
  *v = static_cast<std::uint16_t>(b[0] | (b[1] << 8));
  return true;
}
bool Reader::U32(std::uint32_t* v) {
  std::uint16_t lo, hi;
  if (!U16(&lo) || !U16(&hi)) return false;
  *v = lo | (static_cast<std::uint32_t>(hi) << 16);
  return true;
}
bool Reader::U64(std::uint64_t* v) {
  std::uint32_t lo, hi;
  if (!U32(&lo) || !U32(&hi)) return false;
  *v = lo | (static_cast<std::uint64_t>(hi) << 32);
  return true;
}
bool Reader::I32(std::int32_t* v) {
  std::uint32_t u;
  if (!U32(&u)) return false;
  *v = static_cast<std::int32_t>(u);
  return true;
}
bool Reader::F64(double* v) {
  std::uint64_t bits;
  if (!U64(&bits)) return false;
  std::memcpy(v, &bits, sizeof bits);
  return true;
}
bool Reader::Guid(GUID* g) { return Take(g, sizeof(GUID)); }
bool Reader::Count(std::uint32_t* count, std::size_t minItemSize) {
  if (!U32(count)) return false;
  if (minItemSize && *count > Left() / minItemSize) ok_ = false;
  return ok_;
}
bool Reader::Text(std::u16string* text) {
  std::uint32_t n;
  if (!Count(&n, 2)) return false;
  text->resize(n);
  for (std::uint32_t i = 0; i < n; ++i) {
    std::uint16_t c;
    if (!U16(&c)) return false;
    (*text)[i] = static_cast<char16_t>(c);
  }
  return true;
}

namespace {

bool ArrayElementKind(VARTYPE kind) {
  switch (kind) {
    case VT_VARIANT:
    case VT_I2:
    case VT_I4:
    case VT_UI1:
    case VT_BOOL:
    case VT_BSTR:
    case VT_DATE:
    case VT_ERROR:
    case VT_DISPATCH:
    case VT_UNKNOWN:
      return true;
    default:
      return false;
  }
}

// The least number of bytes one element of `kind` takes on the wire.
std::size_t MinElementSize(VARTYPE kind) {
  switch (kind) {
    case VT_UI1:
      return 1;
    case VT_I2:
    case VT_BOOL:
    case VT_VARIANT:
      return 2;
    default:
      return 4;
  }
}

HRESULT WriteValue(Writer& w, const VARIANT& value, ObjectCodec& objects, int depth);

// Writes the payload of one scalar of `kind` held in the variant's union.
HRESULT WriteScalar(Writer& w, VARTYPE kind, const VARIANT& v, ObjectCodec& objects) {
  switch (kind) {
    case VT_EMPTY:
    case VT_NULL:
      return S_OK;
    case VT_I2:
      w.U16(static_cast<std::uint16_t>(v.iVal));
      return S_OK;
    case VT_BOOL:
      w.U16(static_cast<std::uint16_t>(v.boolVal));
      return S_OK;
    case VT_UI1:
      w.U8(v.bVal);
      return S_OK;
    case VT_I4:
      w.I32(v.lVal);
      return S_OK;
    case VT_ERROR:
      w.I32(v.scode);
      return S_OK;
    case VT_R4: {
      std::uint32_t bits;
      std::memcpy(&bits, &v.fltVal, sizeof bits);
      w.U32(bits);
      return S_OK;
    }
    case VT_R8:
      w.F64(v.dblVal);
      return S_OK;
    case VT_DATE:
      w.F64(v.date);
      return S_OK;
    case VT_BSTR:
      w.Text(std::u16string_view(v.bstrVal ? v.bstrVal : u"", v.bstrVal ? SysStringLen(v.bstrVal) : 0));
      return S_OK;
    case VT_DISPATCH:
    case VT_UNKNOWN:
      return objects.WriteObject(w, v.punkVal);
    default:
      return DISP_E_BADVARTYPE;
  }
}

HRESULT WriteArray(Writer& w, VARTYPE kind, SAFEARRAY* array, ObjectCodec& objects, int depth) {
  if (!ArrayElementKind(kind)) return DISP_E_BADVARTYPE;
  LONG lower = 0, upper = -1;
  if (array) {
    VARTYPE held = VT_EMPTY;
    if (SafeArrayGetDim(array) != 1 || FAILED(SafeArrayGetVartype(array, &held)) || held != kind ||
        FAILED(SafeArrayGetLBound(array, 1, &lower)) || FAILED(SafeArrayGetUBound(array, 1, &upper))) {
      return DISP_E_BADVARTYPE;
    }
  }
  const std::uint32_t count = upper >= lower ? static_cast<std::uint32_t>(upper - lower + 1) : 0;
  w.I32(lower);
  w.U32(count);
  for (std::uint32_t i = 0; i < count; ++i) {
    LONG index = lower + static_cast<LONG>(i);
    VARIANT element;
    VariantInit(&element);
    HRESULT hr;
    if (kind == VT_VARIANT) {
      hr = SafeArrayGetElement(array, &index, &element);
      if (SUCCEEDED(hr)) hr = WriteValue(w, element, objects, depth + 1);
    } else {
      hr = SafeArrayGetElement(array, &index, &element.lVal);  // the union holds any scalar
      if (SUCCEEDED(hr)) {
        element.vt = kind;
        hr = WriteScalar(w, kind, element, objects);
      }
    }
    VariantClear(&element);
    if (FAILED(hr)) return hr;
  }
  return S_OK;
}

HRESULT WriteValue(Writer& w, const VARIANT& value, ObjectCodec& objects, int depth) {
  if (depth > kMaxDepth) return DISP_E_BADVARTYPE;
  if (value.vt & VT_BYREF) {
    VARIANT plain;
    VariantInit(&plain);
    HRESULT hr = VariantCopyInd(&plain, &value);
    if (SUCCEEDED(hr)) hr = WriteValue(w, plain, objects, depth);
    VariantClear(&plain);
    return hr;
  }
  w.U16(value.vt);
  if (value.vt & VT_ARRAY) {
    return WriteArray(w, static_cast<VARTYPE>(value.vt & VT_TYPEMASK), value.parray, objects, depth);
  }
  return WriteScalar(w, value.vt, value, objects);
}

HRESULT ReadValue(Reader& r, VARIANT* out, ObjectCodec& objects, int depth);

// Reads the payload of one scalar of `kind` into the variant's union.
HRESULT ReadScalar(Reader& r, VARTYPE kind, VARIANT* v, ObjectCodec& objects) {
  std::uint16_t u16 = 0;
  switch (kind) {
    case VT_EMPTY:
    case VT_NULL:
      return S_OK;
    case VT_I2:
      if (!r.U16(&u16)) return RPC_E_INVALID_DATAPACKET;
      v->iVal = static_cast<SHORT>(u16);
      return S_OK;
    case VT_BOOL:
      if (!r.U16(&u16)) return RPC_E_INVALID_DATAPACKET;
      v->boolVal = u16 ? VARIANT_TRUE : VARIANT_FALSE;
      return S_OK;
    case VT_UI1:
      return r.U8(&v->bVal) ? S_OK : RPC_E_INVALID_DATAPACKET;
    case VT_I4:
      return r.I32(&v->lVal) ? S_OK : RPC_E_INVALID_DATAPACKET;
    case VT_ERROR:
      return r.I32(&v->scode) ? S_OK : RPC_E_INVALID_DATAPACKET;
    case VT_R4: {
      std::uint32_t bits;
      if (!r.U32(&bits)) return RPC_E_INVALID_DATAPACKET;
      std::memcpy(&v->fltVal, &bits, sizeof bits);
      return S_OK;
    }
    case VT_R8:
      return r.F64(&v->dblVal) ? S_OK : RPC_E_INVALID_DATAPACKET;
    case VT_DATE:
      return r.F64(&v->date) ? S_OK : RPC_E_INVALID_DATAPACKET;
    case VT_BSTR: {
      std::u16string text;
      if (!r.Text(&text)) return RPC_E_INVALID_DATAPACKET;
      v->bstrVal = SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
      return v->bstrVal ? S_OK : E_OUTOFMEMORY;
    }
    case VT_DISPATCH:
    case VT_UNKNOWN:
      return objects.ReadObject(r, kind, &v->punkVal);
    default:
      return RPC_E_INVALID_DATAPACKET;
  }
}

HRESULT ReadArray(Reader& r, VARTYPE kind, VARIANT* out, ObjectCodec& objects, int depth) {
  if (!ArrayElementKind(kind)) return RPC_E_INVALID_DATAPACKET;
  std::int32_t lower = 0;
  std::uint32_t count = 0;
  if (!r.I32(&lower) || !r.Count(&count, MinElementSize(kind))) return RPC_E_INVALID_DATAPACKET;
  SAFEARRAY* array = SafeArrayCreateVector(kind, lower, count);
  if (!array) return E_OUTOFMEMORY;
  for (std::uint32_t i = 0; i < count; ++i) {
    VARIANT element;
    VariantInit(&element);
    HRESULT hr = kind == VT_VARIANT ? ReadValue(r, &element, objects, depth + 1)
                                    : ReadScalar(r, kind, &element, objects);
    if (SUCCEEDED(hr)) {
      if (kind != VT_VARIANT) element.vt = kind;
      LONG index = lower + static_cast<LONG>(i);
      // A BSTR or interface element is put as the pointer itself.
      void* put = kind == VT_VARIANT                                 ? static_cast<void*>(&element)
                  : kind == VT_BSTR                                  ? static_cast<void*>(element.bstrVal)
                  : (kind == VT_DISPATCH || kind == VT_UNKNOWN) ? static_cast<void*>(element.punkVal)
                                                                     : static_cast<void*>(&element.lVal);
      hr = SafeArrayPutElement(array, &index, put);
    }
    VariantClear(&element);
    if (FAILED(hr)) {
      SafeArrayDestroy(array);
      return hr;
    }
  }
  out->vt = static_cast<VARTYPE>(VT_ARRAY | kind);
  out->parray = array;
  return S_OK;
}

HRESULT ReadValue(Reader& r, VARIANT* out, ObjectCodec& objects, int depth) {
  if (depth > kMaxDepth) return RPC_E_INVALID_DATAPACKET;
  std::uint16_t vt = 0;
  if (!r.U16(&vt)) return RPC_E_INVALID_DATAPACKET;
  if (vt & VT_ARRAY) {
    if (vt & ~(VT_ARRAY | VT_TYPEMASK)) return RPC_E_INVALID_DATAPACKET;
    return ReadArray(r, static_cast<VARTYPE>(vt & VT_TYPEMASK), out, objects, depth);
  }
  VARIANT value;
  VariantInit(&value);
  HRESULT hr = ReadScalar(r, vt, &value, objects);
  if (FAILED(hr)) return hr;
  value.vt = vt;
  *out = value;
  return S_OK;
}

}  // namespace

HRESULT WriteVariant(Writer& w, const VARIANT& value, ObjectCodec& objects) {
  return WriteValue(w, value, objects, 0);
}

HRESULT ReadVariant(Reader& r, VARIANT* out, ObjectCodec& objects) {
  VariantInit(out);
  HRESULT hr = ReadValue(r, out, objects, 0);
  if (FAILED(hr)) VariantInit(out);
  return hr;
}

void WriteExcepInfo(Writer& w, const EXCEPINFO& info) {
  auto text = [&](BSTR b) { w.Text(std::u16string_view(b ? b : u"", b ? SysStringLen(b) : 0)); };
  text(info.bstrSource);
  text(info.bstrDescription);
  text(info.bstrHelpFile);
  w.U32(info.dwHelpContext);
  w.U16(info.wCode);
  w.I32(info.scode);
}

bool ReadExcepInfo(Reader& r, EXCEPINFO* info) {
  std::u16string source, description, helpFile;
  std::uint32_t context = 0;
  std::uint16_t code = 0;
  std::int32_t scode = 0;
  if (!r.Text(&source) || !r.Text(&description) || !r.Text(&helpFile) || !r.U32(&context) || !r.U16(&code) ||
      !r.I32(&scode)) {
    return false;
  }
  *info = EXCEPINFO{};
  auto make = [](const std::u16string& t) {
    return t.empty() ? nullptr : SysAllocStringLen(t.data(), static_cast<UINT>(t.size()));
  };
  info->bstrSource = make(source);
  info->bstrDescription = make(description);
  info->bstrHelpFile = make(helpFile);
  info->dwHelpContext = context;
  info->wCode = code;
  info->scode = scode;
  return true;
}

}  // namespace kt::com::wire
