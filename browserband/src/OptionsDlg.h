// The toolbar's "Options" dialog (template 204) with its sheet of one page,
// "Other" (template 212): page dial links, underline and colour, the dial
// route, the confirmation before dialling and the size of the dial history.
// OK and Apply write the page through the toolbar's setters.
#pragma once

#include <string>

#include "win32/gdi.h"
#include "win32/window.h"

class CZoralToolbarCtrl;
struct DRAWITEMSTRUCT;

// "RRGGBB" (upper-case hexadecimal; anything else counts 0) to a colour, and back.
COLORREF ColorFromHex(const std::string& text);
std::string ColorToHex(COLORREF color);

// The colour swatch: a push button drawn by its owner, whose caption (never
// drawn) holds the colour as six hexadecimal digits. The page hands the
// button's WM_DRAWITEM back to it, and it draws itself: the fill colour with
// a raised edge, or a flat frame in the shadow colour while pressed.
class CColorButton {
 public:
  ~CColorButton();
  void Attach(HWND button);
  void SetFillColor(COLORREF fill);
  COLORREF FillColor() const { return fill_; }
  void SetTextColor(COLORREF text) { text_ = text; }
  void Set3DColors(COLORREF shadow, COLORREF dark_shadow, COLORREF highlight);
  HWND m_hWnd = nullptr;

 private:
  static LRESULT CALLBACK WindowProc(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam);
  void DrawItem(const DRAWITEMSTRUCT& item) const;
  WNDPROC previous_ = nullptr;
  COLORREF fill_ = 0;
  COLORREF text_ = 0;
  COLORREF shadow_ = 0;
  COLORREF dark_shadow_ = 0;
  COLORREF highlight_ = 0;
  bool is_default_ = false;
};

class COtherPage {
 public:
  void SetToolbar(CZoralToolbarCtrl* toolbar) { toolbar_ = toolbar; }
  // Creates the page inside `parent` at `rect`.
  HWND Create(HWND parent, const RECT& rect);
  // Writes the page's values through the toolbar; 1.
  int Apply();
  HWND m_hWnd = nullptr;
  CColorButton& Swatch() { return swatch_; }

 private:
  static INT_PTR CALLBACK DialogProc(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam);
  void OnInitDialog();
  void OnCommand(int id);
  void Enable(int id, bool on);
  bool Checked(int id) const;
  void SetGrey();
  // The settings that apply only to linked pages follow "Enable Zentrimax links".
  void EnableLinkSettings(bool linking);
  std::string SwatchCaption() const;
  // Button 215: the colour dialog over the swatch's colour.
  void ChooseSwatchColor();

  CZoralToolbarCtrl* toolbar_ = nullptr;
  CColorButton swatch_;
};

// The sheet inside the dialog: a tab strip with the one page.
class COptionsSheet {
 public:
  HWND Create(HWND dialog, const RECT& area, int start_page);
  COtherPage& Page() { return page_; }
  HWND m_hWnd = nullptr;

 private:
  COtherPage page_;
};

class COptionsDlg {
 public:
  explicit COptionsDlg(int start_page) : start_page_(start_page) {}
  void SetToolbar(CZoralToolbarCtrl* toolbar);
  // Runs the dialog over `owner`; IDOK or IDCANCEL.
  INT_PTR DoModal(HWND owner);

 private:
  static INT_PTR CALLBACK DialogProc(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam);
  void OnInitDialog(HWND hwnd);
  // Puts the dialog over the middle of its owner window (the screen's, without one).
  static void CentreOverOwner(HWND hwnd);
  void ApplyPage();

  int start_page_;
  CZoralToolbarCtrl* toolbar_ = nullptr;
  COptionsSheet sheet_;
  HWND m_hWnd = nullptr;
};
