// GetFileVersionInfo and VerQueryValue over the version note of a file.
//
// The block handed to callers is "KTVI", its total size (32 bits), then the
// note's descriptor as it stands in the file; VerQueryValue answers pointers
// into that block and never reads past its stated size.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

#include "base/unique_fd.h"
#include "errno_map.h"
#include "version_note.h"
#include "win32/files.h"
#include "win32/version.h"

namespace kt::version {
namespace {

// The block starts with these four bytes, followed by a 32-bit total; kBlockHeader counts both.
constexpr char kBlockMagic[4] = {'K', 'T', 'V', 'I'};
constexpr std::size_t kBlockHeader = 8;

// The version block of a file, or the Win32 error that stands for its absence.
DWORD ReadBlock(LPCSTR file, std::string& block) {
  if (!file) return ERROR_INVALID_PARAMETER;
  std::string path = files::NativePath(file);
  base::UniqueFd fd(open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (!fd) return base::Win32ErrorFromErrno(errno);
  // Reads exactly `size` bytes at `offset`, retrying on EINTR. It returns false on an error or on
  // end of file (n == 0).
  auto read_at = [&fd](std::uint64_t offset, std::size_t size, void* out) {
    auto* dst = static_cast<char*>(out);
    while (size > 0) {
      ssize_t n = pread(fd.get(), dst, size, static_cast<off_t>(offset));
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return false;
      dst += n;
      offset += static_cast<std::uint64_t>(n);
      size -= static_cast<std::size_t>(n);
    }
    return true;
  };
  VersionNote note;
  if (!FindVersionNote(read_at, note)) return ERROR_RESOURCE_TYPE_NOT_FOUND;
  std::string desc = EncodeDescriptor(note);
  // The total includes the 8 header bytes and is stored in host byte order.
  const auto total = static_cast<std::uint32_t>(kBlockHeader + desc.size());
  block.assign(kBlockMagic, sizeof kBlockMagic);
  block.append(reinterpret_cast<const char*>(&total), sizeof total);
  block += desc;
  return ERROR_SUCCESS;
}

// Only ASCII A-Z is folded; every other byte must match exactly.
bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
    if (x != y) return false;
  }
  return true;
}

bool ConsumePrefix(std::string_view& s, std::string_view prefix) {
  if (s.size() < prefix.size() || !EqualsIgnoringCase(s.substr(0, prefix.size()), prefix)) return false;
  s.remove_prefix(prefix.size());
  return true;
}

}  // namespace
}  // namespace kt::version

using namespace kt::version;

DWORD GetFileVersionInfoSize(LPCSTR lptstrFilename, LPDWORD lpdwHandle) {
  if (lpdwHandle) *lpdwHandle = 0;
  std::string block;
  if (DWORD rc = ReadBlock(lptstrFilename, block); rc != ERROR_SUCCESS) {
    SetLastError(rc);
    return 0;
  }
  // GetFileVersionInfo reads the file again, so it needs a buffer of at least this size.
  return static_cast<DWORD>(block.size());
}

BOOL GetFileVersionInfo(LPCSTR lptstrFilename, DWORD /*dwHandle*/, DWORD dwLen, LPVOID lpData) {
  if (!lpData) return kt::base::FailWithErrno(EINVAL);
  std::string block;
  if (DWORD rc = ReadBlock(lptstrFilename, block); rc != ERROR_SUCCESS) {
    SetLastError(rc);
    return FALSE;
  }
  // The buffer must hold the whole block; nothing is copied when it is too small.
  if (dwLen < block.size()) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return FALSE;
  }
  std::memcpy(lpData, block.data(), block.size());
  return TRUE;
}

BOOL VerQueryValue(LPCVOID pBlock, LPCSTR lpSubBlock, LPVOID* lplpBuffer, PUINT puLen) {
  if (!pBlock || !lpSubBlock || !lplpBuffer || !puLen) return FALSE;
  const char* base = static_cast<const char*>(pBlock);
  std::uint32_t total = 0;
  if (std::memcmp(base, kBlockMagic, sizeof kBlockMagic) != 0) return FALSE;
  std::memcpy(&total, base + 4, sizeof total);
  // A valid block holds at least the header and the 4-byte translation.
  if (total < kBlockHeader + 4) return FALSE;
  const char* translation = base + kBlockHeader;

  std::string_view query(lpSubBlock);
  if (EqualsIgnoringCase(query, "\\VarFileInfo\\Translation")) {
    *lplpBuffer = const_cast<char*>(translation);
    *puLen = 4;
    return TRUE;
  }
  WORD language = 0, code_page = 0;
  std::memcpy(&language, translation, 2);
  std::memcpy(&code_page, translation + 2, 2);
  char lang_cp[9];
  // Language 0x0409 with code page 0x04b0 gives "040904b0". ConsumePrefix ignores case, so
  // "040904B0" matches as well.
  std::snprintf(lang_cp, sizeof lang_cp, "%04x%04x", language, code_page);
  // A query such as "\StringFileInfo\040904b0\ProductName" leaves only "ProductName" in query.
  if (!ConsumePrefix(query, "\\StringFileInfo\\") || !ConsumePrefix(query, lang_cp) ||
      !ConsumePrefix(query, "\\")) {
    return FALSE;
  }
  // Name and value texts follow the translation, each ending in NUL, up to `total`.
  std::string_view texts(translation + 4, total - kBlockHeader - 4);
  while (!texts.empty()) {
    std::size_t name_end = texts.find('\0');
    // value_end is npos when either the name or the value has no terminating NUL, which stops the
    // walk.
    std::size_t value_end = name_end == std::string_view::npos ? name_end : texts.find('\0', name_end + 1);
    if (value_end == std::string_view::npos) return FALSE;
    // For name "A" with value "xy", name_end is 1 and value_end is 4. The length reported is 3:
    // the value plus its NUL.
    if (EqualsIgnoringCase(texts.substr(0, name_end), query)) {
      *lplpBuffer = const_cast<char*>(texts.data() + name_end + 1);
      *puLen = static_cast<UINT>(value_end - name_end);
      return TRUE;
    }
    // Skips the pair that did not match.
    texts.remove_prefix(value_end + 1);
  }
  return FALSE;
}
