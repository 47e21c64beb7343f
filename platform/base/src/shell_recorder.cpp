/*
 * Captures shell-execute calls in one process-wide record behind a mutex, but only while a
 * ShellRecorder exists. Constructing a recorder installs it and empties the list, and destroying
 * one uninstalls it and empties it again. RecordShellCall appends only while a recorder is
 * installed and tells its caller whether it did. Calls() returns a copy taken under the lock.
 */
#include "shell_recorder.h"

#include <mutex>

namespace kt::process {
namespace {

struct Record {
  std::mutex lock;  // guards both fields
  bool installed = false;
  std::vector<ShellCall> calls;
};

Record& TheRecord() {
  static Record record;
  return record;
}

}  // namespace

ShellRecorder::ShellRecorder() {
  Record& r = TheRecord();
  std::lock_guard<std::mutex> g(r.lock);
  r.installed = true;
  r.calls.clear();
}

ShellRecorder::~ShellRecorder() {
  Record& r = TheRecord();
  std::lock_guard<std::mutex> g(r.lock);
  r.installed = false;
  r.calls.clear();
}

std::vector<ShellCall> ShellRecorder::Calls() const {
  Record& r = TheRecord();
  std::lock_guard<std::mutex> g(r.lock);
  return r.calls;
}

namespace detail {

bool RecordShellCall(LPCSTR verb, LPCSTR file, LPCSTR parameters, LPCSTR directory) {
  Record& r = TheRecord();
  std::lock_guard<std::mutex> g(r.lock);
  if (!r.installed) return false;
  // Null arguments are stored as empty strings.
  r.calls.push_back(
      {verb ? verb : "", file ? file : "", parameters ? parameters : "", directory ? directory : ""});
  return true;
}

}  // namespace detail
}  // namespace kt::process
