#include "kelmo/LogSetup.h"

#include <ace/Log_Msg.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <mutex>
#include <string>
#include <vector>

#include "AppendFileStream.h"
#include "LogFolder.h"
#include "NetLog.h"
#include "kelmo/ProtocolStrings.h"

LogSetup::LogSetup(Clock clock) : clock_(std::move(clock)) {
  if (!clock_) clock_ = [] { return std::chrono::system_clock::now(); };
  read_time();
  ACE_LOG_MSG->open(ACE_TEXT(TXT_LOG_NAME), ACE_Log_Msg::STDERR, nullptr);
  read_time();
}

LogSetup::~LogSetup() { close_file(); }

void LogSetup::set_program_name(const std::string& name) { programName = name; }

void LogSetup::set_priority_mask(int mask) {
  priorityMask = mask;
  ACE_LOG_MSG->priority_mask(static_cast<u_long>(mask), ACE_Log_Msg::PROCESS);
}

std::string LogSetup::make_file_name(const std::string& programName, int year, int month, int day, int hour,
                                     int minute, int second) {
  char date[96];
  std::snprintf(date, sizeof date, "%d%d%d_%d%d%d", year, month, day, hour, minute, second);
  return "log/" + programName + date + TXT_LOG_EXT;
}

namespace {

// The lines that say what a pruning removed and what it could not.
std::string pruned_lines(const logfolder::Pruned& pruned) {
  std::string text;
  if (pruned.files > 0) {
    const logfmt::Arg args[] = {logfmt::Arg(pruned.files),
                                logfmt::Arg(static_cast<unsigned long long>(pruned.bytes))};
    logfmt::format(text, "[%D]Removed %u older log files (%u bytes)\n", args, 2, 0);
  }
  if (pruned.failed > 0) {
    const logfmt::Arg args[] = {
        logfmt::Arg(std::to_string(pruned.failed) + " older log files could not be removed")};
    logfmt::format(text, "[%D]%p\n", args, 1, pruned.error);
  }
  return text;
}

}  // namespace

int LogSetup::open_file() {
  read_time();
  fileName = make_file_name(programName, year, month, day, hour, minute, second);
  const logfolder::Bounds bounds = logfolder::bounds();
  // Appending keeps what an earlier session of the same name wrote (the
  // unpadded fields make 12 January and 2 November at midnight collide), and
  // the log may hold account details, so only its owner may read it.
  std::unique_ptr<AppendFileStream> stream = AppendFileStream::open(fileName, 0600, bounds.fileBytes);
  if (!stream) {
    // A missing folder is the usual way to have no log file; something
    // planted in the file's place is worth a line.
    if (errno == ELOOP || errno == EPERM || errno == EINVAL) {
      KLOG_OWN(LM_ERROR, "[%D]%p\n", "The log file " + fileName + " is refused");
    }
    return -1;
  }
  // The folder holds the newest files of earlier sessions (and of this
  // one's earlier parts) up to its bounds, beside the file in use.
  const std::string folder = fileName.substr(0, fileName.rfind('/'));
  const std::string program = programName;
  const std::string stem = fileName.substr(0, fileName.size() - std::strlen(TXT_LOG_EXT));
  AppendFileStream::Rotation rotation;
  rotation.partPath = [stem](unsigned part) { return stem + "_" + std::to_string(part) + TXT_LOG_EXT; };
  rotation.rotated = [folder, program, bounds](const struct stat& inUse, const std::string& previous) {
    std::string text;
    const logfmt::Arg arg(previous);
    logfmt::format(text, "[%D]The log continues from %s\n", &arg, 1, 0);
    text += pruned_lines(
        logfolder::prune(folder, program, TXT_LOG_EXT, inUse, bounds.keepBytes, bounds.keepFiles));
    return text;
  };
  stream->rotate_with(std::move(rotation));
  struct stat inUse {};
  const bool known = stream->status(inUse);
  logStream = std::move(stream);
  ACE_LOG_MSG->msg_ostream(logStream.get(), false);
  ACE_LOG_MSG->set_flags(ACE_Log_Msg::OSTREAM);
  if (known) {
    const logfolder::Pruned pruned =
        logfolder::prune(folder, programName, TXT_LOG_EXT, inUse, bounds.keepBytes, bounds.keepFiles);
    if (pruned.files > 0) {
      KLOG_OWN(LM_DEBUG, "[%D]Removed %u older log files (%u bytes)\n", pruned.files,
               static_cast<unsigned long long>(pruned.bytes));
    }
    if (pruned.failed > 0) {
      errno = pruned.error;
      KLOG_OWN(LM_ERROR, "[%D]%p\n", std::to_string(pruned.failed) + " older log files could not be removed");
    }
  }
  return 0;
}

void LogSetup::close_file() {
  if (!logStream) return;
  // Under the logger's lock no other thread is half-way through a line to the
  // stream when it goes.
  ACE_LOG_MSG->acquire();
  ACE_LOG_MSG->clr_flags(ACE_Log_Msg::OSTREAM);
  if (ACE_LOG_MSG->msg_ostream() == logStream.get()) ACE_LOG_MSG->msg_ostream(nullptr, false);
  // Another thread's logger may still name the stream (the thread that made
  // the session, when another one ends it): the stream object stays, closed,
  // for the process's life, so that such a thread writes nowhere rather than
  // into freed memory.
  static std::mutex keptLock;
  static std::vector<std::unique_ptr<std::ostream>> kept;
  if (auto* file = dynamic_cast<AppendFileStream*>(logStream.get())) file->close();
  {
    std::lock_guard<std::mutex> g(keptLock);
    kept.push_back(std::move(logStream));
  }
  ACE_LOG_MSG->release();
}

void LogSetup::echo_to_stderr() {
  echo = true;
  ACE_LOG_MSG->set_flags(ACE_Log_Msg::STDERR);
}

LogSetup::ThreadScope::ThreadScope(const LogSetup& log) {
  // Lines kept by an enclosing batch go to the outputs they were made for.
  netlog::flush();
  ACE_Log_Msg* msg = ACE_LOG_MSG;
  flags_ = msg->flags();
  stream_ = msg->msg_ostream();
  if (log.logStream) {
    msg->msg_ostream(log.logStream.get(), false);
    msg->set_flags(ACE_Log_Msg::OSTREAM);
  }
  if (log.echo) msg->set_flags(ACE_Log_Msg::STDERR);
  // The lines of the operation go out together, to the outputs set here.
  netlog::begin_batch();
}

LogSetup::ThreadScope::~ThreadScope() {
  netlog::flush();
  netlog::end_batch();
  ACE_Log_Msg* msg = ACE_LOG_MSG;
  msg->clr_flags(msg->flags());
  msg->set_flags(flags_);
  msg->msg_ostream(stream_, false);
}

void LogSetup::read_time() {
  using namespace std::chrono;
  const system_clock::time_point now = clock_();
  const auto since = now.time_since_epoch();
  const auto secs = duration_cast<seconds>(since);
  const std::time_t t = static_cast<std::time_t>(secs.count());
  std::tm local{};
  localtime_r(&t, &local);
  day = local.tm_mday;
  month = local.tm_mon + 1;
  year = local.tm_year + 1900;
  hour = local.tm_hour;
  minute = local.tm_min;
  second = local.tm_sec;
  microsecond = static_cast<int>(duration_cast<microseconds>(since - secs).count());
}
