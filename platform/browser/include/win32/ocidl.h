// The small object interfaces a plug-in placed in a container implements:
// IOleWindow (its window), IObjectWithSite (the container hands it a site),
// IPersist / IPersistStream (saved state; a band keeps none).
#pragma once

#include "win32/objidl.h"
#include "win32/unknwn.h"
#include "win32/window.h"

inline constexpr IID IID_IOleWindow = kt::com::Guid("{09332778-1408-474C-9391-BAF081015716}");
inline constexpr IID IID_IObjectWithSite = kt::com::Guid("{81153355-CE34-4F63-91F4-FCCDF17103E8}");
inline constexpr IID IID_IPersist = kt::com::Guid("{B69B40C1-7906-4E59-9724-1576FC63F092}");
inline constexpr IID IID_IPersistStream = kt::com::Guid("{A93F9917-537D-4E6B-9586-9FBBDE4858FB}");

struct IOleWindow : IUnknown {
  using Base = IUnknown;
  static constexpr const IID& kIid = IID_IOleWindow;

  virtual HRESULT GetWindow(HWND* phwnd) = 0;
  virtual HRESULT ContextSensitiveHelp(BOOL fEnterMode) = 0;
};

struct IObjectWithSite : IUnknown {
  using Base = IUnknown;
  static constexpr const IID& kIid = IID_IObjectWithSite;

  // The container gives its site (null when it takes the site away).
  virtual HRESULT SetSite(IUnknown* pUnkSite) = 0;
  virtual HRESULT GetSite(REFIID riid, void** ppvSite) = 0;
};

struct IPersist : IUnknown {
  using Base = IUnknown;
  static constexpr const IID& kIid = IID_IPersist;

  virtual HRESULT GetClassID(CLSID* pClassID) = 0;
};

struct IPersistStream : IPersist {
  using Base = IPersist;
  static constexpr const IID& kIid = IID_IPersistStream;

  virtual HRESULT IsDirty() = 0;
  virtual HRESULT Load(IStream* pStm) = 0;
  virtual HRESULT Save(IStream* pStm, BOOL fClearDirty) = 0;
  virtual HRESULT GetSizeMax(ULARGE_INTEGER* pcbSize) = 0;
};
