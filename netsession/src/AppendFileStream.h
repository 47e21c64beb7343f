// An output stream on a file opened for appending, created with a given mode
// (the standard file streams cannot choose the mode of a new file).
#pragma once

#include <sys/types.h>

#include <ext/stdio_filebuf.h>
#include <memory>
#include <ostream>
#include <string>

class AppendFileStream : public std::ostream {
 public:
  // Opens path for appending, creating it with mode; null when it cannot be
  // opened (errno tells why).
  static std::unique_ptr<AppendFileStream> open(const std::string& path, mode_t mode);
  ~AppendFileStream() override;

 private:
  explicit AppendFileStream(int fd);
  __gnu_cxx::stdio_filebuf<char> buf_;
};
