/*
 * Turns one window into a WindowView: its snapshot, a Kind chosen from its class name and style,
 * its client origin on the screen, its font, and the fields its kind needs, read by sending the
 * control's own messages. ReadWindow drives this through Classify and the helpers above it.
 * SameLook then compares two views field by field, so a caller can tell whether anything shown has
 * changed.
 */
#include "window_view.h"

#include <string.h>
#include <strings.h>

#include "win32/common_controls.h"
#include "win32/controls.h"
#include "win32/dialog.h"
#include "win32/list_controls.h"
#include "win32/list_view.h"

namespace kt::display {
namespace {

// Class names are compared without regard to case, so "button" and "Button" match.
bool Is(const std::string& cls, const char* name) { return strcasecmp(cls.c_str(), name) == 0; }

// Reads a text of at most `limit` characters through a message that fills
// `buffer` and answers its length (or < 0 on failure).
template <typename Fill>
std::string ReadText(Fill fill, int limit = 1024) {
  // One byte more than limit leaves room for the terminator, and the answered length is then
  // clamped: with the default limit, an answer of 5 keeps 5 characters and an answer of 2000 keeps
  // 1024.
  std::string buffer(static_cast<std::size_t>(limit) + 1, '\0');
  const LRESULT n = fill(buffer.data(), limit + 1);
  if (n <= 0) return {};
  buffer.resize(std::min<std::size_t>(static_cast<std::size_t>(n), static_cast<std::size_t>(limit)));
  return buffer;
}

std::string ListBoxText(HWND hwnd, UINT len_msg, UINT text_msg, int i) {
  // Asks for the item's length first so the buffer fits it; a negative answer, an error such as an
  // index out of range, gives an empty string.
  const LRESULT len = SendMessageA(hwnd, len_msg, static_cast<WPARAM>(i), 0);
  if (len < 0) return {};
  std::string text(static_cast<std::size_t>(len) + 1, '\0');
  const LRESULT n =
      SendMessageA(hwnd, text_msg, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(text.data()));
  // Keeps no more than the length asked for, and nothing when the text message fails.
  text.resize(n > 0 ? std::min<std::size_t>(static_cast<std::size_t>(n), static_cast<std::size_t>(len)) : 0);
  return text;
}

void ReadListView(HWND hwnd, WindowView* v) {
  v->owner_draw = (v->snap.style & LVS_OWNERDRAWFIXED) != 0;
  v->background = static_cast<COLORREF>(SendMessageA(hwnd, LVM_GETBKCOLOR, 0, 0));
  // Columns are read by index until LVM_GETCOLUMNA fails, which ends the list; a column's text is
  // cut to the 260-byte buffer.
  for (int c = 0;; ++c) {
    ListColumn column;
    char text[260] = {};
    LVCOLUMNA lvc{};
    lvc.mask = LVCF_TEXT | LVCF_WIDTH;
    lvc.pszText = text;
    lvc.cchTextMax = sizeof text;
    if (!SendMessageA(hwnd, LVM_GETCOLUMNA, static_cast<WPARAM>(c), reinterpret_cast<LPARAM>(&lvc))) break;
    column.text = text;
    column.width = lvc.cx;
    v->columns.push_back(std::move(column));
  }
  const int count = static_cast<int>(SendMessageA(hwnd, LVM_GETITEMCOUNT, 0, 0));
  // At least one column is read, so a list view with no columns still gives each row its item's
  // own text.
  const std::size_t columns = std::max<std::size_t>(v->columns.size(), 1);
  for (int i = 0; i < count; ++i) {
    std::vector<std::string> row;
    for (std::size_t c = 0; c < columns; ++c) {
      row.push_back(ReadText([&](char* buffer, int size) {
        LVITEMA item{};
        item.iSubItem = static_cast<int>(c);
        item.pszText = buffer;
        item.cchTextMax = size;
        return SendMessageA(hwnd, LVM_GETITEMTEXTA, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&item));
      }));
    }
    v->rows.push_back(std::move(row));
    // selected runs parallel to rows: one flag per item, true when LVIS_SELECTED is set.
    v->selected.push_back(SendMessageA(hwnd, LVM_GETITEMSTATE, static_cast<WPARAM>(i), LVIS_SELECTED) != 0);
  }
}

// TCM_GETITEMA answers success rather than a length, so the lambda measures the filled buffer, and
// a failed read gives an empty item. item_rects stays parallel to items, holding an all-zero
// rectangle when a rectangle cannot be read.
void ReadTabs(HWND hwnd, WindowView* v) {
  const int count = static_cast<int>(SendMessageA(hwnd, TCM_GETITEMCOUNT, 0, 0));
  for (int i = 0; i < count; ++i) {
    v->items.push_back(ReadText([&](char* buffer, int size) -> LRESULT {
      TCITEMA item{};
      item.mask = TCIF_TEXT;
      item.pszText = buffer;
      item.cchTextMax = size;
      if (!SendMessageA(hwnd, TCM_GETITEMA, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&item)))
        return 0;
      return static_cast<LRESULT>(std::char_traits<char>::length(buffer));
    }));
    RECT r{};
    SendMessageA(hwnd, TCM_GETITEMRECT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&r));
    v->item_rects.push_back(r);
  }
  v->selection = static_cast<int>(SendMessageA(hwnd, TCM_GETCURSEL, 0, 0));
}

}  // namespace

// Every Kind has a name; the return after the switch covers a value outside the enumerators.
const char* KindName(Kind kind) {
  switch (kind) {
    case Kind::kFrame:
      return "frame";
    case Kind::kPanel:
      return "panel";
    case Kind::kPushButton:
      return "push-button";
    case Kind::kCheckBox:
      return "check-box";
    case Kind::kRadioButton:
      return "radio-button";
    case Kind::kGroupBox:
      return "group-box";
    case Kind::kOwnerDrawButton:
      return "owner-draw-button";
    case Kind::kEdit:
      return "edit";
    case Kind::kStatic:
      return "static";
    case Kind::kStaticImage:
      return "static-image";
    case Kind::kComboBox:
      return "combo-box";
    case Kind::kListBox:
      return "list-box";
    case Kind::kListView:
      return "list-view";
    case Kind::kTab:
      return "tab";
    case Kind::kProgress:
      return "progress";
    case Kind::kAnimation:
      return "animation";
    case Kind::kHeader:
      return "header";
    case Kind::kNone:
      return "none";
  }
  return "none";
}

Kind Classify(const kt::ui::WindowSnapshot& snap) {
  // A superclass of a control (a program's own combo box) shows as that control.
  const std::string& cls = snap.real_class_name.empty() ? snap.class_name : snap.real_class_name;
  // Tooltips are tested before the WS_CHILD check, so a tooltip without WS_CHILD gives kNone
  // rather than kFrame.
  if (Is(cls, TOOLTIPS_CLASSA)) return Kind::kNone;
  // Any window without WS_CHILD is a frame, whatever its class.
  if (!(snap.style & WS_CHILD)) return Kind::kFrame;
  if (Is(cls, "Button")) {
    // The button type bits pick the kind; BS_PUSHBUTTON, BS_DEFPUSHBUTTON and any other type fall
    // to kPushButton.
    switch (snap.style & BS_TYPEMASK) {
      case BS_CHECKBOX:
      case BS_AUTOCHECKBOX:
      case BS_3STATE:
      case BS_AUTO3STATE:
        return Kind::kCheckBox;
      case BS_RADIOBUTTON:
      case BS_AUTORADIOBUTTON:
        return Kind::kRadioButton;
      case BS_GROUPBOX:
        return Kind::kGroupBox;
      case BS_OWNERDRAW:
        return Kind::kOwnerDrawButton;
      default:
        return Kind::kPushButton;
    }
  }
  if (Is(cls, "Edit")) return Kind::kEdit;
  if (Is(cls, "Static")) {
    const DWORD type = snap.style & SS_TYPEMASK;
    return type == SS_ICON || type == SS_BITMAP ? Kind::kStaticImage : Kind::kStatic;
  }
  if (Is(cls, "ComboBox")) return Kind::kComboBox;
  if (Is(cls, "ListBox")) return Kind::kListBox;
  if (Is(cls, WC_LISTVIEWA)) return Kind::kListView;
  if (Is(cls, WC_HEADERA)) return Kind::kHeader;
  if (Is(cls, WC_TABCONTROLA)) return Kind::kTab;
  if (Is(cls, PROGRESS_CLASSA)) return Kind::kProgress;
  if (Is(cls, ANIMATE_CLASSA)) return Kind::kAnimation;
  // A child of any other class, a dialog included, shows as a panel.
  return Kind::kPanel;
}

bool ReadWindow(HWND hwnd, WindowView* out) {
  // Reads into a local view and writes *out only at the end, so a window that is gone leaves *out
  // as it was.
  WindowView v;
  if (!kt::ui::GetWindowSnapshot(hwnd, &v.snap)) return false;
  v.kind = Classify(v.snap);
  // ClientToScreen of (0, 0) gives the client area's top-left corner on the screen.
  POINT origin{0, 0};
  ClientToScreen(hwnd, &origin);
  v.client_origin = origin;
  HGDIOBJ font = reinterpret_cast<HGDIOBJ>(SendMessageA(hwnd, WM_GETFONT, 0, 0));
  // Falls back to the stock GUI font when the window has no font or its font does not fill a whole
  // LOGFONTA.
  if (!font || GetObjectA(font, sizeof v.font, &v.font) != sizeof v.font)
    GetObjectA(GetStockObject(DEFAULT_GUI_FONT), sizeof v.font, &v.font);
  switch (v.kind) {
    case Kind::kPushButton:
      v.is_default = (v.snap.style & BS_TYPEMASK) == BS_DEFPUSHBUTTON;
      break;
    case Kind::kCheckBox:
    case Kind::kRadioButton:
      v.check = static_cast<UINT>(SendMessageA(hwnd, BM_GETCHECK, 0, 0));
      break;
    case Kind::kEdit:
      v.password = (v.snap.style & ES_PASSWORD) != 0;
      v.read_only = (v.snap.style & ES_READONLY) != 0;
      v.multiline = (v.snap.style & ES_MULTILINE) != 0;
      // EM_GETSEL writes the selection's start and end through the two pointers.
      SendMessageA(hwnd, EM_GETSEL, reinterpret_cast<WPARAM>(&v.sel_start),
                   reinterpret_cast<LPARAM>(&v.sel_end));
      v.caret = kt::ui::EditCaret(hwnd);
      break;
    // Items are read one by one, each after its length. The edit's selection is read only when the
    // style's low two bits are not CBS_DROPDOWNLIST, a type with no edit. A CB_ERR answer leaves
    // the selection and caret at zero.
    case Kind::kComboBox: {
      const int count = static_cast<int>(SendMessageA(hwnd, CB_GETCOUNT, 0, 0));
      for (int i = 0; i < count; ++i) v.items.push_back(ListBoxText(hwnd, CB_GETLBTEXTLEN, CB_GETLBTEXT, i));
      v.selection = static_cast<int>(SendMessageA(hwnd, CB_GETCURSEL, 0, 0));
      v.dropped = SendMessageA(hwnd, CB_GETDROPPEDSTATE, 0, 0) != FALSE;
      // Its edit's selection; the caret is at its end.
      if ((v.snap.style & 0x3u) != CBS_DROPDOWNLIST &&
          SendMessageA(hwnd, CB_GETEDITSEL, reinterpret_cast<WPARAM>(&v.sel_start),
                       reinterpret_cast<LPARAM>(&v.sel_end)) != CB_ERR)
        v.caret = v.sel_end;
      break;
    }
    case Kind::kListBox: {
      const int count = static_cast<int>(SendMessageA(hwnd, LB_GETCOUNT, 0, 0));
      for (int i = 0; i < count; ++i) v.items.push_back(ListBoxText(hwnd, LB_GETTEXTLEN, LB_GETTEXT, i));
      v.selection = static_cast<int>(SendMessageA(hwnd, LB_GETCURSEL, 0, 0));
      break;
    }
    case Kind::kListView:
      ReadListView(hwnd, &v);
      break;
    case Kind::kHeader:
      // A header holds no rows of its own: it takes its parent list view's columns, rows and
      // selection.
      if (HWND list = GetAncestor(hwnd, GA_PARENT)) ReadListView(list, &v);
      break;
    case Kind::kTab:
      ReadTabs(hwnd, &v);
      break;
    case Kind::kProgress:
      // PBM_GETRANGE answers the low end when its first argument is TRUE and the high end when it
      // is FALSE.
      v.range_low = static_cast<int>(SendMessageA(hwnd, PBM_GETRANGE, TRUE, 0));
      v.range_high = static_cast<int>(SendMessageA(hwnd, PBM_GETRANGE, FALSE, 0));
      v.position = static_cast<int>(SendMessageA(hwnd, PBM_GETPOS, 0, 0));
      break;
    default:
      break;
  }
  *out = std::move(v);
  return true;
}

// Compares every field that changes the picture. password, read_only, multiline, is_default and
// owner_draw follow from the style, which is compared. Of the client rectangle only right and
// bottom are compared, and the font is compared byte for byte.
bool SameLook(const WindowView& a, const WindowView& b) {
  const kt::ui::WindowSnapshot& x = a.snap;
  const kt::ui::WindowSnapshot& y = b.snap;
  return a.kind == b.kind && x.text == y.text && x.style == y.style && x.enabled == y.enabled &&
         x.visible == y.visible && x.focused == y.focused && x.window_rect.left == y.window_rect.left &&
         x.window_rect.top == y.window_rect.top && x.window_rect.right == y.window_rect.right &&
         x.window_rect.bottom == y.window_rect.bottom && x.client_rect.right == y.client_rect.right &&
         x.client_rect.bottom == y.client_rect.bottom && x.paints == y.paints &&
         x.vscroll_shown == y.vscroll_shown && x.vscroll_min == y.vscroll_min &&
         x.vscroll_max == y.vscroll_max && x.vscroll_page == y.vscroll_page &&
         x.vscroll_pos == y.vscroll_pos && a.check == b.check && a.sel_start == b.sel_start &&
         a.sel_end == b.sel_end && a.caret == b.caret && a.items == b.items && a.selection == b.selection &&
         a.dropped == b.dropped && a.rows == b.rows && a.selected == b.selected &&
         a.background == b.background && a.range_low == b.range_low && a.range_high == b.range_high &&
         a.position == b.position && a.client_origin.x == b.client_origin.x &&
         a.client_origin.y == b.client_origin.y && memcmp(&a.font, &b.font, sizeof a.font) == 0 && [&] {
           // ListColumn has no equality operator, so columns are compared by count, then by text
           // and width in order.
           if (a.columns.size() != b.columns.size()) return false;
           for (std::size_t i = 0; i < a.columns.size(); ++i)
             if (a.columns[i].text != b.columns[i].text || a.columns[i].width != b.columns[i].width)
               return false;
           return true;
         }();
}

}  // namespace kt::display
