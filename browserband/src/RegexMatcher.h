// Regular-expression matching for the band (filled in next).
#pragma once

#include "win32/exdisp.h"
#include "win32/mshtml.h"
#include "win32/servprov.h"
#include "win32/shlobj.h"
