// The internet client calls: sessions, connections, requests, status codes
// and status callbacks over HTTP and HTTPS.
#pragma once

#include "win32/wintypes.h"
