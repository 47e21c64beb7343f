#include "AppendFileStream.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "LogFormat.h"

namespace {

// Parts of an earlier session of the same name that are tried before the
// rotation gives up.
constexpr unsigned kPartTries = 16;

// Opens path under the stream's rules; the descriptor and its fstat, or -1
// with errno.
int open_checked(const std::string& path, mode_t mode, struct stat& st) {
  // Not blocking: a planted FIFO must not hold the open until a reader comes.
  const int fd =
      ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, mode);
  if (fd < 0) return -1;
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
    return -1;
  }
  return fd;
}

std::string base_name(const std::string& path) { return path.substr(path.rfind('/') + 1); }

// One line of format with one argument, or a shorter one without it when the
// line would not fit in the room kept for it.
std::string last_line(const char* format, const logfmt::Arg& arg, const char* shorter) {
  std::string line;
  logfmt::format(line, format, &arg, 1, 0);
  if (line.size() <= AppendFileStream::kLastLineRoom) return line;
  line.clear();
  logfmt::format(line, shorter, nullptr, 0, 0);
  return line;
}

}  // namespace

std::unique_ptr<AppendFileStream> AppendFileStream::open(const std::string& path, mode_t mode,
                                                         std::uint64_t limit) {
  struct stat st {};
  const int fd = open_checked(path, mode, st);
  if (fd < 0) return nullptr;
  return std::unique_ptr<AppendFileStream>(
      new AppendFileStream(fd, path, mode, static_cast<std::uint64_t>(st.st_size), limit));
}

AppendFileStream::AppendFileStream(int fd, std::string path, mode_t mode, std::uint64_t size,
                                   std::uint64_t limit)
    : std::ostream(nullptr),
      buf_(std::make_unique<__gnu_cxx::stdio_filebuf<char>>(fd, std::ios::out | std::ios::app)),
      path_(std::move(path)),
      mode_(mode),
      size_(size),
      limit_(limit) {
  rdbuf(buf_.get());
}

void AppendFileStream::rotate_with(Rotation rotation) {
  std::lock_guard<std::mutex> g(writeLock);
  rotation_ = std::move(rotation);
}

std::uint64_t AppendFileStream::room() const {
  return limit_ > size_ + kLastLineRoom ? limit_ - size_ - kLastLineRoom : 0;
}

void AppendFileStream::write_fd(std::string_view text) {
  logfmt::write_line(buf_->fd(), text);
  size_ += text.size();
  fresh_ = false;
}

void AppendFileStream::write_lines(std::string_view text) {
  std::lock_guard<std::mutex> g(writeLock);
  while (!closed_ && !full_ && !text.empty()) {
    const std::uint64_t room = this->room();
    if (text.size() <= room) {
      write_fd(text);
      return;
    }
    // The whole lines that fit go here, the rest to the next part.
    const std::size_t end =
        room > 0 ? text.rfind('\n', static_cast<std::size_t>(room) - 1) : std::string_view::npos;
    if (end != std::string_view::npos) {
      write_fd(text.substr(0, end + 1));
      text.remove_prefix(end + 1);
    } else if (fresh_ && room > 1) {
      // A line longer than a whole part: as much of it as fits.
      const std::size_t lineEnd = text.find('\n');
      std::string cut(text.substr(0, static_cast<std::size_t>(room) - 1));
      cut += '\n';
      write_fd(cut);
      text.remove_prefix(lineEnd == std::string_view::npos ? text.size() : lineEnd + 1);
      continue;
    }
    if (next_part()) continue;
    full_ = true;
    const logfmt::Arg limit(static_cast<unsigned long long>(limit_));
    write_fd(last_line("[%D]The log file has reached its limit of %u bytes: nothing more is written to it\n",
                       limit, "[%D]The log file has reached its limit: nothing more is written to it\n"));
  }
}

bool AppendFileStream::next_part() {
  // A part must hold more than its last line and the opening line.
  if (!rotation_.partPath || limit_ <= 4 * kLastLineRoom) return false;
  for (unsigned tries = 0; tries < kPartTries; ++tries) {
    const std::string path = rotation_.partPath(++part_);
    struct stat st {};
    const int fd = open_checked(path, mode_, st);
    if (fd < 0) return false;
    // A part an earlier session of the same name (nearly) filled is passed
    // over.
    if (static_cast<std::uint64_t>(st.st_size) + 2 * kLastLineRoom >= limit_) {
      ::close(fd);
      continue;
    }
    const std::string nextName = base_name(path);
    const logfmt::Arg next(nextName);
    write_fd(last_line("[%D]The log continues in %s\n", next, "[%D]The log continues in its next part\n"));
    const std::string previous = base_name(path_);
    buf_->close();
    buf_ = std::make_unique<__gnu_cxx::stdio_filebuf<char>>(fd, std::ios::out | std::ios::app);
    rdbuf(buf_.get());
    path_ = path;
    size_ = static_cast<std::uint64_t>(st.st_size);
    if (rotation_.rotated) {
      const std::string opening = rotation_.rotated(st, previous);
      if (!opening.empty() && opening.size() + kLastLineRoom <= room()) write_fd(opening);
    }
    fresh_ = true;
    return true;
  }
  return false;
}

void AppendFileStream::close() {
  std::lock_guard<std::mutex> g(writeLock);
  flush();
  buf_->close();
  closed_ = true;
  setstate(std::ios::badbit);
}

bool AppendFileStream::status(struct stat& st) {
  std::lock_guard<std::mutex> g(writeLock);
  return !closed_ && fstat(buf_->fd(), &st) == 0;
}

std::string AppendFileStream::path() {
  std::lock_guard<std::mutex> g(writeLock);
  return path_;
}

// The buffer flushes and closes the descriptor when it goes.
AppendFileStream::~AppendFileStream() { flush(); }
