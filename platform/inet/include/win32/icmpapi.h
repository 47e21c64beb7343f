// ICMP echo with a time-to-live, for the trace route.
#pragma once

#include "win32/wintypes.h"
