// One font for what the program measures and what the display draws: the
// toolkit's widgets and the replayed text use the window's font (WM_SETFONT,
// else the dialog font) at the pixel size our text metrics assume, and the
// toolkit's widgets keep only a thin padding, so that a label that fits its
// control by our metrics fits on the screen.
#pragma once

#include <string>

#include "win32/gdi.h"

class wxFont;
class wxWindow;

namespace kt::display {

// The toolkit font for `font` as the window system measures it.
wxFont FontFor(const LOGFONTA& font);
// The toolkit font of replayed text: `face`, `cell_height` (the metrics'
// tmHeight, 0: the dialog font's), `weight` and `underline`.
wxFont FontFor(const std::string& face, LONG cell_height, LONG weight, bool underline = false);
// The dialog font (DEFAULT_GUI_FONT).
const LOGFONTA& DialogFont();

// The display's rules for the toolkit's widgets (thin padding, scroll bars
// with arrows kScrollArrow long), once for the screen.
void InstallNativeLook();
inline constexpr int kScrollArrow = 15;

// Gives the toolkit widget `w` (which mirrors a window of ours) the font
// `font` and the display's thin padding.
void FitNativeWidget(wxWindow* w, const LOGFONTA& font);

// Keeps `w`'s height at what the toolkit asks for (a closed combo box,
// whose window rectangle includes its dropped list): the toolkit applies a
// new font and padding only at its next layout.
void KeepNaturalHeight(wxWindow* w);

// What the toolkit widget `w` asks for under its font and padding (its
// natural size), in pixels.
void NaturalSize(wxWindow* w, int* width, int* height);

}  // namespace kt::display
