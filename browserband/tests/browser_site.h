// A browser object and a band site as the browser host gives them, for the
// band's tests.
#pragma once

#include <string>
#include <vector>

#include "com/connection_point.h"
#include "com/dispatch_object.h"
#include "win32/exdisp.h"
#include "win32/exdispid.h"
#include "win32/servprov.h"
#include "win32/shlobj.h"

// The browser object as the band sees it: its address, status text, events.
class TestBrowser : public kt::com::DispatchObject<IWebBrowser2, IConnectionPointContainer> {
 public:
  // top becomes the handle that get_HWND hands out as the browser's window.
  explicit TestBrowser(HWND top) : top_(top) {}

  // Each call counts as one page scan, and the document returned is null. Tests measure scans
  // through document_reads without any real document.
  HRESULT get_Document(IDispatch** doc) override {
    ++document_reads;
    if (doc) *doc = nullptr;
    return S_OK;
  }
  HRESULT get_LocationURL(BSTR* url) override {
    *url = kt::com::BstrFromAnsi(location);
    return S_OK;
  }
  HRESULT get_HWND(SHANDLE_PTR* hwnd) override {
    *hwnd = reinterpret_cast<SHANDLE_PTR>(top_);
    return S_OK;
  }
  HRESULT get_StatusText(BSTR* text) override {
    *text = kt::com::BstrFromAnsi(status);
    return S_OK;
  }
  HRESULT put_StatusText(BSTR text) override {
    status = kt::com::AnsiFromBstr(text);
    return S_OK;
  }
  // Records the URL, which must be a BSTR, and the flags. Absent flags are stored as -1.
  HRESULT Navigate2(VARIANT* url, VARIANT* flags, VARIANT*, VARIANT*, VARIANT*) override {
    navigations.push_back(kt::com::AnsiFromBstr(url->bstrVal));
    navigate_flags = flags ? flags->lVal : -1;
    return S_OK;
  }
  HRESULT ShowBrowserBar(VARIANT*, VARIANT*, VARIANT*) override { return S_OK; }
  // Enumeration is not offered. The band has to find the event point through FindConnectionPoint.
  HRESULT EnumConnectionPoints(IEnumConnectionPoints** e) override {
    if (e) *e = nullptr;
    return E_NOTIMPL;
  }
  HRESULT FindConnectionPoint(REFIID riid, IConnectionPoint** cp) override {
    // Only events is searched, so DWebBrowserEvents2 is the only point found.
    return kt::com::FindConnectionPointIn(riid, cp, {&events});
  }

  // Fires BeforeNavigate2 for `url` and answers whether a sink cancelled it.
  bool Navigate(const std::string& url) {
    VARIANT url_value;
    VariantInit(&url_value);
    url_value.vt = VT_BSTR;
    url_value.bstrVal = kt::com::BstrFromAnsi(url);
    VARIANT empty[4];
    for (VARIANT& v : empty) VariantInit(&v);
    VARIANT_BOOL cancel = VARIANT_FALSE;
    // The seven arguments follow BeforeNavigate2's order: the browser, then the URL, flags, target
    // frame, post data and headers by reference, and finally Cancel as a VARIANT_BOOL by
    // reference. The URL BSTR is freed after the sinks return.
    events.Fire(DISPID_BEFORENAVIGATE2,
                {kt::com::Variant(static_cast<IDispatch*>(this)), kt::com::Variant::ByRef(&url_value),
                 kt::com::Variant::ByRef(&empty[0]), kt::com::Variant::ByRef(&empty[1]),
                 kt::com::Variant::ByRef(&empty[2]), kt::com::Variant::ByRef(&empty[3]),
                 kt::com::Variant::ByRef(&cancel)});
    VariantClear(&url_value);
    // Only VARIANT_TRUE counts as a cancel.
    return cancel == VARIANT_TRUE;
  }

  // The band reads this through get_LocationURL and sends it as src in dial requests.
  std::string location = "http://example.com/team";
  int document_reads = 0;  // each page scan starts with one
  std::string status;
  std::vector<std::string> navigations;
  LONG navigate_flags = 0;
  // SinkCount reports how many sinks are currently advised on this point.
  kt::com::ConnectionPoint events{*this, DIID_DWebBrowserEvents2};

 private:
  HWND top_;
};

// A band site without focus reports: its window and the browser service.
class TestSiteWithoutInput : public kt::com::ComObject<IOleWindow, IServiceProvider> {
 public:
  TestSiteWithoutInput(HWND window, IWebBrowser2* browser) : window_(window), browser_(browser) {}
  HRESULT GetWindow(HWND* hwnd) override {
    *hwnd = window_;
    return S_OK;
  }
  HRESULT ContextSensitiveHelp(BOOL) override { return S_OK; }
  // Answers only SID_SWebBrowserApp, and only when a browser was given. Otherwise ppv stays null
  // and E_NOINTERFACE is returned.
  HRESULT QueryService(REFGUID service, REFIID riid, void** ppv) override {
    *ppv = nullptr;
    if (service != SID_SWebBrowserApp || !browser_) return E_NOINTERFACE;
    return browser_->QueryInterface(riid, ppv);
  }

 private:
  HWND window_;
  ComPtr<IWebBrowser2> browser_;
};

// The band's site: its window, the browser service and focus reports.
class TestSite : public kt::com::ComObject<IOleWindow, IServiceProvider, IInputObjectSite> {
 public:
  TestSite(HWND window, IWebBrowser2* browser) : window_(window), browser_(browser) {}
  HRESULT GetWindow(HWND* hwnd) override {
    *hwnd = window_;
    return S_OK;
  }
  HRESULT ContextSensitiveHelp(BOOL) override { return S_OK; }
  HRESULT QueryService(REFGUID service, REFIID riid, void** ppv) override {
    *ppv = nullptr;
    if (service != SID_SWebBrowserApp || !browser_) return E_NOINTERFACE;
    // Tests build refused sites by passing a null window or a null browser to this constructor's
    // counterpart.
    return browser_->QueryInterface(riid, ppv);
  }
  // Each focus change is appended in order, so focus_reports.back() is the latest one.
  HRESULT OnFocusChangeIS(IUnknown*, BOOL focus) override {
    focus_reports.push_back(focus);
    return S_OK;
  }
  std::vector<BOOL> focus_reports;

 private:
  HWND window_;
  ComPtr<IWebBrowser2> browser_;
};
