// The browser object: IWebBrowser2 and its events.
//
// A band or helper object gets the browser from its site's service provider
// (SID_SWebBrowserApp, as IWebBrowser2) and listens to its events by advising
// an IDispatch sink on the browser's connection point for
// DIID_DWebBrowserEvents2 (IConnectionPointContainer). The events arrive as
// Invoke calls with the ids of win32/exdispid.h; arguments in DISPPARAMS order
// (last argument first):
//   BeforeNavigate2(IDispatch* pDisp, VARIANT* URL, VARIANT* Flags,
//                   VARIANT* TargetFrameName, VARIANT* PostData,
//                   VARIANT* Headers, VARIANT_BOOL* Cancel)
//     every argument but pDisp comes by reference (VT_BYREF | VT_VARIANT, the
//     last VT_BYREF | VT_BOOL); a sink that sets *Cancel to VARIANT_TRUE stops
//     the navigation.
//   DocumentComplete(IDispatch* pDisp, VARIANT* URL)   once per document,
//     each frame's first and the top document's last.
//   DownloadComplete()   at the end of every download, reloads included.
//   OnQuit()             the browser window closes.
#pragma once

#include "win32/com.h"
#include "win32/window.h"

inline constexpr IID IID_IWebBrowser2 = kt::com::Guid("{38DF0FC3-6A75-4532-A4F1-F46AC1A217EB}");
inline constexpr IID DIID_DWebBrowserEvents2 = kt::com::Guid("{756EC87B-3239-4CC8-85C5-5266DCAE95E9}");
inline constexpr GUID SID_SWebBrowserApp = kt::com::Guid("{9EB93653-CC5C-47B5-A7C1-5CD0D2F81D89}");

using SHANDLE_PTR = LONG_PTR;

// Navigate2's Flags.
#define navOpenInNewWindow 0x1
#define navNoHistory 0x2

struct IWebBrowser2 : IDispatch {
  using Base = IDispatch;
  static constexpr const IID& kIid = IID_IWebBrowser2;

  // The current document (an IHTMLDocument2 for an HTML page); null before a page is loaded.
  virtual HRESULT get_Document(IDispatch** ppDisp) = 0;
  virtual HRESULT get_LocationURL(BSTR* pbstrLocationURL) = 0;
  // The browser's top window (the band area's rebar is among its descendants).
  virtual HRESULT get_HWND(SHANDLE_PTR* pHWND) = 0;
  virtual HRESULT get_StatusText(BSTR* pbstr) = 0;
  virtual HRESULT put_StatusText(BSTR bstr) = 0;
  // Navigates to URL (VT_BSTR); the other arguments may be null or VT_EMPTY.
  virtual HRESULT Navigate2(VARIANT* URL, VARIANT* Flags, VARIANT* TargetFrameName, VARIANT* PostData,
                            VARIANT* Headers) = 0;
  // Shows (pvarShow VT_BOOL true) or hides a band given by its CLSID text (pvaClsid VT_BSTR).
  virtual HRESULT ShowBrowserBar(VARIANT* pvaClsid, VARIANT* pvarShow, VARIANT* pvarSize) = 0;
};
