#include "replay_panel.h"

#include <wx/dcclient.h>
#include <wx/dcmemory.h>
#include <wx/image.h>
#include <wx/settings.h>
#include <wx/weakref.h>

#include <algorithm>
#include <cmath>
#include <optional>

#include "display_text.h"
#include "input.h"
#include "native_look.h"
#include "scroll_input.h"
#include "win32/controls.h"
#include "win32/cursor.h"
#include "win32/dialog.h"
#include "win32/images.h"
#include "win32/list_view.h"
#include "win32/messages.h"
#include "win32/olectl.h"

namespace kt::display {
namespace {

// A colour drawn; the window system's own colours (a dialog's face, a
// window's background, text) become GTK's, so that drawn parts match its widgets.
wxColour Colour(COLORREF c) {
  static const struct {
    int ours;
    wxSystemColour theirs;
  } kSystem[] = {{COLOR_3DFACE, wxSYS_COLOUR_BTNFACE},
                 {COLOR_WINDOW, wxSYS_COLOUR_WINDOW},
                 {COLOR_WINDOWTEXT, wxSYS_COLOUR_WINDOWTEXT},
                 {COLOR_BTNTEXT, wxSYS_COLOUR_BTNTEXT},
                 {COLOR_HIGHLIGHT, wxSYS_COLOUR_HIGHLIGHT}};
  for (const auto& s : kSystem)
    if (GetSysColor(s.ours) == c) return wxSystemSettings::GetColour(s.theirs);
  return wxColour(GetRValue(c), GetGValue(c), GetBValue(c));
}

wxRect Rect(const RECT& r) { return wxRect(r.left, r.top, r.right - r.left, r.bottom - r.top); }

// The narrowest a drawn text is made to fit its rectangle. Our metrics give
// every character one width, a real font's differ; and a font given a
// narrow character width (a list's rows) has no narrow form in the toolkit.
constexpr double kNarrowest = 0.75;

wxFont FontOf(const kt::ui::DrawOp& op) {
  return FontFor(op.font_face, op.font_height, op.font_weight, op.font_underline);
}

// `text` in `dc`'s font and text colour, squeezed to `narrow` of its width.
// The toolkit's DCs scale a font by the vertical scale alone (a horizontal
// user scale moves the text but keeps its glyphs' widths), so the line is
// drawn at its own width, white on black, and that picture, rescaled, gives
// the coverage of each pixel in the text colour.
wxBitmap NarrowedText(wxDC& dc, const wxString& text, double narrow) {
  wxCoord width = 0, height = 0;
  dc.GetTextExtent(text, &width, &height);
  const int narrowed = static_cast<int>(std::ceil(width * narrow));
  if (width <= 0 || height <= 0 || narrowed <= 0) return wxBitmap();
  wxBitmap ink(width, height, 24);
  {
    wxMemoryDC mdc(ink);
    mdc.SetBackground(*wxBLACK_BRUSH);
    mdc.Clear();
    mdc.SetFont(dc.GetFont());
    mdc.SetTextForeground(*wxWHITE);
    mdc.DrawText(text, 0, 0);
  }
  wxImage coverage = ink.ConvertToImage();
  coverage.Rescale(narrowed, height, wxIMAGE_QUALITY_BILINEAR);
  const wxColour colour = dc.GetTextForeground();
  wxImage out(narrowed, height);
  out.InitAlpha();
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < narrowed; ++x) {
      out.SetRGB(x, y, colour.Red(), colour.Green(), colour.Blue());
      out.SetAlpha(x, y, coverage.GetGreen(x, y));
    }
  }
  return wxBitmap(out);
}

// A picture read pixel by pixel through `pixel` (false: transparent); an
// invalid bitmap when no pixel could be read.
wxBitmap FromPixels(int width, int height, const std::function<bool(int, int, COLORREF*, bool*)>& pixel) {
  if (width <= 0 || height <= 0 || width > 2048 || height > 2048) return wxBitmap();
  wxImage image(width, height);
  image.InitAlpha();
  bool any = false;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      COLORREF c = 0;
      bool transparent = false;
      if (!pixel(x, y, &c, &transparent))
        transparent = true;
      else
        any = true;
      image.SetRGB(x, y, GetRValue(c), GetGValue(c), GetBValue(c));
      image.SetAlpha(x, y, transparent ? 0 : 255);
    }
  }
  return any ? wxBitmap(image) : wxBitmap();
}

wxBitmap ImageListImage(const kt::ui::DrawOp& op) {
  auto* list = static_cast<HIMAGELIST>(const_cast<void*>(op.source));
  int cx = 0, cy = 0;
  if (!list || !ImageList_GetIconSize(list, &cx, &cy)) return wxBitmap();
  return FromPixels(cx, cy, [&](int x, int y, COLORREF* c, bool* t) {
    return kt::ui::GetImageListPixel(list, op.image, x, y, c, t);
  });
}

// A loaded picture (OleLoadPicture) at the size it is drawn, with its
// transparent pixels; an invalid bitmap when its pixels are not known.
wxBitmap PictureImage(const kt::ui::DrawOp& op, const wxSize& size) {
  const auto image = kt::ui::DrawnPicture(op);
  if (!image || size.x <= 0 || size.y <= 0) return wxBitmap();
  const auto width = static_cast<std::size_t>(image->width);
  const wxBitmap whole = FromPixels(image->width, image->height, [&](int x, int y, COLORREF* c, bool* t) {
    const std::size_t at = static_cast<std::size_t>(y) * width + static_cast<std::size_t>(x);
    *c = image->pixels[at];
    *t = !image->transparent.empty() && image->transparent[at];
    return true;
  });
  if (!whole.IsOk() || whole.GetSize() == size) return whole;
  return wxBitmap(whole.ConvertToImage().Scale(size.x, size.y));
}

}  // namespace

wxBitmap ReplayPanel::StaticBitmap() {
  auto bitmap = reinterpret_cast<HBITMAP>(SendMessageA(hwnd_, STM_GETIMAGE, IMAGE_BITMAP, 0));
  if (bitmap != bitmap_handle_) {
    bitmap_handle_ = bitmap;
    BITMAP info{};
    bitmap_ = bitmap && GetObjectA(bitmap, sizeof info, &info)
                  ? FromPixels(info.bmWidth, info.bmHeight,
                               [&](int x, int y, COLORREF* c, bool*) {
                                 return kt::ui::GetBitmapPixel(bitmap, x, y, c);
                               })
                  : wxBitmap();
  }
  return bitmap_;
}

ReplayPanel::ReplayPanel(wxWindow* parent, HWND hwnd, const wxPoint& at, const wxSize& size)
    : wxPanel(parent, wxID_ANY, at, size, wxBORDER_NONE), hwnd_(hwnd) {
  SetBackgroundStyle(wxBG_STYLE_PAINT);
  Bind(wxEVT_PAINT, &ReplayPanel::OnPaint, this);
  // The pointer coming in asks for the cursor too: a move onto the panel
  // may arrive as the entry alone.
  Bind(wxEVT_ENTER_WINDOW, [this](wxMouseEvent& event) {
    TrackCursor();
    event.Skip();
  });
  for (auto type :
       {wxEVT_LEFT_DOWN, wxEVT_LEFT_UP, wxEVT_LEFT_DCLICK, wxEVT_RIGHT_DOWN, wxEVT_RIGHT_UP, wxEVT_MOTION})
    Bind(type, &ReplayPanel::OnMouse, this);
  // The wheel turns the window under the pointer (a child that does not
  // scroll hands it to its parent).
  Bind(wxEVT_MOUSEWHEEL, [this](wxMouseEvent& event) { input::Wheel(hwnd_, *this, event); });
}

void ReplayPanel::OnMouse(wxMouseEvent& event) {
  UINT msg = 0;
  const wxEventType type = event.GetEventType();
  // The mouse moving with the button down over a header: its divider drag,
  // which our header tracks (the toolkit holds the mouse for the pressed
  // panel until the release).
  if (type == wxEVT_MOTION) {
    TrackCursor();
    if (view_.kind != Kind::kHeader || !event.LeftIsDown()) {
      event.Skip();
      return;
    }
    msg = WM_MOUSEMOVE;
  }
  if (type == wxEVT_LEFT_DOWN) msg = WM_LBUTTONDOWN;
  if (type == wxEVT_LEFT_UP) msg = WM_LBUTTONUP;
  if (type == wxEVT_LEFT_DCLICK) msg = WM_LBUTTONDBLCLK;
  if (type == wxEVT_RIGHT_DOWN) msg = WM_RBUTTONDOWN;
  if (type == wxEVT_RIGHT_UP) msg = WM_RBUTTONUP;
  // Ctrl and Shift go with it, as a list's multiple selection reads them.
  const WPARAM modifiers = (event.ShiftDown() ? MK_SHIFT : 0) | (event.ControlDown() ? MK_CONTROL : 0);
  input::Mouse(hwnd_, msg, event.GetX(), event.GetY(), modifiers);
  event.Skip();
}

void ReplayPanel::TrackCursor() {
  wxWeakRef<ReplayPanel> self(this);
  const HWND hwnd = hwnd_;
  input::Later([self, hwnd] {
    if (!self || !IsWindow(hwnd)) return;
    // A window that does not set a cursor gets the arrow, as its class's.
    const bool set = SendMessageA(hwnd, WM_SETCURSOR, reinterpret_cast<WPARAM>(hwnd),
                                  MAKELPARAM(HTCLIENT, WM_MOUSEMOVE)) != 0;
    if (!self) return;
    kt::ui::IconInfo info;
    int stock = wxCURSOR_NONE;
    if (set && kt::ui::GetIconInfoOf(::GetCursor(), &info)) {
      if (info.id == 32649) stock = wxCURSOR_HAND;  // IDC_HAND
      if (info.id == 32514) stock = wxCURSOR_WAIT;  // IDC_WAIT
    }
    if (stock == self->shown_cursor_) return;
    self->shown_cursor_ = stock;
    self->SetCursor(stock == wxCURSOR_NONE ? wxNullCursor : wxCursor(static_cast<wxStockCursor>(stock)));
  });
}

void ReplayPanel::OnPaint(wxPaintEvent&) {
  wxPaintDC dc(this);
  dc.SetBackground(wxBrush(view_.kind == Kind::kListView
                               ? Colour(view_.background)
                               : wxSystemSettings::GetColour(wxSYS_COLOUR_BTNFACE)));
  dc.Clear();
  text_need_ = wxSize();
  drawn_.clear();
  drawn_boxes_.clear();
  cut_.clear();
  std::vector<wxRect> selected;
  if (view_.kind == Kind::kListView && !view_.owner_draw) selected = DrawSelectedRows(dc);
  Replay(dc, selected);
  if (view_.kind == Kind::kHeader) DrawHeader(dc);
  if (view_.kind == Kind::kTab) DrawTabs(dc);
  if (view_.kind == Kind::kStatic && picture_.empty() && !view_.snap.text.empty()) {
    dc.DrawLabel(view_.snap.text, GetClientRect(), wxALIGN_LEFT | wxALIGN_TOP);
    NoteText(dc, view_.snap.text, GetClientRect());
  }
  if (view_.kind == Kind::kStaticImage) {
    if (const wxBitmap bitmap = StaticBitmap(); bitmap.IsOk()) dc.DrawBitmap(bitmap, 0, 0, true);
  }
  if (view_.kind == Kind::kListView || view_.kind == Kind::kStaticImage || view_.kind == Kind::kAnimation ||
      (view_.snap.style & WS_BORDER)) {
    dc.SetPen(wxPen(wxSystemSettings::GetColour(wxSYS_COLOUR_BTNSHADOW)));
    dc.SetBrush(*wxTRANSPARENT_BRUSH);
    dc.DrawRectangle(GetClientRect());
  }
  painted_ = true;
  // Told once the toolkit has put this frame's drawing on the screen.
  if (first_paint_) CallAfter(std::exchange(first_paint_, nullptr));
}

void ReplayPanel::Replay(wxDC& dc, const std::vector<wxRect>& selected) {
  for (const kt::ui::DrawOp& op : picture_) {
    const wxRect r = Rect(op.rect);
    if (op.kind == "fill") {
      dc.SetPen(*wxTRANSPARENT_PEN);
      dc.SetBrush(wxBrush(Colour(op.color)));
      dc.DrawRectangle(r);
    } else if (op.kind == "frame" || op.kind == "rectangle" || op.kind == "focus-rect") {
      dc.SetPen(wxPen(Colour(op.color), 1, op.kind == "focus-rect" ? wxPENSTYLE_DOT : wxPENSTYLE_SOLID));
      dc.SetBrush(op.kind == "rectangle" ? wxBrush(Colour(op.background)) : *wxTRANSPARENT_BRUSH);
      dc.DrawRectangle(r);
    } else if (op.kind == "line") {
      dc.SetPen(wxPen(Colour(op.color)));
      dc.DrawLine(op.rect.left, op.rect.top, op.rect.right, op.rect.bottom);
    } else if (op.kind == "text") {
      // Text on a selected row (the list draws no highlight of its own).
      const bool on_selected =
          std::any_of(selected.begin(), selected.end(), [&](const wxRect& row) { return row.Intersects(r); });
      dc.SetFont(FontOf(op));
      dc.SetTextForeground(on_selected ? wxSystemSettings::GetColour(wxSYS_COLOUR_HIGHLIGHTTEXT)
                                       : Colour(op.color));
      if (op.background_mode == OPAQUE && !on_selected) {
        dc.SetPen(*wxTRANSPARENT_PEN);
        dc.SetBrush(wxBrush(Colour(op.background)));
        dc.DrawRectangle(r);
      }
      DrawTextOp(dc, op);
    } else if (op.kind == "frame-control") {
      dc.SetPen(wxPen(wxSystemSettings::GetColour(wxSYS_COLOUR_BTNSHADOW)));
      dc.SetBrush(wxBrush(wxSystemSettings::GetColour(wxSYS_COLOUR_BTNFACE)));
      dc.DrawRectangle(r);
    } else if (wxBitmap picture; op.kind == "picture" && (picture = PictureImage(op, r.GetSize())).IsOk()) {
      dc.DrawBitmap(picture, r.x, r.y, true);
    } else if (wxBitmap image; op.kind == "image" && (image = ImageListImage(op)).IsOk()) {
      dc.DrawBitmap(image, r.x, r.y, true);
    } else if (op.kind == "icon" || op.kind == "image" || op.kind == "blt") {
      // Pictures are not decoded here: their place shows as a plain frame.
      dc.SetPen(wxPen(wxSystemSettings::GetColour(wxSYS_COLOUR_BTNSHADOW)));
      dc.SetBrush(*wxTRANSPARENT_BRUSH);
      dc.DrawRectangle(r.x, r.y, std::max(r.width, 16), std::max(r.height, 16));
    }
  }
}

void ReplayPanel::DrawTextOp(wxDC& dc, const kt::ui::DrawOp& op) {
  // The window system broke the lines already (DT_WORDBREAK) and gave the
  // rectangle of its text: the lines show as broken, one to each of its
  // lines' heights, aligned in the rectangle DrawText was given, whatever
  // this font's widths and line spacing.
  const wxArrayString shown = wxSplit(DisplayText(op.text), '\n', '\0');
  wxArrayString whole = wxSplit(DisplayText(op.whole_text.empty() ? op.text : op.whole_text), '\n', '\0');
  if (whole.size() != shown.size()) whole = shown;
  const wxRect r = Rect(op.rect);
  const wxRect box = Rect(op.clip);
  const bool clipped = !(op.flags & DT_NOCLIP);
  // A text given no room (a hidden, zero-width column's cell) shows nothing.
  if (clipped && (box.width <= 0 || box.height <= 0)) return;
  const bool ellipsis = (op.flags & (DT_END_ELLIPSIS | DT_PATH_ELLIPSIS | DT_WORD_ELLIPSIS)) != 0;
  const int lines = std::max<int>(1, static_cast<int>(shown.size()));
  const int pitch = std::max(1, r.height / lines);
  // As DrawText does, the text stays inside the rectangle it was given (a
  // cell of a list).
  std::optional<wxDCClipper> clip;
  if (clipped) clip.emplace(dc, box);
  for (int i = 0; i < static_cast<int>(whole.size()); ++i) {
    // The whole line where it fits, narrowed as far as kNarrowest; else the
    // line cut in the font as it is (with an ellipsis when the format asks
    // for one, else by the rectangle), as the other lines show: never a
    // narrower face for a line that will not show whole anyway.
    wxString text = whole[static_cast<std::size_t>(i)];
    wxCoord width = 0, height = 0;
    dc.GetTextExtent(text, &width, &height);
    double narrow = 1;
    if (clipped && width > box.width) {
      narrow = static_cast<double>(box.width) / width;
      if (narrow < kNarrowest) {
        narrow = 1;
        cut_.push_back(text.utf8_string());
        if (ellipsis) {
          wxString cut = text;
          do {
            cut.RemoveLast();
          } while (!cut.empty() && dc.GetTextExtent(cut + "...").x > box.width);
          text = cut + "...";
        }
        width = dc.GetTextExtent(text).x;
      }
    }
    const int drawn = static_cast<int>(std::ceil(width * narrow));
    const int x = (op.flags & DT_CENTER)  ? box.x + (box.width - drawn) / 2
                  : (op.flags & DT_RIGHT) ? box.x + box.width - drawn
                                          : box.x;
    const int y = r.y + i * pitch + (pitch - height) / 2;
    if (const wxBitmap squeezed = narrow < 1 ? NarrowedText(dc, text, narrow) : wxBitmap(); squeezed.IsOk()) {
      dc.DrawBitmap(squeezed, x, y, true);
    } else {
      dc.DrawText(text, x, y);
    }
    drawn_.push_back(text.utf8_string());
    drawn_boxes_.push_back(wxRect(x, y, drawn, height));
    NoteText(wxRect(x, y, drawn, height), r);
  }
}

void ReplayPanel::NoteText(const wxRect& drawn, const wxRect& r) {
  if (view_.kind != Kind::kStatic) return;
  text_need_.x = std::max(text_need_.x, std::max(drawn.GetRight() + 1, r.GetRight() + 1));
  text_need_.y = std::max(text_need_.y, r.GetBottom() + 1);
}

void ReplayPanel::NoteText(wxDC& dc, const wxString& text, const wxRect& r) {
  if (view_.kind != Kind::kStatic || text.empty()) return;
  const wxSize extent = dc.GetMultiLineTextExtent(text);
  text_need_.x = std::max(text_need_.x, r.x + std::max(extent.x, r.width));
  text_need_.y = std::max(text_need_.y, r.y + std::max(extent.y, r.height));
}

void ReplayPanel::DrawHeader(wxDC& dc) {
  dc.SetFont(FontFor(view_.font));
  dc.SetTextForeground(wxSystemSettings::GetColour(wxSYS_COLOUR_BTNTEXT));
  dc.SetPen(wxPen(wxSystemSettings::GetColour(wxSYS_COLOUR_BTNSHADOW)));
  dc.SetBrush(wxBrush(wxSystemSettings::GetColour(wxSYS_COLOUR_BTNFACE)));
  const int height = GetClientSize().y;
  int left = 0;
  for (const ListColumn& column : view_.columns) {
    // A hidden (0 wide) column shows nothing; a label stays in its cell.
    if (column.width <= 0) continue;
    const wxRect cell(left, 0, column.width, height);
    dc.DrawRectangle(cell);
    const wxRect label = cell.Deflate(4, 0);
    if (label.width > 0) {
      wxDCClipper clip(dc, label);
      dc.DrawLabel(DisplayText(column.text), label, wxALIGN_LEFT | wxALIGN_CENTER_VERTICAL);
    }
    left += column.width;
  }
}

void ReplayPanel::DrawTabs(wxDC& dc) {
  dc.SetFont(FontFor(view_.font));
  dc.SetTextForeground(wxSystemSettings::GetColour(wxSYS_COLOUR_BTNTEXT));
  dc.SetPen(wxPen(wxSystemSettings::GetColour(wxSYS_COLOUR_BTNSHADOW)));
  int bottom = 0;
  for (std::size_t i = 0; i < view_.items.size() && i < view_.item_rects.size(); ++i) {
    const bool current = static_cast<int>(i) == view_.selection;
    wxRect r = Rect(view_.item_rects[i]);
    if (current) r.Inflate(0, 2);
    dc.SetBrush(wxBrush(current ? wxSystemSettings::GetColour(wxSYS_COLOUR_WINDOW)
                                : wxSystemSettings::GetColour(wxSYS_COLOUR_BTNFACE)));
    dc.DrawRectangle(r);
    dc.DrawLabel(DisplayText(view_.items[i]), r, wxALIGN_CENTER);
    bottom = std::max(bottom, static_cast<int>(view_.item_rects[i].bottom));
  }
  // The page's frame below the tabs.
  dc.SetBrush(*wxTRANSPARENT_BRUSH);
  const wxSize size = GetClientSize();
  dc.DrawRectangle(0, bottom, size.x, size.y - bottom);
}

std::vector<wxRect> ReplayPanel::DrawSelectedRows(wxDC& dc) {
  std::vector<wxRect> rows;
  dc.SetPen(*wxTRANSPARENT_PEN);
  dc.SetBrush(wxBrush(wxSystemSettings::GetColour(wxSYS_COLOUR_HIGHLIGHT)));
  for (std::size_t i = 0; i < view_.selected.size(); ++i) {
    if (!view_.selected[i]) continue;
    RECT r{};
    r.left = LVIR_BOUNDS;
    if (!SendMessageA(hwnd_, LVM_GETITEMRECT, i, reinterpret_cast<LPARAM>(&r))) continue;
    rows.push_back(Rect(r));
    dc.DrawRectangle(rows.back());
  }
  return rows;
}

}  // namespace kt::display
