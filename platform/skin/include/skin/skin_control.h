// The skin control "SkinCrafter.SCSkin", headless: an automation object that
// the program registers as a class of its own process, that records every
// call it gets (dispatch id and arguments, in order, process-wide) and that
// changes nothing on screen.
//
//   kt::com::ClassRegistration skin = kt::skin::RegisterSkinControl();
//   ...                                  // the program creates it by its ProgID and calls it
//   auto calls = kt::skin::SkinCalls();  // e.g. {21, [hwnd, "MainFrame", 1]}
//
// Members (by dispatch id, with the arguments they take): 17 (one integer),
// 1 (one integer), 2 (the skin file's path), 18 (none), 21 (window handle,
// element name, integer), 6 (window handle, integer), 7 (none). Another
// dispatch id answers DISP_E_MEMBERNOTFOUND and a wrong argument count
// DISP_E_BADPARAMCOUNT; both are recorded too.
#pragma once

#include <vector>

#include "com/classes.h"
#include "com/variant_value.h"

namespace kt::skin {

inline constexpr const char* kSkinProgId = "SkinCrafter.SCSkin";
// {759133E7-CCA9-4F22-89C4-D47D2CC791F7}
inline constexpr CLSID kSkinClsid = {
    0x759133E7, 0xCCA9, 0x4F22, {0x89, 0xC4, 0xD4, 0x7D, 0x2C, 0xC7, 0x91, 0xF7}};

struct SkinCall {
  DISPID dispid = 0;
  WORD flags = 0;                      // DISPATCH_METHOD, ...
  std::vector<kt::com::Variant> args;  // in the caller's order (first argument first)
  HRESULT result = S_OK;               // what the call answered
};

// Enters the class into this process's class table for as long as the
// registration lives.
[[nodiscard]] kt::com::ClassRegistration RegisterSkinControl();

// Every call every skin object of this process received, oldest first.
std::vector<SkinCall> SkinCalls();
void ClearSkinCalls();

}  // namespace kt::skin
