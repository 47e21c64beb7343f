// A small in-process server library for the tests: one class, a calculator
// with an event, served through the four exports every server library has.
#include "test_server.h"

#include "com/classes.h"
#include "com/connection_point.h"
#include "com/dispatch_object.h"

namespace {

using kt::com::DispArgs;

// Shared lock count for the library: every Calculator holds a ModuleRef on it through lock_, and
// DllGetClassObject passes it to each class factory, so DllCanUnloadNow answers from the state
// these references leave behind.
kt::com::ServerModule g_module;

// The dispatch members are registered in the constructor under the dispids of testserver::Member.
// The only outgoing interface is events_, reached through FindConnectionPoint.
class Calculator : public kt::com::DispatchObject<IDispatch, IConnectionPointContainer> {
 public:
  Calculator() {
    Members().Method("Add", testserver::kAdd, 2, 2, [](const DispArgs& args, VARIANT* result) {
      LONG a = 0, b = 0;
      // A failed read returns its own HRESULT at once, before result is touched; only when both
      // reads succeed is result filled, for example 2 and 3 giving VT_I4 5.
      if (HRESULT hr = args.GetLong(0, &a); FAILED(hr)) return hr;
      if (HRESULT hr = args.GetLong(1, &b); FAILED(hr)) return hr;
      result->vt = VT_I4;
      result->lVal = a + b;
      return S_OK;
    });
    // The getter allocates a fresh BSTR from name_ on every read, so each caller owns and frees
    // its copy. The setter takes anything VariantChangeType can turn into a BSTR, for example I4
    // 42 becomes "42". Anything else gives DISP_E_TYPEMISMATCH and leaves name_ as it was.
    Members().Property(
        "Name", testserver::kName,
        [this](const DispArgs&, VARIANT* result) {
          result->vt = VT_BSTR;
          // The length is passed explicitly, so embedded NUL characters in name_ are kept.
          result->bstrVal = SysAllocStringLen(name_.data(), static_cast<UINT>(name_.size()));
          return S_OK;
        },
        [this](const DispArgs&, const VARIANT& value) {
          kt::com::Variant text;
          if (FAILED(VariantChangeType(&text, &value, 0, VT_BSTR))) return DISP_E_TYPEMISMATCH;
          // name_ copies the converted text while text still owns the BSTR it views.
          name_ = kt::com::BstrView(text.bstrVal);
          return S_OK;
        });
    Members().Method("Greet", testserver::kGreet, 0, 1, [](const DispArgs& args, VARIANT* result) {
      std::u16string who;
      // With no argument who becomes u"nobody", so the answer is "Hello, nobody"; with "Ann" it is
      // "Hello, Ann".
      if (HRESULT hr = args.OptionalText(0, u"nobody", &who); FAILED(hr)) return hr;
      kt::com::Variant(u"Hello, " + who).Detach(result);
      return S_OK;
    });
    Members().Method("Total", testserver::kTotal, 1, 1, [](const DispArgs& args, VARIANT* result) {
      SAFEARRAY* array = nullptr;
      if (HRESULT hr = args.GetArray(0, &array); FAILED(hr)) return hr;
      // hi starts below lo, so if the bound calls leave them unchanged the loop runs zero times
      // and the sum is 0.
      LONG lo = 0, hi = -1, sum = 0;
      SafeArrayGetLBound(array, 1, &lo);
      SafeArrayGetUBound(array, 1, &hi);
      VARTYPE vt = VT_EMPTY;
      SafeArrayGetVartype(array, &vt);
      for (LONG i = lo; i <= hi; ++i) {
        // Byte arrays are read as BYTE elements, so bytes 1, 2 and 3 total 6. Every other array is
        // read element by element into a Variant and added through ToLong.
        if (vt == VT_UI1) {
          BYTE b = 0;
          SafeArrayGetElement(array, &i, &b);
          sum += b;
        } else {
          kt::com::Variant element;
          SafeArrayGetElement(array, &i, &element);
          sum += element.ToLong();
        }
      }
      result->vt = VT_I4;
      result->lVal = sum;
      return S_OK;
    });
    Members().Method("Navigate", testserver::kNavigate, 1, 1, [this](const DispArgs& args, VARIANT* result) {
      std::u16string url;
      if (HRESULT hr = args.GetText(0, &url); FAILED(hr)) return hr;
      VARIANT_BOOL cancel = VARIANT_FALSE;
      // cancel is passed by reference, so a connected sink can set it. The method answers whatever
      // cancel holds once Fire returns, which is VARIANT_FALSE when no sink changed it.
      events_.Fire(testserver::kBeforeNavigate, {kt::com::Variant(url), kt::com::Variant::ByRef(&cancel)});
      result->vt = VT_BOOL;
      result->boolVal = cancel;
      return S_OK;
    });
    Members().Method("Swap", testserver::kSwap, 1, 1, [](const DispArgs& args, VARIANT* result) {
      const VARIANT* arg = args.Raw(0);
      // Only a by-reference VARIANT is accepted. The old value is copied into result before SetRef
      // overwrites it, so a caller passing a reference to 5 gets 5 back and finds "swapped" in its
      // variable.
      if (arg->vt != (VT_BYREF | VT_VARIANT)) return DISP_E_TYPEMISMATCH;
      VariantCopy(result, arg->pvarVal);
      return args.SetRef(0, kt::com::Variant("swapped"));
    });
  }

  HRESULT EnumConnectionPoints(IEnumConnectionPoints** e) override {
    if (e) *e = nullptr;
    return E_NOTIMPL;
  }
  HRESULT FindConnectionPoint(REFIID riid, IConnectionPoint** cp) override {
    // The list holds only events_, so kEventsIid is the one interface a sink can look up here.
    return kt::com::FindConnectionPointIn(riid, cp, {&events_});
  }

 private:
  kt::com::ModuleRef lock_{g_module};
  std::u16string name_ = u"calculator";
  // events_ is given *this as its container.
  kt::com::ConnectionPoint events_{*this, testserver::kEventsIid};
};

kt::com::InprocServerInfo Registration() {
  kt::com::InprocServerInfo info;
  info.clsid = testserver::kClsid;
  info.description = "Test Calculator";
  info.progId = testserver::kProgId;
  info.versionIndependentProgId = testserver::kVersionIndependentProgId;
  // The module path is found from the address of this function, so it names the library that
  // contains this code.
  info.modulePath = kt::com::ModulePath(reinterpret_cast<const void*>(&Registration));
  return info;
}

}  // namespace

extern "C" {

HRESULT DllGetClassObject(REFCLSID rclsid, REFIID riid, LPVOID* ppv) {
  // ppv is checked and cleared before anything else, so every later failure leaves the caller a
  // null pointer.
  if (!ppv) return E_POINTER;
  *ppv = nullptr;
  if (rclsid != testserver::kClsid) return CLASS_E_CLASSNOTAVAILABLE;
  // A new factory is made on each call. QueryInterface decides whether riid is served, and factory
  // drops its own reference on return.
  ComPtr<kt::com::ClassFactory> factory =
      kt::com::Make<kt::com::ClassFactory>(kt::com::CreatorOf<Calculator>(), &g_module);
  return factory->QueryInterface(riid, ppv);
}

HRESULT DllCanUnloadNow() { return g_module.CanUnloadNow(); }

// Registration is rebuilt for both calls, so register and unregister always use the same CLSID,
// ProgIDs and path.
HRESULT DllRegisterServer() { return kt::com::RegisterInprocServer(Registration()); }

HRESULT DllUnregisterServer() { return kt::com::UnregisterInprocServer(Registration()); }

}  // extern "C"
