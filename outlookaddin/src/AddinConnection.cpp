#include "AddinConnection.h"

#include "com/invoke.h"
#include "outlook/dispids.h"
#include "outlook/office.h"

namespace tessaroval_addin {

std::string gProgId;
std::shared_ptr<OutAddIn> gBaseClass;

struct OutAddIn::Hooks {};

namespace {
ComPtr<IDispatch>& Application() {
  static ComPtr<IDispatch> application;
  return application;
}
}  // namespace

IDispatch* olApp() {
  if (!Application()) {
    CoCreateInstance(kt::office::CLSID_OutlookApplication, nullptr, CLSCTX_ALL, IID_IDispatch,
                     reinterpret_cast<void**>(Application().ReleaseAndGetAddressOf()));
  }
  return Application().Get();
}
void ReleaseOlApp() { Application().Reset(); }

bool OutlookVersion(std::string* version) {
  IDispatch* application = olApp();
  if (!application) return false;
  kt::com::Variant text;
  if (FAILED(kt::com::Invoke(application, kt::outlook::dispid::kVersion, DISPATCH_PROPERTYGET, &text, {})) ||
      text.vt != VT_BSTR) {
    return false;
  }
  *version = text.ToAnsi();
  return true;
}

OutAddIn::OutAddIn() = default;
OutAddIn::~OutAddIn() = default;
void OutAddIn::InitHandler(IDispatch*) {}
void OutAddIn::UnInitHandler() {}
void OutAddIn::oExplorers_NewExplorer(IDispatch*) {}
void OutAddIn::oInspectors_NewInspector(IDispatch*) {}

}  // namespace tessaroval_addin
