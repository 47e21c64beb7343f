// The identities and members of the test server library (test_server.cpp),
// shared by the library and the tests that load it.
#pragma once

#include "win32/guid.h"

namespace testserver {

inline constexpr CLSID kClsid = kt::com::Guid("{5D0C6A37-2B1E-4F7A-9C55-8E1B7F3A0D21}");
inline constexpr IID kEventsIid = kt::com::Guid("{5D0C6A38-2B1E-4F7A-9C55-8E1B7F3A0D21}");
inline constexpr const char* kProgId = "KtTest.Calculator.1";
inline constexpr const char* kVersionIndependentProgId = "KtTest.Calculator";

// Members of the calculator (IDispatch).
enum Member : int {
  kAdd = 1,       // m (I4 a, I4 b) -> I4
  kName = 2,      // g/p BSTR
  kGreet = 3,     // m (optional BSTR who) -> BSTR "Hello, <who>" ("Hello, nobody" when missing)
  kTotal = 4,     // m (array of VARIANT or of bytes) -> I4 sum of the elements
  kNavigate = 5,  // m (BSTR url) -> BOOL: fires kBeforeNavigate, true when a sink cancelled
  kSwap = 6,      // m (by-reference VARIANT) -> puts "swapped" into it, answers what it held
};

// The event of the outgoing interface: (BSTR url, by-reference BOOL cancel).
inline constexpr int kBeforeNavigate = 250;

}  // namespace testserver
