// Task memory: what the runtime hands out for the caller to free with CoTaskMemFree.
#include <cstdlib>

#include "win32/com.h"

LPVOID CoTaskMemAlloc(SIZE_T cb) { return std::malloc(cb == 0 ? 1 : cb); }

void CoTaskMemFree(LPVOID pv) { std::free(pv); }
