// The choice of the runtime folder, apart from where the folders lie (tests
// give their own).
#pragma once

#include <filesystem>

namespace kt::roots::detail {

// `dir` made when missing (mode 0700, parents too); `dir` when it is a real
// folder of this user closed to others, else empty.
std::filesystem::path PrivateFolder(const std::filesystem::path& dir);

// `fallback` when it is such a folder already; else `usual` when it is or can
// be made one; else `fallback`, made when missing; empty when neither will do.
std::filesystem::path ChooseRuntimeDir(const std::filesystem::path& usual,
                                       const std::filesystem::path& fallback);

}  // namespace kt::roots::detail
