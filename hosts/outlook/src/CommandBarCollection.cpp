// A window's CommandBars collection and its bars.
#include <algorithm>
#include <cctype>

#include "Automation.h"
#include "CommandBarObjects.h"
#include "Script.h"

namespace kt::outlookhost::bars {

namespace {
namespace b = kt::office::bardispid;
using kt::com::DispArgs;

// MsoBarPosition: msoBarLeft (0) to msoBarFloating (4).
constexpr long kLastPosition = 4;
// MsoBarProtection: every combination of its seven flags.
constexpr long kAllProtection = 127;

// std::ranges::equal also compares lengths, so "Standard" and "standard" match but "Standard "
// does not.
bool SameName(std::string_view a, std::string_view b) {
  return std::ranges::equal(a, b, [](char x, char y) {
    return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
  });
}

const char* OnOff(bool on) { return on ? "on" : "off"; }

// A long property whose put accepts `valid` values only.
template <class Valid>
void AddLongProperty(kt::com::DispatchTable& table, const char* name, DISPID dispid, long* field,
                     Valid valid) {
  // The getter reads the field live. A put converts the value to a long; a value that `valid`
  // rejects gives E_INVALIDARG and leaves the field unchanged.
  table.Property(
      name, dispid, [field](const DispArgs&, VARIANT* r) { return ReturnLong(r, *field); },
      [field, valid](const DispArgs&, const VARIANT& value) {
        LONG v = 0;
        if (HRESULT hr = PutValue(value).args().GetLong(0, &v); FAILED(hr)) return hr;
        if (!valid(v)) return E_INVALIDARG;
        *field = v;
        return S_OK;
      });
}

void AddBoolProperty(kt::com::DispatchTable& table, const char* name, DISPID dispid, bool* field) {
  // The put converts straight into the field; there is no range to check.
  table.Property(
      name, dispid, [field](const DispArgs&, VARIANT* r) { return ReturnBool(r, *field); },
      [field](const DispArgs&, const VARIANT& value) { return PutValue(value).args().GetBool(0, field); });
}

}  // namespace

// --- Bar -----------------------------------------------------------------------

Bar::Bar(BarCollection* owner, std::string name, long position, bool menuBar, bool temporary, bool builtin,
         long row)
    : owner_(owner),
      name_(std::move(name)),
      position_(position),
      menuBar_(menuBar),
      temporary_(temporary),
      builtin_(builtin),
      row_(row),
      visible_(builtin) {  // a new bar stays hidden until it is made visible
  Members().Property("Name", b::kBarName,
                     [this](const DispArgs&, VARIANT* r) { return ReturnText(r, name_); });
  Members().Property("Controls", b::kControls, [this](const DispArgs&, VARIANT* r) {
    return ReturnObject(r, NewControlsCollection(this).Get());
  });
  AddBoolProperty(Members(), "Enabled", b::kBarEnabled, &enabled_);
  AddBoolProperty(Members(), "Visible", b::kBarVisible, &visible_);
  // Left accepts any long. Protection accepts 0 to 127, so 128 gives E_INVALIDARG. Position
  // accepts 0 to 4.
  AddLongProperty(Members(), "Left", b::kBarLeft, &left_, [](long) { return true; });
  AddLongProperty(Members(), "Protection", b::kProtection, &protection_,
                  [](long v) { return v >= 0 && v <= kAllProtection; });
  AddLongProperty(Members(), "Position", b::kBarPosition, &position_,
                  [](long v) { return v >= 0 && v <= kLastPosition; });
  // RowIndex msoBarRowLast puts the bar on a row of its own after every other.
  Members().Property(
      "RowIndex", b::kRowIndex, [this](const DispArgs&, VARIANT* r) { return ReturnLong(r, row_); },
      [this](const DispArgs&, const VARIANT& value) {
        LONG row = 0;
        if (HRESULT hr = PutValue(value).args().GetLong(0, &row); FAILED(hr)) return hr;
        if (row < kt::office::msoBarRowLast) return E_INVALIDARG;
        // NextRow skips this bar, so a bar already last keeps its row. With rows 1, 2 and 3, the
        // bar on row 3 asking for the last row stays on 3, while the bar on row 1 moves to 4.
        row_ = row == kt::office::msoBarRowLast ? owner_->NextRow(this) : row;
        return S_OK;
      });
  Members().Method("Delete", b::kBarDelete, 0, 0, [this](const DispArgs&, VARIANT*) {
    // Builtin bars cannot be deleted; the call fails with E_FAIL.
    if (builtin_) return E_FAIL;
    // This extra reference keeps the bar alive while RemoveBar drops the collection's reference
    // and Kill runs. It is released when the handler returns.
    ComPtr<Bar> self(this);
    owner_->RemoveBar(this);
    Kill();
    return S_OK;
  });
  // FindControl(Type, Id, Tag, Visible, Recursive), every argument optional.
  Members().Method("FindControl", b::kFindControl, 0, 5, [this](const DispArgs& a, VARIANT* r) {
    LONG type = 0;
    LONG id = 0;
    std::string tag;
    bool visibleOnly = false;
    bool recursive = false;
    // A type or Id of 0, including a missing one, matches any control.
    if (HRESULT hr = a.OptionalLong(0, 0, &type); FAILED(hr)) return hr;
    if (HRESULT hr = a.OptionalLong(1, 0, &id); FAILED(hr)) return hr;
    const bool byTag = !a.Missing(2);
    if (byTag) {
      if (HRESULT hr = ArgText(a, 2, &tag); FAILED(hr)) return hr;
    }
    if (!a.Missing(3)) {
      if (HRESULT hr = a.GetBool(3, &visibleOnly); FAILED(hr)) return hr;
    }
    if (!a.Missing(4)) {
      if (HRESULT hr = a.GetBool(4, &recursive); FAILED(hr)) return hr;
    }
    Control* found = FindControl(
        [&](const Control& c) {
          // A tag that is given, even an empty one, must match exactly. Visible true keeps only
          // visible controls; false or missing keeps all.
          return (type == 0 || c.type() == type) && (id == 0 || c.id() == id) && (!byTag || c.tag() == tag) &&
                 (!visibleOnly || c.visible());
        },
        recursive);
    // No match gives a null object with S_OK.
    return ReturnObject(r, found);
  });
}

// Marks the bar dead, then kills and empties its controls.
void Bar::Kill() {
  dead_ = true;
  KillControls();
}

// Builds one line of text with the bar's name, its flags and the current value of each property.
std::string Bar::Describe() const {
  std::string line = "bar " + Quote(name_);
  if (builtin_) line += " builtin";
  if (temporary_) line += " temporary";
  if (menuBar_) line += " menubar";
  line += " position=" + std::to_string(position_) + " row=" + std::to_string(row_) +
          " left=" + std::to_string(left_) + " protection=" + std::to_string(protection_) +
          " enabled=" + OnOff(enabled_) + " visible=" + OnOff(visible_);
  return line;
}

// --- BarCollection ----------------------------------------------------------------

BarCollection::BarCollection() {
  // The two builtin bars come first, both at the top. They land on rows 1 and 2, because each new
  // bar goes one row past the highest.
  AddBar("Menu Bar", kt::office::msoBarTop, true, false, true);
  AddBar("Standard", kt::office::msoBarTop, false, false, true);

  Members().Property("Count", b::kCount, [this](const DispArgs&, VARIANT* r) {
    return ReturnLong(r, static_cast<long>(bars_.size()));
  });
  // Item(index from 1 | name).
  MethodOrGet(Members(), "Item", b::kItem, 1, 1, [this](const DispArgs& a, VARIANT* r) {
    const VARIANT* index = a.Raw(0);
    // A text argument, by value or by reference, selects a bar by name ignoring case. Anything
    // else is read as a long index counted from 1.
    if (index && (index->vt == VT_BSTR || index->vt == (VT_BSTR | VT_BYREF))) {
      std::string name;
      if (HRESULT hr = ArgText(a, 0, &name); FAILED(hr)) return hr;
      Bar* bar = Named(name);
      return bar ? ReturnObject(r, bar) : E_INVALIDARG;
    }
    LONG i = 0;
    if (HRESULT hr = a.GetLong(0, &i); FAILED(hr)) return hr;
    // With only the two builtin bars, Item(0) or Item(3) gives E_INVALIDARG.
    if (i < 1 || static_cast<std::size_t>(i) > bars_.size()) return E_INVALIDARG;
    return ReturnObject(r, bars_[static_cast<std::size_t>(i) - 1].Get());
  });
  // Add(Name, Position, MenuBar, Temporary), every argument optional; a name
  // left out or empty becomes "Custom N".
  Members().Method("Add", b::kAdd, 0, 4, [this](const DispArgs& a, VARIANT* r) {
    std::string name;
    LONG position = kt::office::msoBarTop;
    bool menuBar = false;
    bool temporary = false;
    if (!a.Missing(0)) {
      if (HRESULT hr = ArgText(a, 0, &name); FAILED(hr)) return hr;
    }
    // Position defaults to msoBarTop and is range-checked only after all arguments have been read.
    if (HRESULT hr = a.OptionalLong(1, kt::office::msoBarTop, &position); FAILED(hr)) return hr;
    if (!a.Missing(2)) {
      if (HRESULT hr = a.GetBool(2, &menuBar); FAILED(hr)) return hr;
    }
    if (!a.Missing(3)) {
      if (HRESULT hr = a.GetBool(3, &temporary); FAILED(hr)) return hr;
    }
    if (position < 0 || position > kLastPosition) return E_INVALIDARG;
    // The counter only grows and skips names already in use. If a bar is already named "Custom 1",
    // the first unnamed Add gets "Custom 2". Deleting "Custom 2" later does not free that number.
    if (name.empty()) {
      do {
        name = "Custom " + std::to_string(++custom_names_);
      } while (Named(name));
    } else if (Named(name)) {
      return E_INVALIDARG;
    }
    return ReturnObject(r, AddBar(std::move(name), position, menuBar, temporary, false));
  });
}

Bar* BarCollection::AddBar(std::string name, long position, bool menuBar, bool temporary, bool builtin) {
  // A new bar always takes a row of its own after every existing bar.
  long row = NextRow(nullptr);
  // The returned raw pointer stays valid while bars_ holds the bar's reference.
  bars_.push_back(kt::com::Make<Bar>(this, std::move(name), position, menuBar, temporary, builtin, row));
  return bars_.back().Get();
}

Bar* BarCollection::Named(std::string_view name) const {
  for (const ComPtr<Bar>& bar : bars_) {
    if (SameName(bar->name(), name)) return bar.Get();
  }
  return nullptr;
}

long BarCollection::NextRow(const Bar* except) const {
  // With no bars, or only `except`, the result is 1.
  long last = 0;
  for (const ComPtr<Bar>& bar : bars_) {
    if (bar.Get() != except) last = std::max(last, bar->row());
  }
  return last + 1;
}

void BarCollection::RemoveBar(Bar* bar) {
  // Bars are matched by identity, not by name. Erasing releases the collection's reference.
  std::erase_if(bars_, [bar](const ComPtr<Bar>& b) { return b.Get() == bar; });
}

void BarCollection::Kill() {
  dead_ = true;
  // bars_ is emptied before any bar is killed, so nothing a bar's Kill triggers can see the old
  // list. clear() makes sure the moved-from vector is empty.
  std::vector<ComPtr<Bar>> bars = std::move(bars_);
  bars_.clear();
  for (ComPtr<Bar>& bar : bars) bar->Kill();
}

}  // namespace kt::outlookhost::bars
