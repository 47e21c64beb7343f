/*
 * Writes a note that this process closed to the file named by an environment variable. An unset or
 * empty variable counts as success; any failure is logged, returns false and removes a partly
 * written note.
 */
#include "console/ExitNote.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

#include "client/LogMessage.h"

namespace kt::console {

bool LeaveExitNote() {
  const char* path = std::getenv(kExitNoteVariable);
  if (!path || !*path) return true;
  // A note of an earlier copy goes first: the new one is a file of this copy's.
  if (unlink(path) != 0 && errno != ENOENT) {
    LogMessage("@E The exit note %s cannot be replaced (errno %d) (LeaveExitNote())", path, errno);
    return false;
  }
  // O_EXCL with O_NOFOLLOW refuses a file or link that appeared at the path after the unlink,
  // instead of writing through it.
  const int fd = open(path, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) {
    LogMessage("@E The exit note %s cannot be written (errno %d) (LeaveExitNote())", path, errno);
    return false;
  }
  // For process 4312 the note is "closed 4312" and a newline.
  const std::string note = "closed " + std::to_string(static_cast<long>(getpid())) + "\n";
  const ssize_t written = write(fd, note.data(), note.size());
  // Kept before close, which may overwrite errno.
  const int write_error = errno;
  const bool closed = close(fd) == 0;
  if (written != static_cast<ssize_t>(note.size()) || !closed) {
    LogMessage("@E The exit note %s was not written whole (errno %d) (LeaveExitNote())", path,
               written < 0 ? write_error : errno);
    unlink(path);
    return false;
  }
  return true;
}

}  // namespace kt::console
