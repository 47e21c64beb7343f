// WriteFileWithVersion: a minimal 64-bit ELF file whose only section is a version note.
#include <elf.h>

#include <cstring>
#include <string>

#include "atomic_file.h"
#include "version_note.h"

namespace kt::version {

int WriteFileWithVersion(const std::filesystem::path& path, const VersionNote& note) {
  const std::string desc = EncodeDescriptor(note);
  // Rounds up to a multiple of 4: 5 becomes 8 and 8 stays 8.
  auto padded = [](std::size_t n) { return (n + 3) / 4 * 4; };

  std::string body(sizeof(Elf64_Nhdr), '\0');
  // The name size is sizeof the owner array, the same length FindInSection compares against.
  Elf64_Nhdr nh{sizeof kNoteOwner, static_cast<Elf64_Word>(desc.size()), kNoteType};
  std::memcpy(body.data(), &nh, sizeof nh);
  body.append(kNoteOwner, sizeof kNoteOwner).resize(padded(body.size()), '\0');
  body.append(desc).resize(padded(body.size()), '\0');

  Elf64_Ehdr eh{};
  std::memcpy(eh.e_ident, ELFMAG, SELFMAG);
  eh.e_ident[EI_CLASS] = ELFCLASS64;
  eh.e_ident[EI_DATA] = ELFDATA2LSB;
  eh.e_ident[EI_VERSION] = EV_CURRENT;
  eh.e_version = EV_CURRENT;
  eh.e_ehsize = sizeof eh;
  eh.e_shentsize = sizeof(Elf64_Shdr);
  eh.e_shnum = 2;
  // The section headers start at the first 8-byte boundary after the body. With a 64-byte header
  // and a 30-byte body, e_shoff is 64 + 32 = 96.
  eh.e_shoff = sizeof eh + (body.size() + 7) / 8 * 8;

  // Section 0 stays all zero, as ELF's null section; only section 1 is the note.
  Elf64_Shdr sections[2]{};
  sections[1].sh_type = SHT_NOTE;
  sections[1].sh_offset = sizeof eh;
  sections[1].sh_size = body.size();
  sections[1].sh_addralign = 4;

  std::string file(reinterpret_cast<const char*>(&eh), sizeof eh);
  file.append(body).resize(eh.e_shoff, '\0');
  file.append(reinterpret_cast<const char*>(sections), sizeof sections);
  return base::WriteFileAtomically(path, file, 0644, false);
}

}  // namespace kt::version
