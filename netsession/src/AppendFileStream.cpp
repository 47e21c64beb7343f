#include "AppendFileStream.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

std::unique_ptr<AppendFileStream> AppendFileStream::open(const std::string& path, mode_t mode) {
  // Not blocking: a planted FIFO must not hold the open until a reader comes.
  const int fd =
      ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, mode);
  if (fd < 0) return nullptr;
  struct stat st {};
  int refusal = 0;
  if (fstat(fd, &st) != 0) {
    refusal = errno;
  } else if (!S_ISREG(st.st_mode)) {
    refusal = EINVAL;
  } else if (st.st_uid != geteuid()) {
    refusal = EPERM;
  } else if ((st.st_mode & 07777) != mode && fchmod(fd, mode) != 0) {
    refusal = errno;
  } else {
    const int flags = fcntl(fd, F_GETFL);
    if (flags == -1 || fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) == -1) refusal = errno;
  }
  if (refusal != 0) {
    ::close(fd);
    errno = refusal;
    return nullptr;
  }
  return std::unique_ptr<AppendFileStream>(new AppendFileStream(fd));
}

AppendFileStream::AppendFileStream(int fd) : std::ostream(nullptr), buf_(fd, std::ios::out | std::ios::app) {
  rdbuf(&buf_);
}

void AppendFileStream::close() {
  flush();
  buf_.close();
  closed_ = true;
  setstate(std::ios::badbit);
}

// The buffer flushes and closes the descriptor when it goes.
AppendFileStream::~AppendFileStream() { flush(); }
