// The add-in's bar in an Outlook window, addressed by position: controls 1 to
// 6 of the bar (flat layout) or of the popup tagged "Tessaroval Popup"
// (popup layout), and the five number buttons of the Dial popup. The wrappers
// build and delete the bar here; the resets, the lookups and the click
// handlers find its controls through the readers below.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "win32/comptr.h"
#include "win32/dispatch.h"
#include "win32/gdi.h"

namespace tessaroval_addin {

// Positions of QV_TOOLBAR_LAYOUT.
inline constexpr long kPosSelEntryId = 1;
inline constexpr long kPosDial = 2;
inline constexpr long kPosAdd = 3;
inline constexpr long kPosLaunch = 4;
inline constexpr long kPosBlank = 5;
inline constexpr long kPosOptionsOrFlag = 6;
// The dial buttons, in position order (1 Business 1 .. 5 Other).
inline constexpr int kDialButtons = 5;
inline constexpr const char* kPopupTag = "Tessaroval Popup";

// The bar and its controls as a wrapper keeps them; any may be null (its
// Add failed, or the bar was built by an earlier wrapper).
struct ToolbarControls {
  ComPtr<IDispatch> qvToolbar;
  ComPtr<IDispatch> mainPopup;
  ComPtr<IDispatch> selEntryId;
  ComPtr<IDispatch> dialPopup;
  ComPtr<IDispatch> addButton;
  ComPtr<IDispatch> launchButton;
  ComPtr<IDispatch> blankButton;
  ComPtr<IDispatch> optionsButton;                   // explorer only
  ComPtr<IDispatch> flagButton;                      // item window only
  ComPtr<IDispatch> iconButton;                      // popup layout only
  std::array<ComPtr<IDispatch>, kDialButtons> dial;  // Business 1, Business 2, Mobile, Home, Other

  // Lets go of every control (the bar is kept).
  void ReleaseControls();
};

enum class WindowKind { Explorer, Inspector };

// --- Readers ---
// The bar named gAppName among the window's CommandBars; null when none.
ComPtr<IDispatch> FindAddinBar(IDispatch* window);
// The Controls of the layout's container: the popup tagged "Tessaroval
// Popup" when the bar has one, else the bar's own.
ComPtr<IDispatch> LayoutControls(IDispatch* bar);
// Position 1..6 of the window's bar; null when there is no such control.
ComPtr<IDispatch> LayoutControl(IDispatch* window, long position);
// Dial button 1..5 (the Controls of position 2); null when none.
ComPtr<IDispatch> LayoutDialButton(IDispatch* window, long number);

// --- Building and deleting ---
// Builds the bar in `window` unless it has one named gAppName; fills `c`
// and answers true when it built one. The explorer writes its log lines.
bool BuildToolbar(IDispatch* window, WindowKind kind, std::int16_t key, ToolbarControls* c);

// The clipboard step of a face: remembers text on the clipboard in
// *remembered, then leaves only `bitmap` on it (the clipboard owns it then;
// it is deleted when it cannot be put there).
void PutPictureOnClipboard(HBITMAP bitmap, std::string* remembered);
// Loads `file` from gInstallPath and pastes it as `button`'s face, keeping
// text on the clipboard. A missing file or one that is no bitmap leaves the
// button and the clipboard alone.
void PasteButtonFace(IDispatch* button, const char* file, std::string* remembered);

}  // namespace tessaroval_addin
