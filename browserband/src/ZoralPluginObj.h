// The band object the browser creates (coclass ZoralPluginObj): it puts the
// toolbar into the browser's band area when it gets its site, listens to the
// browser's events, dials the "qvc://" links a page's reader clicks (and
// cancels those navigations) and has the page scanned again when a page has
// loaded.
#pragma once

#include <string>

#include "ToolbarReflector.h"
#include "ZoralToolbarCtrl.h"
#include "com/dispatch_object.h"
#include "win32/exdisp.h"
#include "win32/servprov.h"
#include "win32/shlobj.h"

inline constexpr CLSID CLSID_ZoralPluginObj = kt::com::Guid("{CCB7F598-AC28-4238-93BC-51D30BFC8723}");
inline constexpr IID IID_IZoralPluginObj = kt::com::Guid("{3D13F24B-1E4A-45A8-AA97-0DA1463FD754}");
inline constexpr GUID LIBID_ZORALPLUGINLib = kt::com::Guid("{40DBF82A-DD0E-4BD4-9CFE-58D63704F5D1}");

// The band's own automation interface: no members of its own.
struct IZoralPluginObj : IDispatch {
  using Base = IDispatch;
  static constexpr const IID& kIid = IID_IZoralPluginObj;
};

class CZoralPluginObj : public kt::com::DispatchObject<IZoralPluginObj, IDeskBand, IObjectWithSite,
                                                       IPersistStream, IInputObject> {
 public:
  // ATL's value for an event connection that does not exist.
  static constexpr DWORD kNoConnection = 0xFEFEFEFE;
  // The toolbar's size in the band area.
  static constexpr LONG kBandHeight = 22;

  CZoralPluginObj();
  ~CZoralPluginObj() override;

  // IOleWindow, IDockingWindow, IDeskBand.
  HRESULT GetWindow(HWND* phwnd) override;
  HRESULT ContextSensitiveHelp(BOOL enter_mode) override;
  HRESULT ShowDW(BOOL show) override;
  HRESULT CloseDW(DWORD reserved) override;
  HRESULT ResizeBorderDW(const RECT* border, IUnknown* site, BOOL reserved) override;
  HRESULT GetBandInfo(DWORD band_id, DWORD view_mode, DESKBANDINFO* info) override;
  // IObjectWithSite.
  HRESULT SetSite(IUnknown* site) override;
  HRESULT GetSite(REFIID riid, void** ppv) override;
  // IPersist, IPersistStream: the band keeps no state.
  HRESULT GetClassID(CLSID* clsid) override;
  HRESULT IsDirty() override { return S_FALSE; }
  HRESULT Load(IStream*) override { return S_OK; }
  HRESULT Save(IStream*, BOOL) override { return S_OK; }
  HRESULT GetSizeMax(ULARGE_INTEGER*) override { return E_NOTIMPL; }
  // IInputObject.
  HRESULT UIActivateIO(BOOL activate, MSG* msg) override;
  HRESULT HasFocusIO() override;
  HRESULT TranslateAcceleratorIO(MSG* msg) override;

  // The combo box gained (TRUE) or lost (FALSE) the focus.
  void ReportFocusChange(BOOL focus);

  // Browser events.
  void OnBeforeNavigate2(const std::string& url, VARIANT_BOOL* cancel);
  void OnDocumentComplete();
  void OnQuit();
  void OnDownloadComplete();

  CZoralToolbarCtrl& Toolbar() { return toolbar_; }
  bool Connected() const { return event_cookie_ != kNoConnection; }

 protected:
  void* FindInterface(REFIID riid) override;

 private:
  // The DWebBrowserEvents2 sink: shares the band's identity and count.
  class BrowserEvents : public IDispatch {
   public:
    explicit BrowserEvents(CZoralPluginObj& band) : band_(band) {}
    HRESULT QueryInterface(REFIID riid, void** ppv) override;
    ULONG AddRef() override { return band_.AddRef(); }
    ULONG Release() override { return band_.Release(); }
    HRESULT GetTypeInfoCount(UINT* count) override;
    HRESULT GetTypeInfo(UINT, LCID, ITypeInfo** info) override;
    HRESULT GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
    HRESULT Invoke(DISPID dispid, REFIID riid, LCID lcid, WORD flags, DISPPARAMS* params, VARIANT* result,
                   EXCEPINFO* excep, UINT* arg_err) override;

   private:
    CZoralPluginObj& band_;
  };

  bool CreateToolbar();
  // Ends the event connection and lets go of the browser, the toolbar's
  // borrowed pointer included.
  void DropBrowser();
  void Unadvise();

  kt::com::ModuleRef lock_;
  BrowserEvents events_{*this};
  DWORD event_cookie_ = kNoConnection;
  bool navigation_pending_ = false;
  DWORD band_id_ = 0;
  DWORD view_mode_ = 0;
  BOOL shown_ = TRUE;
  BOOL context_help_ = FALSE;
  HWND site_window_ = nullptr;
  ComPtr<IInputObjectSite> input_site_;
  ComPtr<IWebBrowser2> browser_;
  CZoralToolbarReflector reflector_;
  CZoralToolbarCtrl toolbar_;
};

// The band library's lock count (DllCanUnloadNow).
kt::com::ServerModule& BandServerModule();
