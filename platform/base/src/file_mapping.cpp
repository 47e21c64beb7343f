/*
 * Named shared memory blocks backed by files in the object-files folder and mapped with
 * MAP_SHARED, so processes that open the same name see the same bytes. Each FileMapping holds a
 * shared flock on its file. Whoever can take an exclusive lock knows no holder is left, so it
 * resets the file on create, treats it as gone on open, and unlinks it on the last close. Each
 * view stores its FileMapping in a process-wide map keyed by address, so a block stays open until
 * every view of it is unmapped.
 */
#include <fcntl.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>

#include "runtime_object_files.h"
#include "win32/filemapping.h"

namespace kt::kernel {
namespace {

// View offsets must be multiples of 64 KiB.
constexpr std::uint64_t kViewAlignment = 64 * 1024;

// The failure the next view is to meet (FailNextMapView); 0: none.
std::atomic<DWORD> g_fail_next_view{0};

// One holder's link to a block: its open file with the shared flock.
class FileMapping : public KernelObject {
 public:
  FileMapping(std::filesystem::path path, base::UniqueFd fd, bool writable, std::uint64_t size)
      : path_(std::move(path)), fd_(std::move(fd)), writable_(writable), size_(size) {}

  ~FileMapping() override {
    // As in Open, the object-files lock is held while dropping the shared lock and trying an
    // exclusive one, which tells whether any holder remains.
    ObjectFilesGuard guard(path_.parent_path());
    Flock(fd_.get(), LOCK_UN);
    // The exclusive lock succeeds only if no other holder is left, so this was the last one and
    // the file is removed.
    if (guard.ok() && Flock(fd_.get(), LOCK_EX | LOCK_NB)) unlink(path_.c_str());  // the last holder
  }

  int fd() const { return fd_.get(); }
  bool writable() const { return writable_; }
  std::uint64_t size() const { return size_; }

 private:
  const std::filesystem::path path_;
  base::UniqueFd fd_;
  const bool writable_;
  const std::uint64_t size_;
};

// The mapped views of this process, each keeping its block alive.
struct Views {
  std::mutex mu;
  std::map<std::uintptr_t, std::pair<std::shared_ptr<FileMapping>, std::size_t>> by_address;
};

Views& AllViews() {
  // Never destroyed, so it stays usable while the program exits.
  static Views* views = new Views;
  return *views;
}

// Opens or creates the block `name` under the object-files lock.
std::shared_ptr<FileMapping> Open(const char* name, bool create, bool writable, std::uint64_t size,
                                  bool* existed) {
  std::filesystem::path path = ObjectFilePath(name ? name : "", ".map");
  if (path.empty()) return nullptr;
  ObjectFilesGuard guard(path.parent_path());
  if (!guard.ok()) return nullptr;
  // Creating always opens read-write, even for a read-only mapping, because a new block has to be
  // truncated to its size.
  base::UniqueFd fd = OpenPrivateFile(path, create ? O_RDWR | O_CREAT : (writable ? O_RDWR : O_RDONLY));
  if (!fd) return nullptr;
  auto fail = [](DWORD error) -> std::shared_ptr<FileMapping> {
    SetLastError(error);
    return nullptr;
  };
  // Nobody else keeps a shared lock: it is new, or its holders all died.
  const bool nobody = Flock(fd.get(), LOCK_EX | LOCK_NB);
  if (!nobody && errno != EWOULDBLOCK) return fail(base::Win32ErrorFromErrno(errno));
  // An open-only call that finds no holders has found what is left of a dead block, so the file is
  // removed and reported missing.
  if (nobody && !create) {
    unlink(path.c_str());
    return fail(ERROR_FILE_NOT_FOUND);
  }
  // Truncating to 0 and then to the asked size drops any old content: a 4096-byte block starts as
  // 4096 zero bytes.
  if (nobody && (ftruncate(fd.get(), 0) != 0 || ftruncate(fd.get(), static_cast<off_t>(size)) != 0)) {
    return fail(base::Win32ErrorFromErrno(errno));  // new blocks start zeroed at the asked size
  }
  // Taking LOCK_SH converts the exclusive lock, or takes a fresh shared lock, marking this handle
  // as a holder.
  if (!Flock(fd.get(), LOCK_SH)) return fail(base::Win32ErrorFromErrno(errno));
  struct stat st {};
  if (fstat(fd.get(), &st) != 0) return fail(base::Win32ErrorFromErrno(errno));
  *existed = !nobody;
  return std::make_shared<FileMapping>(path, std::move(fd), writable, static_cast<std::uint64_t>(st.st_size));
}

}  // namespace
}  // namespace kt::kernel

HANDLE CreateFileMappingA(HANDLE file, LPSECURITY_ATTRIBUTES, DWORD protect, DWORD maximum_size_high,
                          DWORD maximum_size_low, LPCSTR name) {
  using namespace kt::kernel;
  if (file != INVALID_HANDLE_VALUE) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  // The high and low halves combine into one 64-bit size: high 1 with low 0 gives 4 GiB.
  const std::uint64_t size = (std::uint64_t{maximum_size_high} << 32) | maximum_size_low;
  if (!name || !*name || size == 0 || (protect != PAGE_READONLY && protect != PAGE_READWRITE)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  bool existed = false;
  auto mapping = Open(name, /*create=*/true, protect == PAGE_READWRITE, size, &existed);
  if (!mapping) return nullptr;
  HANDLE h = AddHandle(mapping);
  // Creating a name that already exists succeeds but reports ERROR_ALREADY_EXISTS.
  SetLastError(existed ? ERROR_ALREADY_EXISTS : ERROR_SUCCESS);
  return h;
}

HANDLE OpenFileMappingA(DWORD access, BOOL, LPCSTR name) {
  using namespace kt::kernel;
  if (!name || !*name) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  bool existed = false;
  auto mapping = Open(name, /*create=*/false, (access & FILE_MAP_WRITE) != 0, 0, &existed);
  if (!mapping) return nullptr;
  HANDLE h = AddHandle(mapping);
  SetLastError(ERROR_SUCCESS);
  return h;
}

LPVOID MapViewOfFile(HANDLE h, DWORD access, DWORD offset_high, DWORD offset_low, SIZE_T bytes) {
  using namespace kt::kernel;
  auto mapping = FindHandleAs<FileMapping>(h);
  if (!mapping) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  // A failure set by FailNextMapView is used once and cleared by the exchange.
  if (const DWORD injected = g_fail_next_view.exchange(0)) {
    SetLastError(injected);
    return nullptr;
  }
  const bool write = (access & FILE_MAP_WRITE) != 0;
  if (write && !mapping->writable()) {
    SetLastError(ERROR_ACCESS_DENIED);
    return nullptr;
  }
  const std::uint64_t offset = (std::uint64_t{offset_high} << 32) | offset_low;
  // For a 100000-byte block, offset 65536 is accepted and 131072 is refused.
  if (offset % kViewAlignment != 0 || offset >= mapping->size()) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  // Zero bytes maps from the offset to the end: 100000 - 65536 = 34464 bytes.
  const std::uint64_t length = bytes == 0 ? mapping->size() - offset : bytes;
  if (length > mapping->size() - offset) {
    SetLastError(ERROR_ACCESS_DENIED);
    return nullptr;
  }
  void* address = mmap(nullptr, length, write ? PROT_READ | PROT_WRITE : PROT_READ, MAP_SHARED, mapping->fd(),
                       static_cast<off_t>(offset));
  if (address == MAP_FAILED) {
    SetLastError(kt::base::Win32ErrorFromErrno(errno));
    return nullptr;
  }
  Views& views = AllViews();
  std::lock_guard<std::mutex> g(views.mu);
  views.by_address[reinterpret_cast<std::uintptr_t>(address)] = {mapping, static_cast<std::size_t>(length)};
  return address;
}

BOOL UnmapViewOfFile(LPCVOID address) {
  using namespace kt::kernel;
  // Moved out of the map so the last reference is dropped only after views.mu is released, because
  // destroying a FileMapping takes the object-files lock and may unlink the file.
  std::shared_ptr<FileMapping> mapping;  // released after the views' lock
  {
    Views& views = AllViews();
    std::lock_guard<std::mutex> g(views.mu);
    auto it = views.by_address.find(reinterpret_cast<std::uintptr_t>(address));
    if (it == views.by_address.end()) {
      SetLastError(ERROR_INVALID_ADDRESS);
      return FALSE;
    }
    munmap(const_cast<void*>(address), it->second.second);
    mapping = std::move(it->second.first);
    views.by_address.erase(it);
  }
  return TRUE;
}

namespace kt::kernel {

void FailNextMapView(DWORD error) { g_fail_next_view.store(error); }

}  // namespace kt::kernel
