// An output stream on a file opened for appending, owner-only: the standard
// file streams can neither choose the mode of a new file nor refuse a file
// that is not what it should be.
//
// The file has a size bound, which it never passes: room for one last line
// is kept below the limit. With a rotation set, the lines that would pass
// the limit go to the next part (a new file, opened under the same rules),
// after a last line naming it; the rotation then prunes the folder of its
// oldest files and the new part begins with a line saying what the old one
// was and what went. Without one (or when the next part cannot be opened)
// the last line says the limit is reached, and nothing more is written.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <cstdint>
#include <ext/stdio_filebuf.h>
#include <functional>
#include <memory>
#include <mutex>
#include <ostream>
#include <string>
#include <string_view>

class AppendFileStream : public std::ostream {
 public:
  // The size bound of a log file.
  static constexpr std::uint64_t kDefaultLimit = 64ull * 1024 * 1024;
  // The room kept below the limit for the file's last line.
  static constexpr std::size_t kLastLineRoom = 512;

  // How the stream goes on past its limit. partPath gives the path of part
  // n (1, 2, ...); rotated is called once a part is open (with its fstat, to
  // keep it) and hands back the text of whole lines to begin it with (the
  // folder's pruning, said), or nothing. Both are called while the stream
  // is being written: they must not write to the library's log.
  struct Rotation {
    std::function<std::string(unsigned part)> partPath;
    std::function<std::string(const struct stat& inUse, const std::string& previous)> rotated;
  };

  // Opens path for appending, creating it with mode. The last component of
  // the path must not be a symbolic link, and an existing file must be a
  // regular file of the process's user; its mode is set to `mode`. Null when
  // it cannot be opened or is refused (errno tells why: ELOOP for a link,
  // EPERM for a file of another user, EINVAL for one that is not regular).
  // `limit` bounds the file's size (what it held before counts).
  static std::unique_ptr<AppendFileStream> open(const std::string& path, mode_t mode,
                                                std::uint64_t limit = kDefaultLimit);
  ~AppendFileStream() override;

  // The lines past the limit go to the parts the rotation names.
  void rotate_with(Rotation rotation);
  // Writes whole lines with one write (normally) while the file stays within
  // its limit; past it, into the next part, or the last line. A single line
  // longer than a whole part is cut to fit it. Nothing once closed.
  void write_lines(std::string_view text);
  // Flushes and closes the file; the stream stays usable and writes nowhere.
  void close();
  // The open file's status (fstat); false once closed or when it fails.
  bool status(struct stat& st);
  // The path of the file written now (the last part opened).
  std::string path();

 private:
  AppendFileStream(int fd, std::string path, mode_t mode, std::uint64_t size, std::uint64_t limit);
  // Under writeLock: the bytes the current file may still take before its
  // last line.
  std::uint64_t room() const;
  void write_fd(std::string_view text);
  // Under writeLock: moves on to the next part; false when there is none.
  bool next_part();

  std::unique_ptr<__gnu_cxx::stdio_filebuf<char>> buf_;
  // The state below is under writeLock (write_lines may be called from any
  // thread).
  std::mutex writeLock;
  bool closed_ = false;
  std::string path_;
  const mode_t mode_;
  std::uint64_t size_;  // the bytes in the current file
  const std::uint64_t limit_;
  bool full_ = false;   // the last line is out: nothing more
  bool fresh_ = false;  // a part just opened, no line written to it yet
  unsigned part_ = 0;   // the last part tried
  Rotation rotation_;
};
