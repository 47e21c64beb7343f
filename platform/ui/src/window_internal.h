// Helpers shared by the window functions.
#pragma once

#include <memory>

#include "window_object.h"

namespace kt::ui::detail {

// Runs `hook(hwnd, context)` once, for the next window the calling thread
// creates, before that window gets any message (how a class library attaches
// its object and replaces the procedure at creation).
using CreationHook = void (*)(HWND hwnd, void* context);
void SetCreationHook(CreationHook hook, void* context);

// The window's rectangle in screen co-ordinates (lock held).
RECT ScreenRect(const WindowObject& w);
// Where the window's client area begins on the screen (lock held).
POINT ClientOrigin(const WindowObject& w);
// The window and every ancestor has WS_VISIBLE (lock held).
bool IsVisibleChain(const WindowObject& w);
// The top-level window that contains `hwnd` (lock held).
HWND RootOf(HWND hwnd);
// `hwnd` is `ancestor` or inside it (lock held).
bool IsWithin(HWND ancestor, HWND hwnd);

// When the focus of `hwnd`'s thread lies in `hwnd` (or inside it), moves it
// to `hwnd`'s parent (a child being hidden) or to none, with WM_KILLFOCUS and
// WM_SETFOCUS. Lock not held.
void TakeFocusFrom(HWND hwnd, bool to_parent);

// A top-level window comes to the top of the others (lock held); a child
// is left as it is.
void BringToTop(WindowObject& w);

// Marks a window for painting; with `all_children` its descendants too (lock held).
void Invalidate(WindowObject& w, bool all_children);

}  // namespace kt::ui::detail
