// An output stream on a file opened for appending, owner-only: the standard
// file streams can neither choose the mode of a new file nor refuse a file
// that is not what it should be.
//
// The file has a size bound: the lines that would take it past its limit
// are replaced by one final line that says so, and nothing is written to it
// afterwards (a log file ends at most that line past its limit, whatever a
// peer makes the library log).
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <cstdint>
#include <ext/stdio_filebuf.h>
#include <memory>
#include <mutex>
#include <ostream>
#include <string>
#include <string_view>

class AppendFileStream : public std::ostream {
 public:
  // The size bound of a log file.
  static constexpr std::uint64_t kDefaultLimit = 64ull * 1024 * 1024;

  // Opens path for appending, creating it with mode. The last component of
  // the path must not be a symbolic link, and an existing file must be a
  // regular file of the process's user; its mode is set to `mode`. Null when
  // it cannot be opened or is refused (errno tells why: ELOOP for a link,
  // EPERM for a file of another user, EINVAL for one that is not regular).
  // `limit` bounds the file's size (what it held before counts).
  static std::unique_ptr<AppendFileStream> open(const std::string& path, mode_t mode,
                                                std::uint64_t limit = kDefaultLimit);
  ~AppendFileStream() override;

  // Writes whole lines with one write (normally) while the file stays within
  // its limit; then the final line. Nothing once closed.
  void write_lines(std::string_view text);
  // Flushes and closes the file; the stream stays usable and writes nowhere.
  void close();
  // The open file's status (fstat); false once closed or when it fails.
  bool status(struct stat& st);

 private:
  AppendFileStream(int fd, std::uint64_t size, std::uint64_t limit);
  __gnu_cxx::stdio_filebuf<char> buf_;
  bool closed_ = false;
  // The bytes in the file, its limit, and whether the final line is out:
  // under writeLock (write_lines may be called from any thread).
  std::mutex writeLock;
  std::uint64_t size_;
  const std::uint64_t limit_;
  bool full_ = false;
};
