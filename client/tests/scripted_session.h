// A session for the client's tests: every request the client makes is
// recorded (the list in SessionRequests.h), and Answer gives its result.
#pragma once

#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "client/SessionApi.h"

namespace kt::client::testing {

// One library call as the session saw it: its texts and numbers in the order
// of its parameters, null texts kept apart from empty ones, and the leg the
// call asked to be told (AddParticipant).
struct SessionCall {
  std::string op;
  std::vector<std::optional<std::string>> texts;
  std::vector<int> numbers;
  int* legOut = nullptr;
};

class RecordingSession : public SessionApi {
 public:
  std::vector<SessionCall> calls;

#define KT_RECORD_SESSION_REQUEST(name, parameters, arguments) \
  int name parameters override { return Recorder{*this, #name} arguments; }
  KT_SESSION_REQUESTS(KT_RECORD_SESSION_REQUEST)
#undef KT_RECORD_SESSION_REQUEST

 protected:
  // The result of the call just recorded (calls.back()).
  virtual int Answer(SessionCall& call) = 0;

 private:
  static void Add(SessionCall& call, const char* text) {
    call.texts.push_back(text == nullptr ? std::nullopt : std::optional<std::string>(text));
  }
  static void Add(SessionCall& call, int number) { call.numbers.push_back(number); }
  static void Add(SessionCall& call, PROXY_TYPE type) { call.numbers.push_back(type); }
  static void Add(SessionCall& call, int* leg) { call.legOut = leg; }

  // Records a call of `op` with the arguments it is called with.
  struct Recorder {
    RecordingSession& session;
    const char* op;

    template <typename... Args>
    int operator()(Args... args) const {
      SessionCall call{op, {}, {}, nullptr};
      (Add(call, args), ...);
      session.calls.push_back(std::move(call));
      return session.Answer(session.calls.back());
    }
  };
};

// Results handed out in order, 0 once the script is used up; a successful
// AddParticipant is given the leg `assignedLeg`.
class ScriptedSession : public RecordingSession {
 public:
  std::deque<int> results;
  int assignedLeg = 7;

 protected:
  int Answer(SessionCall& call) override {
    int result = 0;
    if (!results.empty()) {
      result = results.front();
      results.pop_front();
    }
    if (result == 0 && call.legOut != nullptr) *call.legOut = assignedLeg;
    return result;
  }
};

}  // namespace kt::client::testing
