#include "win32/icmpapi.h"
