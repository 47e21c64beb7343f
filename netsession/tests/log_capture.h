// Routes the ACE logger of the calling thread into a string for one test and
// restores it afterwards: the test reads what the library logged.
#pragma once

#include <ace/Log_Msg.h>

#include <sstream>
#include <string>

class LogCapture {
 public:
  explicit LogCapture(u_long mask = LM_TRACE | LM_DEBUG | LM_INFO | LM_ERROR) {
    ACE_Log_Msg* log = ACE_LOG_MSG;
    flags_ = log->flags();
    stream_ = log->msg_ostream();
    mask_ = log->priority_mask(ACE_Log_Msg::PROCESS);
    log->msg_ostream(&text_, false);
    log->clr_flags(ACE_Log_Msg::STDERR);
    log->set_flags(ACE_Log_Msg::OSTREAM);
    log->priority_mask(mask, ACE_Log_Msg::PROCESS);
  }
  ~LogCapture() {
    ACE_Log_Msg* log = ACE_LOG_MSG;
    log->clr_flags(log->flags());
    log->set_flags(flags_);
    log->msg_ostream(stream_, false);
    log->priority_mask(mask_, ACE_Log_Msg::PROCESS);
  }
  std::string text() const { return text_.str(); }

 private:
  std::ostringstream text_;
  u_long flags_ = 0;
  u_long mask_ = 0;
  std::ostream* stream_ = nullptr;
};

// An output that counts its writes: each one of the library ends in a flush.
class CountingBuffer : public std::stringbuf {
 public:
  int writes = 0;

 protected:
  int sync() override {
    ++writes;
    return std::stringbuf::sync();
  }
};
