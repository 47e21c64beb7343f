#include "AppendFileStream.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "LogFormat.h"

std::unique_ptr<AppendFileStream> AppendFileStream::open(const std::string& path, mode_t mode,
                                                         std::uint64_t limit) {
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
  return std::unique_ptr<AppendFileStream>(
      new AppendFileStream(fd, static_cast<std::uint64_t>(st.st_size), limit));
}

AppendFileStream::AppendFileStream(int fd, std::uint64_t size, std::uint64_t limit)
    : std::ostream(nullptr), buf_(fd, std::ios::out | std::ios::app), size_(size), limit_(limit) {
  rdbuf(&buf_);
}

void AppendFileStream::write_lines(std::string_view text) {
  std::lock_guard<std::mutex> g(writeLock);
  if (closed_ || full_) return;
  if (size_ + text.size() <= limit_) {
    logfmt::write_line(buf_.fd(), text);
    size_ += text.size();
    return;
  }
  full_ = true;
  std::string last;
  const logfmt::Arg args[] = {logfmt::Arg(static_cast<unsigned long long>(limit_))};
  logfmt::format(last, "[%D]The log file has reached its limit of %u bytes: nothing more is written to it\n",
                 args, 1, 0);
  logfmt::write_line(buf_.fd(), last);
  size_ += last.size();
}

void AppendFileStream::close() {
  std::lock_guard<std::mutex> g(writeLock);
  flush();
  buf_.close();
  closed_ = true;
  setstate(std::ios::badbit);
}

bool AppendFileStream::status(struct stat& st) {
  std::lock_guard<std::mutex> g(writeLock);
  return !closed_ && fstat(buf_.fd(), &st) == 0;
}

// The buffer flushes and closes the descriptor when it goes.
AppendFileStream::~AppendFileStream() { flush(); }
