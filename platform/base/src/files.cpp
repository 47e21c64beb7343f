/*
 * Implements Windows file calls on Linux over POSIX calls. Each path has its backslashes turned
 * into slashes, and each failure leaves a Win32 error code for GetLastError, mostly mapped from
 * errno. The hidden attribute lives in an extended attribute that GetFileAttributes,
 * SetFileAttributes, the search calls and CopyFile read or carry. A search lists and stats the
 * whole folder in FindFirstFile and hands the snapshot out as a heap FindState; FindNextFile walks
 * it and FindClose frees it, both after checking it in a mutex-guarded set. CopyFile writes
 * through a temporary file that is then committed, and MoveFile falls back to CopyFile across file
 * systems.
 */
#include "win32/files.h"

#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <memory>
#include <mutex>
#include <unordered_set>
#include <vector>

#include "atomic_file.h"
#include "base/unique_fd.h"
#include "errno_map.h"
#include "win32/roots.h"

namespace kt::files {
namespace {

// Name of the extended attribute that records the hidden flag; SetFileAttributes stores the single
// byte '1' in it.
constexpr const char* kHiddenAttribute = "user.tessaroval.hidden";

// Both codes are checked because a file system without extended attributes may answer either one;
// SetFileAttributes treats them as having no flag to store rather than as a failure.
bool NoXattrs(int err) { return err == ENOTSUP || err == EOPNOTSUPP; }

// Reads at most one byte and follows links as getxattr does. A missing attribute, a read error, a
// longer value (which getxattr refuses for a one-byte buffer) or any byte other than '1' all count
// as not hidden.
bool IsHidden(const char* path) {
  char flag = 0;
  return getxattr(path, kHiddenAttribute, &flag, 1) == 1 && flag == '1';
}

// Carries the hidden flag from one open file to another; a file system without
// extended attributes simply has no flag to carry.
void CopyHidden(int from, int to) {
  char flag = 0;
  if (fgetxattr(from, kHiddenAttribute, &flag, 1) == 1) {
    // The result is not checked, so the copy still succeeds when the target's file system refuses
    // the flag.
    fsetxattr(to, kHiddenAttribute, &flag, 1, 0);
  }
}

// "*" any run of characters, "?" any one; ASCII letters match either case.
bool Matches(std::string_view pattern, std::string_view name) {
  auto fold = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
  // Greedy matching with one backtrack point: a '*' saves the pattern position after it and the
  // name position, and on a mismatch the star swallows one more name character. Example: "*.txt"
  // against "a.TXT" first fails '.' against 'a', retries from n=1, then matches ".TXT" with
  // letters folded.
  std::size_t p = 0, n = 0, star = std::string_view::npos, resume = 0;
  while (n < name.size()) {
    if (p < pattern.size() && (pattern[p] == '?' || fold(pattern[p]) == fold(name[n]))) {
      ++p;
      ++n;
    } else if (p < pattern.size() && pattern[p] == '*') {
      star = p++;
      resume = n;
    } else if (star != std::string_view::npos) {
      p = star + 1;
      n = ++resume;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  // The name is used up and leftover stars matched nothing, so "abc*" accepts "abc", while any
  // other leftover pattern character fails.
  return p == pattern.size();
}

// Folder and file-name pattern of a search; "*.*" means every name, as it does on Windows.
void SplitPattern(const std::string& native, std::string& dir, std::string& pattern) {
  std::size_t slash = native.rfind('/');
  dir = slash == std::string::npos ? "." : (slash == 0 ? "/" : native.substr(0, slash));
  pattern = slash == std::string::npos ? native : native.substr(slash + 1);
  if (pattern == "*.*") pattern = "*";
}

// Snapshot of one search: FindFirstFile collects every matching entry, and `next` indexes the one
// FindNextFile hands out next.
struct FindState {
  std::vector<WIN32_FIND_DATA> found;
  std::size_t next = 0;
};

// Each find handle is the address of a FindState registered here. FindNextFile and FindClose look
// the pointer up under the lock before using it, so a pointer not in the set is refused instead of
// dereferenced.
std::mutex g_finds_lock;
std::unordered_set<FindState*> g_finds;

DWORD AttributesOf(const struct stat& st, const char* path) {
  // A directory gets FILE_ATTRIBUTE_DIRECTORY and a flagged path gets FILE_ATTRIBUTE_HIDDEN;
  // FILE_ATTRIBUTE_NORMAL is reported only when neither applies, since on Windows it stands alone.
  DWORD attrs = S_ISDIR(st.st_mode) ? FILE_ATTRIBUTE_DIRECTORY : 0;
  if (IsHidden(path)) attrs |= FILE_ATTRIBUTE_HIDDEN;
  return attrs ? attrs : FILE_ATTRIBUTE_NORMAL;
}

// Copies in 64 KiB chunks until end of input and answers 0 or the errno value of the first failing
// read or write; a read interrupted by a signal is retried.
int CopyContents(int from, int to) {
  char buf[65536];
  for (;;) {
    ssize_t n = read(from, buf, sizeof buf);
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    if (n == 0) return 0;
    if (int err = base::WriteAll(to, std::string_view(buf, static_cast<std::size_t>(n)))) return err;
  }
}

// Shared failure path: records a Win32 code for GetLastError and answers FALSE, so callers can
// return its result directly.
BOOL Fail(DWORD code) {
  SetLastError(code);
  return FALSE;
}

}  // namespace

// Only swaps backslashes for slashes; drive letters, case and repeated separators are left as
// given.
std::string NativePath(std::string_view path) {
  std::string native(path);
  for (char& c : native) {
    if (c == '\\') c = '/';
  }
  return native;
}

std::string JoinPath(std::string_view folder, std::string_view name) {
  // Trailing slashes are trimmed from the folder (a lone root is kept) and leading slashes from
  // the name, then one slash joins them. So "a/" and "/b" give "a/b", "/" and "b" give "/b", and
  // an empty folder gives the name alone.
  std::string joined = NativePath(folder);
  while (joined.size() > 1 && joined.back() == '/') joined.pop_back();
  std::string leaf = NativePath(name);
  std::size_t start = leaf.find_first_not_of('/');
  leaf.erase(0, start == std::string::npos ? leaf.size() : start);
  if (joined.empty()) return leaf;
  if (joined.back() != '/') joined += '/';
  return joined + leaf;
}

BOOL WriteWholeFile(std::string_view path, std::string_view data, unsigned mode) {
  // A nonzero errno from the atomic write becomes the last error through FailWithErrno, whose
  // FALSE is returned.
  const int err = kt::base::WriteFileAtomically(NativePath(path), data, mode, false);
  return err == 0 ? TRUE : kt::base::FailWithErrno(err);
}

// Classifies the path from stat alone, without opening it, so links are followed. The last error
// is set only when stat fails; ENOENT or ENOTDIR mean missing and any other errno unreadable. A
// size above `max` is kTooLarge, while exactly `max` is still regular.
DataFileState ProbeDataFile(std::string_view path, std::size_t max) {
  struct stat st {};
  if (stat(NativePath(path).c_str(), &st) != 0) {
    const int err = errno;
    kt::base::FailWithErrno(err);
    return err == ENOENT || err == ENOTDIR ? DataFileState::kMissing : DataFileState::kUnreadable;
  }
  if (!S_ISREG(st.st_mode)) return DataFileState::kNotAFile;
  return static_cast<unsigned long long>(st.st_size) > max ? DataFileState::kTooLarge
                                                           : DataFileState::kRegular;
}

DataFileState ReadDataFile(std::string_view path, std::size_t max, std::string& text) {
  text.clear();
  // Every failure leaves `text` empty with its buffer released and sets the last error, so a
  // partly read file is never handed back.
  const auto fail = [&text](DataFileState state, DWORD code) {
    text.clear();
    text.shrink_to_fit();
    SetLastError(code);
    return state;
  };
  // O_NONBLOCK: opening a FIFO would otherwise wait for a writer.
  base::UniqueFd fd(open(NativePath(path).c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
  if (!fd) {
    const int err = errno;
    const DWORD code = base::Win32ErrorFromErrno(err);
    return fail(err == ENOENT || err == ENOTDIR ? DataFileState::kMissing : DataFileState::kUnreadable, code);
  }
  struct stat st {};
  if (fstat(fd.get(), &st) != 0) return fail(DataFileState::kUnreadable, base::Win32ErrorFromErrno(errno));
  // A directory, device or FIFO is refused with ERROR_ACCESS_DENIED, checked on the open
  // descriptor rather than the path.
  if (!S_ISREG(st.st_mode)) return fail(DataFileState::kNotAFile, ERROR_ACCESS_DENIED);
  const auto size = static_cast<unsigned long long>(st.st_size);
  if (size > max) return fail(DataFileState::kTooLarge, ERROR_FILE_TOO_LARGE);
  // The size known, one read fills the text; a file that grew meanwhile is
  // read on up to the bound.
  text.resize(static_cast<std::size_t>(size) + 1);
  // The extra byte lets the last read see end of file without growing the buffer. For a 10-byte
  // file and max 100 the buffer is 11, the first read gives 10 and the second gives 0.
  std::size_t got = 0;
  for (;;) {
    // A full buffer means the file grew. With max 100, a buffer of 11 grows to min(101, 11 +
    // 65536) = 101, and filling all 101 bytes proves more than max, so kTooLarge.
    if (got == text.size()) {
      if (text.size() > max) return fail(DataFileState::kTooLarge, ERROR_FILE_TOO_LARGE);
      text.resize(std::min(max + 1, text.size() + 65536));
    }
    const ssize_t n = read(fd.get(), text.data() + got, text.size() - got);
    if (n < 0) {
      if (errno == EINTR) continue;
      return fail(DataFileState::kUnreadable, base::Win32ErrorFromErrno(errno));
    }
    if (n == 0) break;
    got += static_cast<std::size_t>(n);
  }
  // Shrinks to the bytes actually read, dropping the spare byte and any shortfall if the file
  // shrank.
  text.resize(got);
  return DataFileState::kRegular;
}

// The phrases read as the end of a sentence about a file; kUnreadable, and any value not named in
// the switch, fall through to the last text.
std::string DataFileProblem(DataFileState state, std::size_t max) {
  switch (state) {
    case DataFileState::kRegular:
      return "is readable";
    case DataFileState::kMissing:
      return "is missing";
    case DataFileState::kNotAFile:
      return "is not a regular file";
    case DataFileState::kTooLarge:
      return "is larger than " + std::to_string(max) + " bytes";
    case DataFileState::kUnreadable:
      break;
  }
  return "cannot be read";
}

// FILETIME counts 100-nanosecond ticks since 1601. Seconds are shifted by the epoch gap and scaled
// by ten million, nanoseconds are divided by 100, and the 64-bit sum is split into low and high
// halves. Example: second 0 of 1970 gives 116444736000000000 ticks.
FILETIME FileTimeFromUnix(long long seconds, long nanoseconds) {
  constexpr long long kEpochDifference = 11644473600LL;  // 1601-01-01 to 1970-01-01
  const unsigned long long ticks = static_cast<unsigned long long>(seconds + kEpochDifference) * 10000000ULL +
                                   static_cast<unsigned long long>(nanoseconds / 100);
  return FILETIME{static_cast<DWORD>(ticks & 0xFFFFFFFFu), static_cast<DWORD>(ticks >> 32)};
}

}  // namespace kt::files

using kt::files::NativePath;

// stat follows links, so a link reports its target's attributes and a dangling link fails. On
// failure errno is mapped to the last error and INVALID_FILE_ATTRIBUTES is answered.
DWORD GetFileAttributes(LPCSTR lpFileName) {
  if (!lpFileName) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return INVALID_FILE_ATTRIBUTES;
  }
  std::string path = NativePath(lpFileName);
  struct stat st {};
  if (stat(path.c_str(), &st) != 0) {
    kt::base::FailWithErrno(errno);
    return INVALID_FILE_ATTRIBUTES;
  }
  return kt::files::AttributesOf(st, path.c_str());
}

BOOL SetFileAttributes(LPCSTR lpFileName, DWORD dwFileAttributes) {
  if (!lpFileName) return kt::files::Fail(ERROR_INVALID_PARAMETER);
  std::string path = NativePath(lpFileName);
  struct stat st {};
  // The stat makes a missing or unreachable path fail with its own error before any attribute
  // call.
  if (stat(path.c_str(), &st) != 0) return kt::base::FailWithErrno(errno);
  // Only the hidden bit is honored and the other bits are ignored. Clearing a flag that was never
  // set answers ENODATA, and a file system without extended attributes answers ENOTSUP; both are
  // taken as success.
  int rc = (dwFileAttributes & FILE_ATTRIBUTE_HIDDEN)
               ? setxattr(path.c_str(), kt::files::kHiddenAttribute, "1", 1, 0)
               : removexattr(path.c_str(), kt::files::kHiddenAttribute);
  if (rc != 0 && errno != ENODATA && !kt::files::NoXattrs(errno)) {
    return kt::base::FailWithErrno(errno);
  }
  return TRUE;
}

BOOL PathFileExists(LPCSTR pszPath) {
  // A null path answers FALSE. Otherwise existence is whatever GetFileAttributes can stat, so a
  // dangling link counts as absent.
  return pszPath && GetFileAttributes(pszPath) != INVALID_FILE_ATTRIBUTES;
}

BOOL CopyFile(LPCSTR lpExistingFileName, LPCSTR lpNewFileName, BOOL bFailIfExists) {
  using kt::base::FailWithErrno;
  if (!lpExistingFileName || !lpNewFileName) return kt::files::Fail(ERROR_INVALID_PARAMETER);
  std::string from = NativePath(lpExistingFileName);
  std::filesystem::path to = NativePath(lpNewFileName);
  // O_NONBLOCK: a FIFO in the source's place is refused below instead of
  // waiting for a writer; a regular file reads as ever.
  kt::base::UniqueFd source(open(from.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
  if (!source) return FailWithErrno(errno);
  struct stat st {};
  // The type is checked on the opened descriptor, so the file examined is the file read.
  if (fstat(source.get(), &st) != 0) return FailWithErrno(errno);
  if (!S_ISREG(st.st_mode)) return kt::files::Fail(ERROR_ACCESS_DENIED);
  struct stat existing {};
  // lstat makes any existing link, even a dangling one, count as an existing target. This early
  // check spares the copy, and CommitTemp is also given bFailIfExists for a target that appears
  // during the copy.
  if (bFailIfExists && lstat(to.c_str(), &existing) == 0) return kt::files::Fail(ERROR_FILE_EXISTS);

  kt::base::UniqueFd target;
  std::filesystem::path temp;
  // The copy goes to a temporary file with the source's permission bits and replaces `to` only in
  // CommitTemp, so a failure part way leaves no partial target.
  if (int err = kt::base::OpenTempNextTo(to, st.st_mode & 0777, target, temp)) return FailWithErrno(err);
  int err = kt::files::CopyContents(source.get(), target.get());
  if (!err) {
    kt::files::CopyHidden(source.get(), target.get());
    // Access and modification times are copied from the source, then fsync flushes the data before
    // the commit.
    const struct timespec times[2] = {st.st_atim, st.st_mtim};
    if (futimens(target.get(), times) != 0 || fsync(target.get()) != 0) err = errno;
  }
  // A failing close is reported too, unless an earlier error is already kept.
  if (!target.close() && !err) err = errno;
  if (err) {
    // The temporary file is removed on any failure before the commit.
    unlink(temp.c_str());
    return FailWithErrno(err);
  }
  if (int commit = kt::base::CommitTemp(temp, to, bFailIfExists)) {
    // EEXIST from the commit maps to ERROR_FILE_EXISTS, the same code as the early check.
    return commit == EEXIST ? kt::files::Fail(ERROR_FILE_EXISTS) : FailWithErrno(commit);
  }
  return TRUE;
}

BOOL MoveFile(LPCSTR lpExistingFileName, LPCSTR lpNewFileName) {
  using kt::base::FailWithErrno;
  if (!lpExistingFileName || !lpNewFileName) return kt::files::Fail(ERROR_INVALID_PARAMETER);
  std::string from = NativePath(lpExistingFileName);
  std::string to = NativePath(lpNewFileName);
  // RENAME_NOREPLACE makes the rename refuse an existing target in one step, as Windows MoveFile
  // does.
  if (renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return TRUE;
  int err = errno;
  struct stat st {};
  // EINVAL or ENOSYS while the source still exists is taken to mean the flag is unsupported;
  // otherwise the original error is reported below.
  if ((err == EINVAL || err == ENOSYS) && lstat(from.c_str(), &st) == 0) {
    // The file system cannot rename without replacing: look first, then rename.
    struct stat target {};
    if (lstat(to.c_str(), &target) == 0) return kt::files::Fail(ERROR_ALREADY_EXISTS);
    return rename(from.c_str(), to.c_str()) == 0 ? TRUE : FailWithErrno(errno);
  }
  // Only regular files are moved across file systems; a directory or a link keeps the EXDEV error.
  if (err == EXDEV && lstat(from.c_str(), &st) == 0 && S_ISREG(st.st_mode)) {
    // Another file system: copy, then remove the original once the copy is complete.
    if (!CopyFile(lpExistingFileName, lpNewFileName, TRUE)) {
      // CopyFile's code for an occupied target becomes the one the same-file-system path gives, so
      // callers see one code either way.
      if (GetLastError() == ERROR_FILE_EXISTS) SetLastError(ERROR_ALREADY_EXISTS);
      return FALSE;
    }
    // The source is unlinked only after the copy is committed; if the unlink fails, both files
    // remain and its error is reported.
    return unlink(from.c_str()) == 0 ? TRUE : FailWithErrno(errno);
  }
  return FailWithErrno(err);
}

BOOL DeleteFile(LPCSTR lpFileName) {
  if (!lpFileName) return kt::files::Fail(ERROR_INVALID_PARAMETER);
  std::string path = NativePath(lpFileName);
  return unlink(path.c_str()) == 0 ? TRUE : kt::base::FailWithErrno(errno);
}

BOOL CreateDirectory(LPCSTR lpPathName, LPSECURITY_ATTRIBUTES /*lpSecurityAttributes*/) {
  if (!lpPathName) return kt::files::Fail(ERROR_INVALID_PARAMETER);
  std::string path = NativePath(lpPathName);
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  if (mkdir(path.c_str(), 0777) == 0) return TRUE;
  // ENOENT here means a missing parent, reported as ERROR_PATH_NOT_FOUND as on Windows. The 0777
  // mode is further limited by the umask.
  return errno == ENOENT ? kt::files::Fail(ERROR_PATH_NOT_FOUND) : kt::base::FailWithErrno(errno);
}

HANDLE FindFirstFile(LPCSTR lpFileName, LPWIN32_FIND_DATA lpFindFileData) {
  using namespace kt::files;
  if (!lpFileName || !lpFindFileData) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return INVALID_HANDLE_VALUE;
  }
  std::string dir, pattern;
  SplitPattern(NativePath(lpFileName), dir, pattern);
  // closedir runs when `listing` leaves scope, on every return path.
  std::unique_ptr<DIR, int (*)(DIR*)> listing(opendir(dir.c_str()), closedir);
  if (!listing) {
    SetLastError(errno == ENOENT ? ERROR_PATH_NOT_FOUND : kt::base::Win32ErrorFromErrno(errno));
    return INVALID_HANDLE_VALUE;
  }
  auto state = std::make_unique<FindState>();
  while (const dirent* entry = readdir(listing.get())) {
    std::string_view name = entry->d_name;
    // Names of MAX_PATH bytes or more are skipped because cFileName holds MAX_PATH bytes including
    // its terminator; the zeroed `data` supplies that terminator after the memcpy below.
    if (name == "." || name == ".." || name.size() >= MAX_PATH || !Matches(pattern, name)) continue;
    std::string full = JoinPath(dir, name);
    struct stat st {};
    if (stat(full.c_str(), &st) != 0) continue;  // gone meanwhile, or a dangling link
    WIN32_FIND_DATA data{};
    data.dwFileAttributes = AttributesOf(st, full.c_str());
    // Linux keeps no creation time at hand; the status-change time stands in for it.
    data.ftCreationTime = FileTimeFromUnix(st.st_ctim.tv_sec, st.st_ctim.tv_nsec);
    data.ftLastAccessTime = FileTimeFromUnix(st.st_atim.tv_sec, st.st_atim.tv_nsec);
    data.ftLastWriteTime = FileTimeFromUnix(st.st_mtim.tv_sec, st.st_mtim.tv_nsec);
    const auto size = static_cast<unsigned long long>(st.st_size);
    data.nFileSizeHigh = static_cast<DWORD>(size >> 32);
    data.nFileSizeLow = static_cast<DWORD>(size & 0xFFFFFFFFu);
    std::memcpy(data.cFileName, name.data(), name.size());
    state->found.push_back(data);
  }
  // An empty result, such as a folder with no matching names, answers ERROR_FILE_NOT_FOUND and
  // frees the state.
  if (state->found.empty()) {
    SetLastError(ERROR_FILE_NOT_FOUND);
    return INVALID_HANDLE_VALUE;
  }
  *lpFindFileData = state->found[0];
  state->next = 1;
  std::lock_guard<std::mutex> guard(g_finds_lock);
  g_finds.insert(state.get());
  return state.release();
}

BOOL FindNextFile(HANDLE hFindFile, LPWIN32_FIND_DATA lpFindFileData) {
  using namespace kt::files;
  if (!lpFindFileData) return Fail(ERROR_INVALID_PARAMETER);
  std::lock_guard<std::mutex> guard(g_finds_lock);
  auto* state = static_cast<FindState*>(hFindFile);
  if (!g_finds.contains(state)) return Fail(ERROR_INVALID_HANDLE);
  // Once the snapshot is used up, each further call answers ERROR_NO_MORE_FILES; entries created
  // after FindFirstFile are never seen.
  if (state->next >= state->found.size()) return Fail(ERROR_NO_MORE_FILES);
  *lpFindFileData = state->found[state->next++];
  return TRUE;
}

BOOL FindClose(HANDLE hFindFile) {
  using namespace kt::files;
  auto* state = static_cast<FindState*>(hFindFile);
  {
    std::lock_guard<std::mutex> guard(g_finds_lock);
    // Removal under the lock means only one FindClose can delete a registered state; the delete
    // itself runs after the lock is released.
    if (g_finds.erase(state) == 0) return Fail(ERROR_INVALID_HANDLE);
  }
  delete state;
  return TRUE;
}

HRESULT SHGetFolderPath(HANDLE /*hwndOwner*/, int nFolder, HANDLE /*hToken*/, DWORD /*dwFlags*/,
                        LPSTR pszPath) {
  if (!pszPath) return E_INVALIDARG;
  std::filesystem::path folder;
  // CSIDL_FLAG_CREATE is masked off before the switch, and the folder is created whether or not it
  // was asked for.
  switch (nFolder & ~CSIDL_FLAG_CREATE) {
    case CSIDL_APPDATA:
      folder = kt::roots::AppDataFolder();
      break;
    case CSIDL_DESKTOP:
    case CSIDL_DESKTOPDIRECTORY:
      folder = kt::roots::DesktopFolder();
      break;
    default:
      return E_INVALIDARG;
  }
  // These folders always exist for a Windows user; here they may still have to be made.
  const std::string text = folder.string();
  // pszPath is taken to hold MAX_PATH bytes. A path of MAX_PATH characters or more is refused, so
  // the copy with its terminator fits.
  if (text.size() >= MAX_PATH || !kt::roots::EnsureDir(folder, 0700)) return E_FAIL;
  std::memcpy(pszPath, text.c_str(), text.size() + 1);
  return S_OK;
}
