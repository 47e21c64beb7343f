#include "AppendFileStream.h"

#include <fcntl.h>
#include <unistd.h>

std::unique_ptr<AppendFileStream> AppendFileStream::open(const std::string& path, mode_t mode) {
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, mode);
  if (fd < 0) return nullptr;
  return std::unique_ptr<AppendFileStream>(new AppendFileStream(fd));
}

AppendFileStream::AppendFileStream(int fd)
    : std::ostream(nullptr), buf_(fd, std::ios::out | std::ios::app) {
  rdbuf(&buf_);
}

// The buffer flushes and closes the descriptor when it goes.
AppendFileStream::~AppendFileStream() { flush(); }
