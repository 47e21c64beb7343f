// The browser helper object (coclass IEBHOObj): the browser creates one for
// each of its windows and hands it the window's site; the object then asks
// that browser to show the toolbar band by the band's class id, so that the
// user need not switch the toolbar on by hand. It keeps no state: no site,
// no browser, no settings.
#pragma once

#include "com/dispatch_object.h"
#include "win32/exdisp.h"
#include "win32/ocidl.h"

inline constexpr CLSID CLSID_IEBHOObj = kt::com::Guid("{B9444050-8A07-4701-89BE-0BAB73D548C3}");
inline constexpr IID IID_IIEBHOObj = kt::com::Guid("{DAF8B018-60D4-4992-83AE-8A6FC2F499DE}");
inline constexpr GUID LIBID_ZORALPLUGINBHOLib = kt::com::Guid("{AA152A55-3151-4292-B6BD-C2B84DBD0346}");

// The helper object's automation interface: no members of its own.
struct IIEBHOObj : IDispatch {
  using Base = IDispatch;
  static constexpr const IID& kIid = IID_IIEBHOObj;
};

// The band the helper object shows: its class id as the browser takes it.
inline constexpr char kBandClsidText[] = "{CCB7F598-AC28-4238-93BC-51D30BFC8723}";

class IEBHOObj : public kt::com::DispatchObject<IIEBHOObj, IObjectWithSite> {
 public:
  IEBHOObj();

  // IObjectWithSite. SetSite hides, then shows the band in the browser that
  // the site answers (IWebBrowser2); it answers S_OK whatever happens.
  HRESULT SetSite(IUnknown* site) override;
  // No site is ever kept: E_FAIL with a null pointer.
  HRESULT GetSite(REFIID riid, void** ppv) override;

 private:
  kt::com::ModuleRef lock_;
};

// The helper library's lock count (DllCanUnloadNow): live objects and server locks.
kt::com::ServerModule& HelperServerModule();
