// The toolkit control for each kind of child window, its input, and how a
// change of the window object shows on it without an echo.
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/combobox.h>
#include <wx/gauge.h>
#include <wx/listbox.h>
#include <wx/radiobut.h>
#include <wx/statbox.h>
#include <wx/textctrl.h>

#include <utility>

#include "display_text.h"
#include "input.h"
#include "mirror.h"
#include "mirror_keys.h"
#include "native_look.h"
#include "replay_panel.h"
#include "win32/common_controls.h"
#include "win32/controls.h"
#include "win32/list_controls.h"

namespace kt::display {
namespace {

wxString Text(const std::string& text) { return DisplayText(text); }

wxArrayString Items(const std::vector<std::string>& items) {
  wxArrayString out;
  for (const std::string& item : items) out.Add(Text(item));
  return out;
}

// The parent's client co-ordinates of a child.
wxPoint Where(const WindowView& v, const WindowView& parent) {
  return wxPoint(v.snap.window_rect.left - parent.client_origin.x,
                 v.snap.window_rect.top - parent.client_origin.y);
}

wxSize SizeOf(const WindowView& v) {
  return wxSize(std::max(1L, static_cast<long>(v.snap.window_rect.right - v.snap.window_rect.left)),
                std::max(1L, static_cast<long>(v.snap.window_rect.bottom - v.snap.window_rect.top)));
}

// GTK's buttons cannot be drawn narrower than their frame and padding (and
// complain); such slivers (a status strip's grips) show as drawn panels.
bool TooSmallForButton(const WindowView& v) {
  return v.snap.window_rect.right - v.snap.window_rect.left < 24 ||
         v.snap.window_rect.bottom - v.snap.window_rect.top < 12;
}

// Our edit's caret and selection on the toolkit's entry (we count bytes,
// the toolkit characters). The toolkit's caret goes to the position given
// first: our caret's end, the left one of a selection made leftwards.
void ShowSelection(wxTextEntry* entry, const WindowView& now) {
  const auto chars = [&](DWORD bytes) {
    return static_cast<long>(DisplayText(std::string_view(now.snap.text).substr(0, bytes)).length());
  };
  const DWORD anchor = now.caret == now.sel_start ? now.sel_end : now.sel_start;
  entry->SetSelection(chars(now.caret), chars(anchor));
}

// Where the mouse put the toolkit's caret or selection becomes our edit's
// (a combo box's edit's): the toolkit has placed it by the release (on the
// press, or as the mouse moved). Our caret goes to the end given second: the
// toolkit's, where the drag ended.
void TakeShownSelection(HWND hwnd, wxTextEntry* entry) {
  long from = 0, to = 0;
  entry->GetSelection(&from, &to);
  if (from != to && entry->GetInsertionPoint() == from) std::swap(from, to);
  const wxString value = entry->GetValue();
  const auto bytes = [&](long chars) {
    return static_cast<LPARAM>(value.Left(static_cast<size_t>(chars)).utf8_string().size());
  };
  PostMessageA(hwnd, EM_SETSEL, static_cast<WPARAM>(bytes(from)), bytes(to));
}

bool UsesCanvas(const WindowView& v) {
  if (v.kind == Kind::kPushButton) return TooSmallForButton(v);
  switch (v.kind) {
    case Kind::kPanel:
    case Kind::kStatic:
    case Kind::kStaticImage:
    case Kind::kOwnerDrawButton:
    case Kind::kListView:
    case Kind::kHeader:
    case Kind::kTab:
    case Kind::kAnimation:
      return true;
    default:
      return false;
  }
}

}  // namespace

void Mirror::PickLater(HWND combo, int index) {
  if (syncing_) return;
  // Selecting sends to the program (focus, the parent's notifications).
  input::Later([this, combo, index] {
    input::PickComboItem(combo, index);
    Touch(combo);
  });
}

void Mirror::CreateControl(Entry& e) {
  const WindowView& v = e.view;
  const HWND hwnd = e.hwnd;
  wxWindow* parent = e.parent->canvas;
  const wxPoint at = Where(v, e.parent->view);
  const wxSize size = SizeOf(v);
  if (UsesCanvas(v)) {
    e.canvas = new ReplayPanel(parent, hwnd, at, size);
    e.window = e.canvas;
  } else {
    switch (v.kind) {
      case Kind::kPushButton: {
        // Our layout gives the size; GTK's padding would cut the label.
        auto* b = new wxButton(parent, wxID_ANY, Text(v.snap.text), at, size, wxBU_EXACTFIT);
        b->Bind(wxEVT_BUTTON, [hwnd](wxCommandEvent&) { input::Click(hwnd); });
        e.window = b;
        break;
      }
      case Kind::kCheckBox: {
        const bool three =
            (v.snap.style & BS_TYPEMASK) == BS_3STATE || (v.snap.style & BS_TYPEMASK) == BS_AUTO3STATE;
        auto* c = new wxCheckBox(parent, wxID_ANY, Text(v.snap.text), at, size,
                                 three ? wxCHK_3STATE | wxCHK_ALLOW_3RD_STATE_FOR_USER : 0);
        c->Bind(wxEVT_CHECKBOX, [this, hwnd](wxCommandEvent&) {
          if (syncing_) return;
          input::Click(hwnd);
          Touch(hwnd);  // the toolkit toggled itself; our button decides
        });
        e.window = c;
        break;
      }
      case Kind::kRadioButton: {
        // Each one in a toolkit group of its own with a hidden partner: our
        // buttons keep the group's state, and ours can show off.
        e.radio_off = new wxRadioButton(parent, wxID_ANY, wxString(), at, wxSize(1, 1), wxRB_GROUP);
        e.radio_off->Hide();
        auto* r = new wxRadioButton(parent, wxID_ANY, Text(v.snap.text), at, size);
        r->Bind(wxEVT_RADIOBUTTON, [this, hwnd](wxCommandEvent&) {
          if (syncing_) return;
          input::Click(hwnd);
          Touch(hwnd);
        });
        e.window = r;
        break;
      }
      case Kind::kGroupBox:
        e.window = new wxStaticBox(parent, wxID_ANY, Text(v.snap.text), at, size);
        break;
      case Kind::kEdit: {
        long style = wxTE_NOHIDESEL;
        if (v.password) style |= wxTE_PASSWORD;
        if (v.multiline) style |= wxTE_MULTILINE;
        if (v.read_only) style |= wxTE_READONLY;
        if (v.snap.style & ES_RIGHT) style |= wxTE_RIGHT;
        auto* t = new wxTextCtrl(parent, wxID_ANY, wxString(), at, size, style);
        t->ChangeValue(Text(v.snap.text));
        t->Bind(wxEVT_LEFT_DOWN, [hwnd](wxMouseEvent& ev) {
          input::Mouse(hwnd, WM_LBUTTONDOWN, ev.GetX(), ev.GetY());
          ev.Skip();
        });
        t->Bind(wxEVT_LEFT_UP, [hwnd, t](wxMouseEvent& ev) {
          ev.Skip();
          TakeShownSelection(hwnd, t);
        });
        // Our edit's text is the truth: what the toolkit changed on its own
        // (a middle-click paste) goes back.
        t->Bind(wxEVT_TEXT, [this, hwnd, t](wxCommandEvent&) {
          if (syncing_) return;
          if (Entry* now = Find(hwnd)) t->ChangeValue(Text(now->view.snap.text));
        });
        e.window = t;
        break;
      }
      case Kind::kComboBox: {
        const bool list_only = (v.snap.style & 0x3u) == CBS_DROPDOWNLIST;
        wxControlWithItems* c = nullptr;
        if (list_only) {
          c = new wxChoice(parent, wxID_ANY, at, wxSize(size.x, -1), Items(v.items));
          c->Bind(wxEVT_CHOICE, [this, hwnd](wxCommandEvent& ev) { PickLater(hwnd, ev.GetSelection()); });
        } else {
          c = new wxComboBox(parent, wxID_ANY, Text(v.snap.text), at, wxSize(size.x, -1), Items(v.items));
          c->Bind(wxEVT_COMBOBOX, [this, hwnd](wxCommandEvent& ev) { PickLater(hwnd, ev.GetSelection()); });
          // The toolkit's entry takes a click itself: our combo box takes the
          // focus with it, or typed characters would go to its dialog.
          // A click that gives it the focus leaves its whole text selected,
          // as our combo box selects it on taking the focus (the screen shows
          // that again); a click into it while it has the focus puts our
          // caret where the toolkit put its own, as in an edit.
          c->Bind(wxEVT_LEFT_DOWN, [this, hwnd](wxMouseEvent& ev) {
            if (Entry* e = Find(hwnd)) e->click_focuses = GetFocus() != hwnd;
            input::FocusComboEdit(hwnd);
            ev.Skip();
          });
          auto* combo = static_cast<wxComboBox*>(c);
          c->Bind(wxEVT_LEFT_UP, [this, hwnd, combo](wxMouseEvent& ev) {
            ev.Skip();
            Entry* e = Find(hwnd);
            if (e && std::exchange(e->click_focuses, false))
              Touch(hwnd);
            else
              TakeShownSelection(hwnd, combo);
          });
        }
        KeepNaturalHeight(c);
        e.window = c;
        WatchComboList(e);
        break;
      }
      case Kind::kListBox: {
        auto* l = new wxListBox(parent, wxID_ANY, at, size, Items(v.items), wxLB_SINGLE);
        l->Bind(wxEVT_LISTBOX, [this, hwnd](wxCommandEvent& ev) {
          if (syncing_) return;
          input::PickListBoxItem(hwnd, ev.GetSelection(), false);
          Touch(hwnd);
        });
        l->Bind(wxEVT_LISTBOX_DCLICK, [this, hwnd](wxCommandEvent& ev) {
          if (syncing_) return;
          input::PickListBoxItem(hwnd, ev.GetSelection(), true);
          Touch(hwnd);
        });
        e.window = l;
        break;
      }
      case Kind::kProgress: {
        const bool vertical = (v.snap.style & PBS_VERTICAL) != 0;
        e.window = new wxGauge(parent, wxID_ANY, std::max(1, v.range_high - v.range_low), at, size,
                               vertical ? wxGA_VERTICAL : wxGA_HORIZONTAL);
        break;
      }
      default:
        e.canvas = new ReplayPanel(parent, hwnd, at, size);
        e.window = e.canvas;
        break;
    }
  }
  keys_.RouteCharacters(e.window);
  ShowNativeScrollBars(static_cast<GtkWidget*>(e.window->GetHandle()));
  // Its tip is asked for as the pointer comes onto it: a tool's text may be
  // the owner's answer at that moment (TTN_NEEDTEXT), and may have changed.
  e.window->Bind(wxEVT_ENTER_WINDOW, [this, hwnd](wxMouseEvent& ev) {
    ev.Skip();
    input::Later([this, hwnd] { ShowToolTip(hwnd); });
  });
}

void Mirror::UpdateControl(Entry& e, const WindowView& now, bool fresh) {
  // A fresh control was made from `now` (e.view): its label and items are
  // given already, and giving them again would only make the toolkit lay it
  // out again.
  const WindowView& was = e.view;
  if (e.canvas) return;  // drawn: its picture and view show it
  switch (now.kind) {
    case Kind::kPushButton: {
      auto* b = static_cast<wxButton*>(e.window);
      if (was.snap.text != now.snap.text) b->SetLabel(Text(now.snap.text));
      if (now.is_default && (fresh || !was.is_default)) b->SetDefault();
      break;
    }
    case Kind::kCheckBox: {
      auto* c = static_cast<wxCheckBox*>(e.window);
      if (was.snap.text != now.snap.text) c->SetLabel(Text(now.snap.text));
      const wxCheckBoxState state = now.check == BST_CHECKED         ? wxCHK_CHECKED
                                    : now.check == BST_INDETERMINATE ? wxCHK_UNDETERMINED
                                                                     : wxCHK_UNCHECKED;
      // Always: the toolkit may have toggled itself on a click we refused.
      if (c->Is3State())
        c->Set3StateValue(state);
      else
        c->SetValue(state == wxCHK_CHECKED);
      break;
    }
    case Kind::kRadioButton: {
      auto* r = static_cast<wxRadioButton*>(e.window);
      if (was.snap.text != now.snap.text) r->SetLabel(Text(now.snap.text));
      if (now.check == BST_CHECKED)
        r->SetValue(true);
      else if (e.radio_off)
        e.radio_off->SetValue(true);
      break;
    }
    case Kind::kGroupBox:
      if (was.snap.text != now.snap.text) static_cast<wxStaticBox*>(e.window)->SetLabel(Text(now.snap.text));
      break;
    case Kind::kEdit: {
      auto* t = static_cast<wxTextCtrl*>(e.window);
      const wxString text = Text(now.snap.text);
      const bool changed = t->GetValue() != text;
      if (changed) t->ChangeValue(text);
      // Our edit's caret and selection when they moved; a caret the person
      // moved on the screen stays.
      if (fresh || changed || was.sel_start != now.sel_start || was.sel_end != now.sel_end ||
          was.caret != now.caret)
        ShowSelection(t, now);
      if (fresh || was.read_only != now.read_only) t->SetEditable(!now.read_only);
      break;
    }
    case Kind::kComboBox: {
      auto* c = static_cast<wxControlWithItems*>(e.window);
      if (was.items != now.items) c->Set(Items(now.items));
      if (c->GetSelection() != now.selection) c->SetSelection(now.selection);
      auto* combo = dynamic_cast<wxComboBox*>(c);
      if (!combo) break;
      const bool changed = combo->GetValue() != Text(now.snap.text);
      if (changed) combo->ChangeValue(Text(now.snap.text));
      // Its edit's caret as an edit's (a new text puts the toolkit's at the
      // start, over the first character), and again where the toolkit moved
      // its own on a click that only gave the focus.
      if (fresh || changed || e.stale || was.sel_start != now.sel_start || was.sel_end != now.sel_end ||
          was.caret != now.caret)
        ShowSelection(static_cast<wxTextEntry*>(combo), now);
      break;
    }
    case Kind::kListBox: {
      auto* l = static_cast<wxListBox*>(e.window);
      if (was.items != now.items) l->Set(Items(now.items));
      if (now.selection >= 0 && now.selection < static_cast<int>(l->GetCount()))
        l->SetSelection(now.selection);
      else
        l->SetSelection(wxNOT_FOUND);
      break;
    }
    case Kind::kProgress: {
      auto* g = static_cast<wxGauge*>(e.window);
      const int range = std::max(1, now.range_high - now.range_low);
      if (g->GetRange() != range) g->SetRange(range);
      g->SetValue(std::clamp(now.position - now.range_low, 0, range));
      break;
    }
    default:
      break;
  }
}

}  // namespace kt::display
