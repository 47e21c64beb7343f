// The choice of the runtime folder, apart from where the folders lie (tests
// give their own).
#pragma once

#include <filesystem>
#include <string>

namespace kt::roots::detail {

// `dir` made when missing (mode 0700, parents too); `dir` when it is a real
// folder of this user closed to others, else empty.
std::filesystem::path PrivateFolder(const std::filesystem::path& dir);

// `fallback` when it is such a folder already; else `usual` when it is or can
// be made one; else `fallback`, made when missing; empty when neither will do.
// A folder whose path is longer than kMaxRuntimeDirLength will not do
// (errno ENAMETOOLONG when the fallback is such a folder).
std::filesystem::path ChooseRuntimeDir(const std::filesystem::path& usual,
                                       const std::filesystem::path& fallback);

// True when `dir` is short enough to be the runtime folder.
bool FitsRuntimeDir(const std::filesystem::path& dir);

// The fallback runtime folder below `data` for the machine named `host` (a
// file name's part already): "tessaroval-run-<host>"; when that is too long,
// the host name cut to fit and followed by "-" and eight hexadecimal digits
// of its hash. Too long still only when `data` leaves no room for the hash.
std::filesystem::path FallbackRuntimeDir(const std::filesystem::path& data, const std::string& host);

}  // namespace kt::roots::detail
