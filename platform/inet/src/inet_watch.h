// What the transfers in flight are doing, as the test hooks of
// win32/wininet.h report it: which requests are out in full and wait for
// their answer, and where readers wait for more of a body. A transfer
// reports each change with its own lock held (lock order: the transfer's
// lock, then this one's); the hooks take only this one.
#pragma once

#include <cstdint>

namespace kt::inet::watch {

// `transfer` waits for its answer (on) or no longer does.
void SetAwaitingAnswer(const void* transfer, bool on);
// `transfer`'s reader waits for more of a body of which `received` bytes
// arrived (on), or no longer waits.
void SetReaderWaiting(const void* transfer, bool on, std::uint64_t received);

}  // namespace kt::inet::watch
