/*
 * Two process-wide flags, for international and toll-free dialling, both off until set; being
 * atomic, any thread may read or set them without a lock.
 */
#include "client/DialPermissions.h"

#include <atomic>

namespace kt::client {
namespace {
std::atomic<bool> g_allow_intl{false};
std::atomic<bool> g_allow_toll_free{false};
}  // namespace

bool AllowIntl() { return g_allow_intl.load(); }
void SetAllowIntl(bool allow) { g_allow_intl.store(allow); }
bool AllowTollFree() { return g_allow_toll_free.load(); }
void SetAllowTollFree(bool allow) { g_allow_toll_free.store(allow); }

}  // namespace kt::client
