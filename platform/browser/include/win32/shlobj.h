// Band objects: a window a browser shows in its band area.
//
// The host creates the band by CLSID, hands it a site (IObjectWithSite) that
// answers IOleWindow (the band area's parent window), IServiceProvider
// (SID_SWebBrowserApp gives the browser) and IInputObjectSite (focus reports),
// asks it for its size (IDeskBand::GetBandInfo) and window (IOleWindow), and
// shows or hides it (IDockingWindow::ShowDW). Keyboard input reaches it
// through IInputObject.
#pragma once

#include "win32/messages.h"
#include "win32/ocidl.h"
#include "win32/ole_drop.h"  // POINTL

inline constexpr IID IID_IDockingWindow = kt::com::Guid("{344C94B3-CD71-48A5-90BE-5B53BBC2557B}");
inline constexpr IID IID_IDeskBand = kt::com::Guid("{E7CA5461-9568-4A86-ABED-3AEB0906991C}");
inline constexpr IID IID_IInputObject = kt::com::Guid("{A7BB9851-A8FE-4E91-BD01-8F1BA9E3412D}");
inline constexpr IID IID_IInputObjectSite = kt::com::Guid("{DCC32882-447B-418C-927C-C051A8CD5292}");

// DESKBANDINFO::dwMask: which fields the host asks for.
#define DBIM_MINSIZE 0x0001u
#define DBIM_MAXSIZE 0x0002u
#define DBIM_INTEGRAL 0x0004u
#define DBIM_ACTUAL 0x0008u
#define DBIM_TITLE 0x0010u
#define DBIM_MODEFLAGS 0x0020u
#define DBIM_BKCOLOR 0x0040u

// DESKBANDINFO::dwModeFlags.
#define DBIMF_NORMAL 0x0000u
#define DBIMF_VARIABLEHEIGHT 0x0008u
#define DBIMF_DEBOSSED 0x0020u
#define DBIMF_BKCOLOR 0x0040u
#define DBIMF_USECHEVRON 0x0080u
#define DBIMF_BREAK 0x0100u

// GetBandInfo's dwViewMode.
#define DBIF_VIEWMODE_NORMAL 0x0000u
#define DBIF_VIEWMODE_VERTICAL 0x0001u

struct DESKBANDINFO {
  DWORD dwMask;
  POINTL ptMinSize;
  POINTL ptMaxSize;
  POINTL ptIntegral;
  POINTL ptActual;
  WCHAR wszTitle[256];
  DWORD dwModeFlags;
  DWORD crBkgnd;
};

struct IDockingWindow : IOleWindow {
  using Base = IOleWindow;
  static constexpr const IID& kIid = IID_IDockingWindow;

  virtual HRESULT ShowDW(BOOL fShow) = 0;
  virtual HRESULT CloseDW(DWORD dwReserved) = 0;
  virtual HRESULT ResizeBorderDW(const RECT* prcBorder, IUnknown* punkToolbarSite, BOOL fReserved) = 0;
};

struct IDeskBand : IDockingWindow {
  using Base = IDockingWindow;
  static constexpr const IID& kIid = IID_IDeskBand;

  virtual HRESULT GetBandInfo(DWORD dwBandID, DWORD dwViewMode, DESKBANDINFO* pdbi) = 0;
};

struct IInputObject : IUnknown {
  using Base = IUnknown;
  static constexpr const IID& kIid = IID_IInputObject;

  virtual HRESULT UIActivateIO(BOOL fActivate, MSG* pMsg) = 0;
  // S_OK when the object's window holds the keyboard focus, else S_FALSE.
  virtual HRESULT HasFocusIO() = 0;
  // S_OK when the object handled the key message, else S_FALSE.
  virtual HRESULT TranslateAcceleratorIO(MSG* pMsg) = 0;
};

struct IInputObjectSite : IUnknown {
  using Base = IUnknown;
  static constexpr const IID& kIid = IID_IInputObjectSite;

  virtual HRESULT OnFocusChangeIS(IUnknown* punkObj, BOOL fSetFocus) = 0;
};
