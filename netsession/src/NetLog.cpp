#include "NetLog.h"

#include <ace/Log_Msg.h>
#include <unistd.h>

#include <ostream>
#include <string>

#include "AppendFileStream.h"

namespace netlog {
bool enabled(unsigned long priority) {
  return ACE_LOG_MSG->log_priority_enabled(static_cast<ACE_Log_Priority>(priority)) != 0;
}

void write(const char* format, const logfmt::Arg* args, std::size_t count, int errorNumber) {
  thread_local std::string text;
  text.clear();
  logfmt::format(text, format, args, count, errorNumber);
  ACE_Log_Msg* log = ACE_LOG_MSG;
  const unsigned long flags = log->flags();
  if ((flags & ACE_Log_Msg::STDERR) != 0) logfmt::write_line(STDERR_FILENO, text);
  if ((flags & ACE_Log_Msg::OSTREAM) == 0) return;
  // Under the logger's lock the stream cannot go while it is written.
  log->acquire();
  if (std::ostream* out = log->msg_ostream()) {
    if (auto* file = dynamic_cast<AppendFileStream*>(out)) {
      logfmt::write_line(file->fd(), text);
    } else {
      out->write(text.data(), static_cast<std::streamsize>(text.size()));
      out->flush();
    }
  }
  log->release();
}

}  // namespace netlog
