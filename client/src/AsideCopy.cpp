/*
 * Restores `file` from its `aside` copy, and only when the aside copy exists and the file does
 * not; when both exist, the aside copy is deleted instead.
 */
#include "client/AsideCopy.h"

#include "win32/files.h"

namespace kt::client {

bool RecoverAsideCopy(const std::string& file, const std::string& aside) {
  if (PathFileExists(aside.c_str()) == FALSE) return false;
  if (PathFileExists(file.c_str()) != FALSE) {
    DeleteFile(aside.c_str());
    return false;
  }
  return MoveFile(aside.c_str(), file.c_str()) != FALSE;
}

}  // namespace kt::client
