// The bytes the process has allocated and not freed (memory the allocator
// keeps for later, such as the address sanitizer's quarantine, is not
// counted): what a test bounds when a peer decides how much it sends.
#pragma once

#include <malloc.h>

#include <cstddef>

#if defined(__SANITIZE_ADDRESS__)
#define KT_LIVE_HEAP_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define KT_LIVE_HEAP_SANITIZER 1
#endif
#endif
#ifdef KT_LIVE_HEAP_SANITIZER
// The sanitizer runtime's count of live heap bytes (g++ ships no header for
// the allocator interface; both compilers' runtimes export it).
extern "C" std::size_t __sanitizer_get_current_allocated_bytes();
#endif

inline std::size_t live_heap_bytes() {
#ifdef KT_LIVE_HEAP_SANITIZER
  return __sanitizer_get_current_allocated_bytes();
#else
  const struct mallinfo2 info = mallinfo2();
  return info.uordblks + info.hblkhd;
#endif
}
