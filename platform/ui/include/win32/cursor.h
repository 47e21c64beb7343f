// The mouse cursor's shape (headless: remembered, not shown).
//
//   HCURSOR before = SetCursor(hand);   // as a WM_SETCURSOR handler does
#pragma once

#include "win32/window.h"

// Returns the cursor shown before; NULL hides the cursor.
HCURSOR SetCursor(HCURSOR cursor);
HCURSOR GetCursor();
