// The service side of the protocol, without any transport: account checks,
// version answers, conferences with their legs, and the status messages that
// a real conference sends as its calls progress.
//
// Requests arrive as the comma-separated payload of an XML-RPC call, answers
// and statuses leave as comma-separated texts (the stream adds the sender):
//   60,<passcode>,<reseller>           -> 60,<userid>,<text2>,<flag3>,<text4>,<reseller>,<value6>,
//                                          <email>,<intl>,<phone>,<maxports>   (userid 0: refused)
//   62                                 -> 62,<v1>,<v2>,<v3>,<v4>,<mandatory>
//   20,<mod phone>,<ext>,<userid>,<session no>,<note>
//                                      -> 20,<session>,<userid>,<ref>,<result 16|17|-1>
//   3,<session>,<phone>,<ext>,<leg>,<ref>,<note>
//                                      -> 3,<session>,<leg>,<call>,<ref>,<result 16|17|-1>
//   4|5|6|7,<session>,<call>,<leg>,<ref> -> 4|5|6|7,<session>,<leg>,<call>,<ref>
//   12,<session>,<ref>                 -> 17,<session>,<call>,11 for each party leg, then 12,<session>
//   13,<session>,<on>,<name>,<beep>,<ref> -> 13,<session>,<on>,<beep>,<ref>,<result 16|0>
//   61, 63, 65                         -> nothing (no answer is expected)
// Statuses: 17,<session>,<call>,<status> with 29 ringing, 3 connected,
// 7 busy, 8 call ended, 30 call error, 11 leg dropped. The moderator's leg 0
// has call id 0 (no answer names another for it), party legs the call id of
// their dial answer. A call that ends by itself ends as the service ends it:
// a ring-out with 8, a failed call with 30, and in both cases its leg is
// dropped (11) `drop` ms later, which frees the leg for the client's next
// dial. A busy line keeps its leg until the client drops it.
#pragma once

#include <chrono>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Config.h"

namespace kqvsim {

using SimClock = std::chrono::steady_clock;
using SimTime = SimClock::time_point;

// One answer or status for one client.
struct Outgoing {
  std::string to;    // the client's full Jabber address
  std::string text;  // the comma-separated text
};

class Service {
 public:
  // Clients are users of `domain`; `config` must outlive the service.
  Service(const Config& config, std::string domain);

  // One request payload from `from`, the sender's full address as the server
  // stamped it. Returns what to send now; a malformed request, or one from a
  // sender without a passed account check, is logged and gives nothing.
  std::vector<Outgoing> handle(std::string_view from, std::string_view payload, SimTime now);

  // The statuses whose time has come, in time order.
  std::vector<Outgoing> due(SimTime now);
  std::optional<SimTime> next_due() const;

 private:
  enum class Progress { Dialling, Ringing, Connected, Busy, Ended, Dropping };
  // Clear: the leg of a call that ended by itself is dropped.
  enum class Step { Ring, Connect, RingOut, Busy, Fail, Drop, Clear };

  struct Leg {
    int leg = 0;
    int call_id = 0;
    LineKind line = LineKind::Answer;
    Progress progress = Progress::Dialling;
  };
  struct Conference {
    int session_id = 0;
    int server_ref = 0;
    bool recording = false;
    std::map<int, Leg> legs;  // by call id
  };
  struct Client {
    const Account* account = nullptr;
    std::optional<Conference> conference;
  };
  struct Pending {
    std::string jid;
    int session_id = 0;
    int call_id = 0;
    Step step = Step::Ring;
  };
  using Fields = std::vector<std::string_view>;
  using Out = std::vector<Outgoing>;

  void validate_pin(const std::string& from, std::string_view user, const Fields& f, Out& out);
  void start_session(const std::string& from, Client& c, const Fields& f, SimTime now, Out& out);
  void call_party(const std::string& from, Client& c, const Fields& f, SimTime now, Out& out);
  void leg_request(int command, const std::string& from, Client& c, const Fields& f, SimTime now, Out& out);
  void disconnect(const std::string& from, Client& c, const Fields& f, Out& out);
  void record(const std::string& from, Client& c, const Fields& f, Out& out);

  Conference* conference_of(Client& c, std::string_view session_field);
  void start_line(const std::string& jid, const Conference& conf, const Leg& leg, SimTime at);
  void schedule(SimTime at, const std::string& jid, int session_id, int call_id, Step step);
  void fire(SimTime at, const Pending& p, Out& out);
  static Outgoing status(const std::string& jid, const Conference& conf, int call_id, int status);

  const Config& config_;
  const std::string domain_;
  std::map<std::string, Client, std::less<>> clients_;  // by full address, after a passed account check
  std::multimap<SimTime, Pending> pending_;
  int next_session_ = 5001;
  int next_call_ = 9001;
  int next_ref_ = 301;
};

}  // namespace kqvsim
