// MulDiv: a * b / c with a 64-bit intermediate, rounded half away from zero.
#pragma once

#include "win32/wintypes.h"

// -1 when c is 0 or the result does not fit an int.
int MulDiv(int number, int numerator, int denominator);
