/*
 * Drives one skin engine reached through IDispatch and held in a single process-wide pointer that
 * every function here shares. StartSkin creates the engine from its ProgID and calls its start,
 * enable, load-file and apply methods in that order; it returns true once creation succeeds,
 * whatever those calls return. SkinWindow and SkinControls then skin single windows, and EndSkin
 * calls the end method and drops the engine. Once the pointer is empty, SkinWindow and EndSkin do
 * nothing.
 */
#include "client/SkinControl.h"

#include "com/invoke.h"
#include "com/variant_value.h"
#include "win32/com.h"
#include "win32/comptr.h"
#include "win32/window.h"

namespace kt::client {
namespace {

ComPtr<IDispatch>& Control() {
  static ComPtr<IDispatch> control;
  return control;
}

// These dispatch ids are passed to Invoke by number; they are not looked up by name.
enum : DISPID {
  kSkinStart = 17,
  kSkinEnable = 1,
  kSkinLoadFile = 2,
  kSkinApply = 18,
  kSkinEnd = 7,
  kSkinWindow = 21,
};

}  // namespace

bool StartSkin(const std::string& skin_file) {
  using kt::com::Variant;
  ComPtr<IDispatch>& control = Control();
  if (FAILED(control.CreateInstance(u"SkinCrafter.SCSkin"))) {
    control.Reset();
    return false;
  }
  kt::com::Invoke(control.Get(), kSkinStart, DISPATCH_METHOD, nullptr, {Variant(0)});
  kt::com::Invoke(control.Get(), kSkinEnable, DISPATCH_METHOD, nullptr, {Variant(1)});
  kt::com::Invoke(control.Get(), kSkinLoadFile, DISPATCH_METHOD, nullptr,
                  {Variant(std::string_view(skin_file))});
  kt::com::Invoke(control.Get(), kSkinApply, DISPATCH_METHOD, nullptr, {});
  return true;
}

IDispatch* Skin() { return Control().Get(); }

void SkinWindow(HWND window, const char* element, int flag) {
  using kt::com::Variant;
  IDispatch* control = Control().Get();
  if (!control || !window) return;
  kt::com::Invoke(control, kSkinWindow, DISPATCH_METHOD, nullptr,
                  {Variant(static_cast<int>(kt::ui::HwndToValue(window))), Variant(std::string_view(element)),
                   Variant(flag)});
}

void SkinControls(HWND dialog, std::span<const ControlSkin> skins) {
  for (const ControlSkin& skin : skins) SkinWindow(::GetDlgItem(dialog, skin.id), skin.element, 0);
}

void EndSkin() {
  ComPtr<IDispatch>& control = Control();
  if (!control) return;
  kt::com::Invoke(control.Get(), kSkinEnd, DISPATCH_METHOD, nullptr, {});
  control.Reset();
}

}  // namespace kt::client
