// Dropping data onto a window: IDropTarget registered for the window, and the
// data object it is given (only what a text drop uses: CF_TEXT in a global
// memory block).
//
//   RegisterDragDrop(combo, &target);        // holds a reference until revoked
//   kt::ui::DropText(combo, "555-123-4567"); // what a person dropping text does
#pragma once

#include <string_view>

#include "win32/com.h"
#include "win32/global_memory.h"
#include "win32/window.h"

using CLIPFORMAT = WORD;
#define CF_TEXT 1
#define DVASPECT_CONTENT 1u
#define TYMED_NULL 0u
#define TYMED_HGLOBAL 1u

#define DROPEFFECT_NONE 0u
#define DROPEFFECT_COPY 1u
#define DROPEFFECT_MOVE 2u
#define DROPEFFECT_LINK 4u

#define DV_E_FORMATETC static_cast<HRESULT>(0x80040064u)
#define DRAGDROP_E_NOTREGISTERED static_cast<HRESULT>(0x80040100u)
#define DRAGDROP_E_ALREADYREGISTERED static_cast<HRESULT>(0x80040101u)

struct FORMATETC {
  CLIPFORMAT cfFormat;
  void* ptd;
  DWORD dwAspect;
  LONG lindex;
  DWORD tymed;
};

struct STGMEDIUM {
  DWORD tymed;
  HGLOBAL hGlobal;
  IUnknown* pUnkForRelease;
};

struct POINTL {
  LONG x;
  LONG y;
};

inline constexpr IID IID_IDataObject = kt::com::Guid("{0000010E-0000-0000-C000-000000000046}");
inline constexpr IID IID_IDropTarget = kt::com::Guid("{00000122-0000-0000-C000-000000000046}");

struct IDataObject : IUnknown {
  using Base = IUnknown;
  static constexpr const IID& kIid = IID_IDataObject;

  // The data in `format`; the caller frees the medium with ReleaseStgMedium.
  virtual HRESULT GetData(FORMATETC* format, STGMEDIUM* medium) = 0;
  virtual HRESULT QueryGetData(FORMATETC* format) = 0;
};

struct IDropTarget : IUnknown {
  using Base = IUnknown;
  static constexpr const IID& kIid = IID_IDropTarget;

  virtual HRESULT DragEnter(IDataObject* data, DWORD keys, POINTL pt, DWORD* effect) = 0;
  virtual HRESULT DragOver(DWORD keys, POINTL pt, DWORD* effect) = 0;
  virtual HRESULT DragLeave() = 0;
  virtual HRESULT Drop(IDataObject* data, DWORD keys, POINTL pt, DWORD* effect) = 0;
};

void ReleaseStgMedium(STGMEDIUM* medium);

// One drop target per window; DRAGDROP_E_ALREADYREGISTERED for a second.
HRESULT RegisterDragDrop(HWND hwnd, IDropTarget* target);
HRESULT RevokeDragDrop(HWND hwnd);

namespace kt::ui {

// Drags `text` (CF_TEXT) onto `hwnd` and drops it: DragEnter, DragOver and
// Drop on its registered target, as a person dragging text from another
// program does. The target's Drop result (DRAGDROP_E_NOTREGISTERED when the
// window has no target); `effect` receives the effect it chose.
HRESULT DropText(HWND hwnd, std::string_view text, DWORD* effect = nullptr);

}  // namespace kt::ui
