#include "win32/wininet.h"
