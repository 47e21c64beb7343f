// Controls collections and the controls of a bar: buttons and popups.
#include <algorithm>
#include <cstdio>

#include "Automation.h"
#include "CommandBarObjects.h"
#include "Script.h"
#include "win32/clipboard.h"
#include "win32/images.h"

namespace kt::outlookhost::bars {

namespace {
namespace b = kt::office::bardispid;
using kt::com::DispArgs;
using kt::office::msoControlButton;
using kt::office::msoControlPopup;

// Styles a button takes: msoButtonAutomatic (0) to msoButtonIconAndCaption.
constexpr long kLastStyle = kt::office::msoButtonIconAndCaption;

// Each helper wraps the assigned value as argument 0 so that DispArgs' usual conversions apply.
HRESULT PutBool(const VARIANT& value, bool* out) { return PutValue(value).args().GetBool(0, out); }
HRESULT PutLong(const VARIANT& value, LONG* out) { return PutValue(value).args().GetLong(0, out); }
HRESULT PutText(const VARIANT& value, std::string* out) { return ArgText(PutValue(value).args(), 0, out); }

const char* OnOff(bool on) { return on ? "on" : "off"; }

class ControlsCollection : public kt::com::DispatchObject<IDispatch> {
 public:
  // keep_ holds a reference taken through Self(), so container_ stays valid while this collection
  // lives. Each member still asks Gone() first and fails with E_FAIL when it answers true.
  explicit ControlsCollection(Container* container) : keep_(container->Self()), container_(container) {
    Members().Property("Count", b::kCount, [this](const DispArgs&, VARIANT* r) {
      if (container_->Gone()) return E_FAIL;
      return ReturnLong(r, static_cast<long>(container_->controls().size()));
    });
    MethodOrGet(Members(), "Item", b::kItem, 1, 1, [this](const DispArgs& a, VARIANT* r) {
      if (container_->Gone()) return E_FAIL;
      LONG index = 0;
      if (HRESULT hr = a.GetLong(0, &index); FAILED(hr)) return hr;
      const auto& controls = container_->controls();
      // Indexes count from 1. With two controls, Item(3) gives E_INVALIDARG.
      if (index < 1 || static_cast<std::size_t>(index) > controls.size()) return E_INVALIDARG;
      return ReturnObject(r, controls[static_cast<std::size_t>(index) - 1].Get());
    });
    // Add(Type, Id, Parameter, Before, Temporary), every argument optional.
    Members().Method("Add", b::kControlsAdd, 0, 5, [this](const DispArgs& a, VARIANT* r) {
      if (container_->Gone()) return E_FAIL;
      LONG type = msoControlButton;
      LONG id = 1;
      LONG before = 0;
      std::string parameter;
      bool temporary = false;
      if (HRESULT hr = a.OptionalLong(0, msoControlButton, &type); FAILED(hr)) return hr;
      if (HRESULT hr = a.OptionalLong(1, 1, &id); FAILED(hr)) return hr;
      if (!a.Missing(2)) {
        if (HRESULT hr = ArgText(a, 2, &parameter); FAILED(hr)) return hr;
      }
      const std::size_t count = container_->controls().size();
      // Before defaults to one past the end, so leaving it out appends.
      if (HRESULT hr = a.OptionalLong(3, static_cast<LONG>(count) + 1, &before); FAILED(hr)) return hr;
      if (!a.Missing(4)) {
        if (HRESULT hr = a.GetBool(4, &temporary); FAILED(hr)) return hr;
      }
      // Only button and popup types are accepted; any other type gives E_INVALIDARG.
      if (type != msoControlButton && type != msoControlPopup) return E_INVALIDARG;
      // With 3 controls, Before 1 to 4 is accepted (4 appends) and 5 is refused.
      if (before < 1 || static_cast<std::size_t>(before) > count + 1) return E_INVALIDARG;
      // An Id below 1 is raised to 1.
      Control* control = container_->AddControl(type, id < 1 ? 1 : id, std::move(parameter),
                                                static_cast<std::size_t>(before), temporary);
      return ReturnObject(r, control);
    });
  }

 private:
  ComPtr<IDispatch> keep_;
  Container* container_;
};

}  // namespace

// --- Container -----------------------------------------------------------------

Control* Container::AddControl(long type, long id, std::string parameter, std::size_t before,
                               bool temporary) {
  ComPtr<Control> control = kt::com::Make<Control>(this, type, id, std::move(parameter), temporary);
  // Clamped again, so a caller passing too large an index appends instead of inserting past the
  // end. Before 1 inserts at the front.
  before = std::min(before, controls_.size() + 1);
  controls_.insert(controls_.begin() + static_cast<std::ptrdiff_t>(before - 1), control);
  // The raw pointer stays valid through the reference controls_ now holds, after the local one
  // goes.
  return control.Get();
}

void Container::RemoveControl(Control* control) {
  std::erase_if(controls_, [control](const ComPtr<Control>& c) { return c.Get() == control; });
}

void Container::KillControls() {
  // Taken out first: a killed control may be released while its siblings are killed.
  std::vector<ComPtr<Control>> controls = std::move(controls_);
  // Makes sure the moved-from vector is empty before any control is killed.
  controls_.clear();
  for (ComPtr<Control>& control : controls) control->Kill();
}

ComPtr<IDispatch> NewControlsCollection(Container* container) {
  return kt::com::Make<ControlsCollection>(container);
}

std::uint32_t Face::Hash() const {
  // FNV-1a: each word is fed byte by byte, low byte first, with an XOR and then a multiply. Width
  // and height go in before the pixels, so the same pixels in a different shape hash differently.
  std::uint32_t hash = 2166136261u;
  auto mix = [&hash](std::uint32_t word) {
    for (int shift = 0; shift < 32; shift += 8) {
      hash ^= (word >> shift) & 0xFF;
      hash *= 16777619u;
    }
  };
  mix(static_cast<std::uint32_t>(width));
  mix(static_cast<std::uint32_t>(height));
  for (std::uint32_t pixel : pixels) mix(pixel);
  return hash;
}

// --- Control -------------------------------------------------------------------

Control::Control(Container* parent, long type, long id, std::string parameter, bool temporary)
    : parent_(parent), type_(type), id_(id), temporary_(temporary), parameter_(std::move(parameter)) {
  // Each of these properties reads and writes a member of this control through a
  // pointer-to-member.
  AddBoolProperty("BeginGroup", b::kBeginGroup, &Control::beginGroup_);
  AddTextProperty("Caption", b::kCaption, &Control::caption_);
  AddTextProperty("DescriptionText", b::kDescriptionText, &Control::description_);
  AddBoolProperty("Enabled", b::kEnabled, &Control::enabled_);
  AddTextProperty("HelpFile", b::kHelpFile, &Control::helpFile_);
  AddTextProperty("OnAction", b::kOnAction, &Control::onAction_);
  AddTextProperty("Parameter", b::kParameter, &Control::parameter_);
  AddTextProperty("Tag", b::kTag, &Control::tag_);
  AddTextProperty("TooltipText", b::kTooltipText, &Control::tooltip_);
  AddBoolProperty("Visible", b::kVisible, &Control::visible_);
  // Type is read-only; it has no put handler.
  Members().Property("Type", b::kControlType,
                     [this](const DispArgs&, VARIANT* r) { return ReturnLong(r, type_); });
  // Delete(Temporary): the flag changes nothing here.
  Members().Method("Delete", b::kControlDelete, 0, 1, [this](const DispArgs&, VARIANT*) {
    // Keeps this control alive while RemoveControl drops the parent's reference; the reference is
    // released on return.
    ComPtr<Control> self(this);
    parent_->RemoveControl(this);
    Kill();
    return S_OK;
  });
  // A popup gets a Controls collection that uses itself as the container. A button gets Style and
  // PasteFace instead.
  if (popup()) {
    Members().Property("Controls", b::kControls, [this](const DispArgs&, VARIANT* r) {
      return ReturnObject(r, NewControlsCollection(this).Get());
    });
  } else {
    AddButtonMembers();
  }
}

void Control::AddButtonMembers() {
  Members().Property(
      "Style", b::kStyle, [this](const DispArgs&, VARIANT* r) { return ReturnLong(r, style_); },
      [this](const DispArgs&, const VARIANT& value) {
        LONG style = 0;
        if (HRESULT hr = PutLong(value, &style); FAILED(hr)) return hr;
        // Styles outside 0 to kLastStyle give E_INVALIDARG and leave the style unchanged.
        if (style < 0 || style > kLastStyle) return E_INVALIDARG;
        style_ = style;
        return S_OK;
      });
  // The face is a copy of the bitmap on the clipboard; without one the call
  // fails and the face stays as it was.
  Members().Method("PasteFace", b::kPasteFace, 0, 0, [this](const DispArgs&, VARIANT*) {
    // The clipboard is opened with no owner window. If it cannot be opened, the call fails at
    // once; after that, every path closes the clipboard before returning.
    if (!OpenClipboard(nullptr)) return E_FAIL;
    auto bitmap = static_cast<HBITMAP>(GetClipboardData(CF_BITMAP));
    BITMAP info{};
    Face face;
    // A missing CF_BITMAP, a failed GetObject or a zero width or height leave read false.
    bool read = bitmap && GetObject(bitmap, sizeof info, &info) > 0 && info.bmWidth > 0 && info.bmHeight > 0;
    if (read) {
      face.width = info.bmWidth;
      face.height = info.bmHeight;
      // Pixels are stored row by row from the top-left, width times height colors; a 16x16 bitmap
      // gives 256 entries.
      face.pixels.reserve(static_cast<std::size_t>(face.width) * static_cast<std::size_t>(face.height));
      for (int y = 0; y < face.height; ++y) {
        for (int x = 0; x < face.width; ++x) {
          COLORREF color = 0;
          kt::ui::GetBitmapPixel(bitmap, x, y, &color);  // a bitmap without pixels reads as black
          face.pixels.push_back(color);
        }
      }
    }
    CloseClipboard();
    if (!read) return E_FAIL;
    // The stored face is replaced only after a complete read.
    face_ = std::move(face);
    hasFace_ = true;
    return S_OK;
  });
}

void Control::AddTextProperty(const char* name, DISPID dispid, std::string Control::*field) {
  // Both handlers capture this and the member pointer, so one helper serves every text field.
  Members().Property(
      name, dispid, [this, field](const DispArgs&, VARIANT* r) { return ReturnText(r, this->*field); },
      [this, field](const DispArgs&, const VARIANT& value) { return PutText(value, &(this->*field)); });
}

void Control::AddBoolProperty(const char* name, DISPID dispid, bool Control::*field) {
  Members().Property(
      name, dispid, [this, field](const DispArgs&, VARIANT* r) { return ReturnBool(r, this->*field); },
      [this, field](const DispArgs&, const VARIANT& value) { return PutBool(value, &(this->*field)); });
}

HRESULT Control::EnumConnectionPoints(IEnumConnectionPoints** e) {
  // Clears the out pointer when one is given.
  if (e) *e = nullptr;
  return E_NOTIMPL;
}

HRESULT Control::FindConnectionPoint(REFIID riid, IConnectionPoint** cp) {
  // A popup has no click source, so every interface is refused with CONNECT_E_NOCONNECTION.
  if (popup()) {
    if (cp) *cp = nullptr;
    return CONNECT_E_NOCONNECTION;
  }
  // For a button, only the click_ source is searched.
  return kt::com::FindConnectionPointIn(riid, cp, {&click_});
}

bool Control::popup() const { return type_ == msoControlPopup; }

// Marks the control dead, drops every click sink so no later click reaches them, then kills the
// child controls.
void Control::Kill() {
  dead_ = true;
  click_.UnadviseAll();
  KillControls();
}

void Control::FireClick(IDispatch* ctrl) {
  // CancelDefault starts false and is passed by reference so a sink may set it; its value is not
  // read after Fire returns.
  VARIANT_BOOL cancelDefault = VARIANT_FALSE;
  click_.Fire(kt::office::eventdispid::kClick,
              {kt::com::Variant(ctrl), kt::com::Variant::ByRef(&cancelDefault)});
}

std::string Control::Describe() const {
  std::string line = popup() ? "popup " : "button ";
  line += Quote(caption_) + " tag=" + Quote(tag_) + " parameter=" + Quote(parameter_);
  if (!popup()) {
    line += " style=" + std::to_string(style_) + " face=";
    if (hasFace_) {
      char hash[9];
      // Eight hex digits plus the terminator fit the 9-byte buffer.
      std::snprintf(hash, sizeof hash, "%08x", face_.Hash());
      line += std::to_string(face_.width) + "x" + std::to_string(face_.height) + ":" + hash;
    } else {
      line += "default";
    }
  }
  line += std::string(" visible=") + OnOff(visible_) + " enabled=" + OnOff(enabled_) +
          " group=" + OnOff(beginGroup_) + " onaction=" + Quote(onAction_) +
          " description=" + Quote(description_) + " helpfile=" + Quote(helpFile_) +
          " tooltip=" + Quote(tooltip_);
  if (temporary_) line += " temporary";
  // The sink count appears only for buttons, since a popup has no click source.
  if (!popup()) line += " sinks=" + std::to_string(click_.SinkCount());
  return line;
}

}  // namespace kt::outlookhost::bars
