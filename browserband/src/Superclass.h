// Window classes the band derives from common controls: the class takes the
// base class's extra bytes and style, and hands every message to the base
// class's procedure until a window is given its own procedure.
#pragma once

#include "win32/window.h"

// Registers `name` as a superclass of `base` once; the base class's procedure
// in *base_proc. False when the base class is unknown.
bool RegisterSuperclass(const char* base, const char* name, WNDPROC* base_proc);
