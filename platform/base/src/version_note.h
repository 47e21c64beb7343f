// Finding and decoding the version note of an ELF file, and encoding one.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

#include "win32/version.h"

namespace kt::version {

inline constexpr char kNoteOwner[] = "Tessaroval";
inline constexpr std::uint32_t kNoteType = 1;
// Notes and their texts stay far below these; larger ones are not ours.
inline constexpr std::size_t kMaxNoteSection = 64 * 1024;
inline constexpr std::size_t kMaxSections = 4096;

// Reads `size` bytes at `offset` of the file into `out`; false when the file is shorter.
using ReadAt = std::function<bool(std::uint64_t offset, std::size_t size, void* out)>;

// Looks through the SHT_NOTE sections of a little-endian ELF file for our
// version note. False when the file is no such ELF file or has no valid note.
bool FindVersionNote(const ReadAt& read, VersionNote& note);

// The note's descriptor, as the build writes it.
std::string EncodeDescriptor(const VersionNote& note);
bool DecodeDescriptor(std::string_view desc, VersionNote& note);

}  // namespace kt::version
