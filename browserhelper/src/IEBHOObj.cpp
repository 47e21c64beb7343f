/*
 * Ties each helper object to the library's lock count through the shared module, and turns any
 * site that answers IWebBrowser2 into a hide-then-show request for the band; nothing from the site
 * is kept.
 */
#include "IEBHOObj.h"

#include "com/variant_value.h"

// A function-local static, so the one module exists from first use by any object or export
// onwards.
kt::com::ServerModule& HelperServerModule() {
  static kt::com::ServerModule module;
  return module;
}

IEBHOObj::IEBHOObj() : lock_(HelperServerModule()) {}

HRESULT IEBHOObj::SetSite(IUnknown* site) {
  if (!site) return S_OK;
  ComPtr<IWebBrowser2> browser;
  if (FAILED(site->QueryInterface(browser.GetAddressOf())) || !browser) return S_OK;
  // Hidden, then shown; the browser's answers change nothing here and are not looked at.
  kt::com::Variant band(kBandClsidText);
  kt::com::Variant hide(false);
  browser->ShowBrowserBar(&band, &hide, nullptr);
  kt::com::Variant show(true);
  browser->ShowBrowserBar(&band, &show, nullptr);
  return S_OK;
}

HRESULT IEBHOObj::GetSite(REFIID, void** ppv) {
  if (!ppv) return E_POINTER;
  *ppv = nullptr;
  return E_FAIL;
}
