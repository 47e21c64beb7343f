// The toolkit panel for a window whose look our window system draws itself:
// a top-level window's client area, a child dialog, a window of the
// program's own class, a static, an owner-drawn button, a list view in
// report view, its header, a tab control. It shows the drawing operations
// the window's last paint recorded, image-list images and a static's bitmap
// read pixel by pixel (plus the parts the headless controls do not draw: a
// header's columns, tabs, a list's selected rows), and turns
// mouse input into the window's mouse messages.
#pragma once

#include <wx/bitmap.h>
#include <wx/panel.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "win32/gdi.h"
#include "window_view.h"

namespace kt::display {

class ReplayPanel : public wxPanel {
 public:
  ReplayPanel(wxWindow* parent, HWND hwnd, const wxPoint& at, const wxSize& size);

  void SetView(const WindowView& view) { view_ = view; }
  void SetPicture(std::vector<kt::ui::DrawOp> ops) { picture_ = std::move(ops); }
  bool painted() const { return painted_; }
  // The stock cursor the toolkit shows over the panel (wxCURSOR_NONE: its default).
  int shown_cursor() const { return shown_cursor_; }
  // A static's text as last painted: the size from the panel's corner that
  // the whole of it needs (0 x 0 before its first paint, or with no text).
  wxSize text_need() const { return text_need_; }
  // The lines of text the window system drew in the last paint, as shown
  // (utf-8), and those of them that did not fit their rectangles even
  // narrowed, whole.
  const std::vector<std::string>& drawn_texts() const { return drawn_; }
  const std::vector<std::string>& cut_texts() const { return cut_; }
  // Where each of drawn_texts() shows, in the panel's co-ordinates.
  const std::vector<wxRect>& drawn_boxes() const { return drawn_boxes_; }
  // Called once the first time the panel paints.
  void OnFirstPaint(std::function<void()> call) { first_paint_ = std::move(call); }

 private:
  void OnPaint(wxPaintEvent& event);
  void OnMouse(wxMouseEvent& event);
  // Asks the window for its cursor (WM_SETCURSOR) as the pointer moves over
  // it, and shows the one it set.
  void TrackCursor();
  void DrawHeader(wxDC& dc);
  void DrawTabs(wxDC& dc);
  // Highlights the selected rows of a list; their rectangles.
  std::vector<wxRect> DrawSelectedRows(wxDC& dc);
  void Replay(wxDC& dc, const std::vector<wxRect>& selected);
  // A text the window system drew (DrawText), its lines where it put them,
  // each narrowed to fit its rectangle as far as it takes.
  void DrawTextOp(wxDC& dc, const kt::ui::DrawOp& op);
  // Notes what `text`, drawn in `r`, needs (statics only).
  void NoteText(wxDC& dc, const wxString& text, const wxRect& r);
  // Notes a line drawn at `drawn` of a text measured at `r` (statics only).
  void NoteText(const wxRect& drawn, const wxRect& r);
  // A static's bitmap (STM_GETIMAGE), read again when the handle changes.
  wxBitmap StaticBitmap();

  HWND hwnd_;
  WindowView view_;
  std::vector<kt::ui::DrawOp> picture_;
  std::function<void()> first_paint_;
  bool painted_ = false;
  wxSize text_need_;
  std::vector<std::string> drawn_;
  std::vector<wxRect> drawn_boxes_;
  std::vector<std::string> cut_;
  int shown_cursor_ = 0;  // wxCURSOR_NONE
  HBITMAP bitmap_handle_ = nullptr;
  wxBitmap bitmap_;
};

}  // namespace kt::display
