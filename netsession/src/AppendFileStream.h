// An output stream on a file opened for appending, owner-only: the standard
// file streams can neither choose the mode of a new file nor refuse a file
// that is not what it should be.
#pragma once

#include <sys/types.h>

#include <ext/stdio_filebuf.h>
#include <memory>
#include <ostream>
#include <string>

class AppendFileStream : public std::ostream {
 public:
  // Opens path for appending, creating it with mode. The last component of
  // the path must not be a symbolic link, and an existing file must be a
  // regular file of the process's user; its mode is set to `mode`. Null when
  // it cannot be opened or is refused (errno tells why: ELOOP for a link,
  // EPERM for a file of another user, EINVAL for one that is not regular).
  static std::unique_ptr<AppendFileStream> open(const std::string& path, mode_t mode);
  ~AppendFileStream() override;

  // The file's descriptor, for writes of whole lines; -1 once closed.
  int fd() { return closed_ ? -1 : buf_.fd(); }
  // Flushes and closes the file; the stream stays usable and writes nowhere.
  void close();

 private:
  explicit AppendFileStream(int fd);
  __gnu_cxx::stdio_filebuf<char> buf_;
  bool closed_ = false;
};
