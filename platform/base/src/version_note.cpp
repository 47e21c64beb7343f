/*
 * Finds and decodes the version note of an ELF file read through a ReadAt callback, and converts
 * the note's descriptor to and from bytes. FindVersionNote accepts only little-endian ELF and
 * lists the section headers for the 64- or 32-bit layout. It reads each non-empty SHT_NOTE section
 * no larger than kMaxNoteSection and walks its notes. The first note with kNoteType and owner
 * kNoteOwner is decoded. The descriptor holds the language and code page as two bytes each, then
 * name and value pairs, each ending in NUL. EncodeDescriptor is also used by WriteFileWithVersion
 * and by the version-info block.
 */
#include "version_note.h"

#include <elf.h>

#include <bit>
#include <cstring>
#include <string_view>
#include <vector>

namespace kt::version {
namespace {

// Header fields are copied straight into host structs, so the host must share the little-endian
// order that FindVersionNote requires of the file.
static_assert(std::endian::native == std::endian::little, "the note reader assumes a little-endian host");

// Texts of a note: at most this many pairs.
constexpr std::size_t kMaxStrings = 256;

struct Section {
  std::uint32_t type;
  std::uint64_t offset;
  std::uint64_t size;
  std::uint64_t align;
};

template <typename Ehdr, typename Shdr>
bool ReadSections(const ReadAt& read, std::vector<Section>& sections) {
  Ehdr eh{};
  if (!read(0, sizeof eh, &eh)) return false;
  // A header size smaller than the struct is refused, while a larger one is used as the stride.
  // kMaxSections caps how many headers are read.
  if (eh.e_shentsize < sizeof(Shdr) || eh.e_shnum > kMaxSections) return false;
  for (std::size_t i = 0; i < eh.e_shnum; ++i) {
    Shdr sh{};
    if (!read(eh.e_shoff + i * eh.e_shentsize, sizeof sh, &sh)) return false;
    sections.push_back(Section{sh.sh_type, sh.sh_offset, sh.sh_size, sh.sh_addralign});
  }
  return true;
}

// Padded(5, 4) is 8 and Padded(8, 8) is 8.
std::size_t Padded(std::size_t n, std::size_t align) { return (n + align - 1) / align * align; }

// Walks the notes of one section; true when ours was found and decoded.
bool FindInSection(std::string_view body, std::size_t align, VersionNote& note) {
  std::size_t pos = 0;
  // Elf64_Nhdr is three 32-bit words, the same as the 32-bit form. Fewer than 12 bytes left ends
  // the walk.
  while (body.size() - pos >= sizeof(Elf64_Nhdr)) {
    Elf64_Nhdr nh{};
    std::memcpy(&nh, body.data() + pos, sizeof nh);
    pos += sizeof nh;
    const std::size_t name_room = Padded(nh.n_namesz, align);
    const std::size_t desc_room = Padded(nh.n_descsz, align);
    // Sizes are checked against what remains before anything is taken, so a truncated note ends
    // the search with false.
    if (name_room > body.size() - pos) return false;
    std::string_view name = body.substr(pos, nh.n_namesz);
    pos += name_room;
    if (desc_room > body.size() - pos) return false;
    std::string_view desc = body.substr(pos, nh.n_descsz);
    pos += desc_room;
    // The owner is compared including its terminating NUL.
    if (nh.n_type == kNoteType && name == std::string_view(kNoteOwner, sizeof kNoteOwner)) {
      return DecodeDescriptor(desc, note);
    }
  }
  return false;
}

}  // namespace

bool FindVersionNote(const ReadAt& read, VersionNote& note) {
  unsigned char ident[EI_NIDENT];
  if (!read(0, sizeof ident, ident) || std::memcmp(ident, ELFMAG, SELFMAG) != 0 ||
      ident[EI_DATA] != ELFDATA2LSB) {
    return false;
  }
  std::vector<Section> sections;
  // Any other class lists nothing and fails.
  bool listed = ident[EI_CLASS] == ELFCLASS64   ? ReadSections<Elf64_Ehdr, Elf64_Shdr>(read, sections)
                : ident[EI_CLASS] == ELFCLASS32 ? ReadSections<Elf32_Ehdr, Elf32_Shdr>(read, sections)
                                                : false;
  if (!listed) return false;
  for (const Section& s : sections) {
    if (s.type != SHT_NOTE || s.size == 0 || s.size > kMaxNoteSection) continue;
    std::string body(static_cast<std::size_t>(s.size), '\0');
    if (!read(s.offset, body.size(), body.data())) continue;
    // Notes are padded to 8 only when the section says so, otherwise to 4.
    if (FindInSection(body, s.align == 8 ? 8 : 4, note)) return true;
  }
  return false;
}

std::string EncodeDescriptor(const VersionNote& note) {
  std::string desc(4, '\0');
  std::memcpy(desc.data(), &note.language, 2);
  std::memcpy(desc.data() + 2, &note.code_page, 2);
  for (const auto& [name, value] : note.strings) {
    desc.append(name).push_back('\0');
    desc.append(value).push_back('\0');
  }
  return desc;
}

bool DecodeDescriptor(std::string_view desc, VersionNote& note) {
  if (desc.size() < 4) return false;
  VersionNote decoded;
  std::memcpy(&decoded.language, desc.data(), 2);
  std::memcpy(&decoded.code_page, desc.data() + 2, 2);
  desc.remove_prefix(4);
  while (!desc.empty()) {
    std::size_t name_end = desc.find('\0');
    // An empty name is refused, and every pair needs both of its NULs.
    if (name_end == std::string_view::npos || name_end == 0) return false;
    std::size_t value_end = desc.find('\0', name_end + 1);
    // A 257th pair fails the whole descriptor.
    if (value_end == std::string_view::npos || decoded.strings.size() == kMaxStrings) return false;
    decoded.strings.emplace_back(std::string(desc.substr(0, name_end)),
                                 std::string(desc.substr(name_end + 1, value_end - name_end - 1)));
    desc.remove_prefix(value_end + 1);
  }
  // `note` is changed only when the whole descriptor decodes.
  note = std::move(decoded);
  return true;
}

}  // namespace kt::version
