/*
 * Simulates the conference server behind the Jabber link. handle parses a comma-separated request
 * from a client of the configured domain. After a passed account check (command 60), it keeps
 * per-sender state: the matched account and at most one conference. Calls in a conference advance
 * through timed steps queued in pending_; Responder polls due and next_due and sends the statuses
 * those steps produce. On firing, a step checks that its client, conference and leg still exist
 * and are in the expected progress, so a dropped or replaced call ignores its leftover steps.
 */
#include "Service.h"

#include <algorithm>
#include <utility>

#include "Fields.h"
#include "Log.h"

namespace kqvsim {
namespace {

constexpr size_t kMaxPayload = 2047;
constexpr size_t kMaxClients = 4096;

// Command numbers of the protocol.
constexpr int kCallParty = 3, kMute = 4, kTwoWay = 5, kDrop = 6, kHold = 7, kDisconnect = 12, kRecord = 13,
              kStatus = 17, kStartSession = 20, kValidatePin = 60, kConfInsert = 61, kGetVersion = 62,
              kPing = 63, kSetUserVersion = 65;
// Statuses and server results.
constexpr int kConnected = 3, kBusy = 7, kCallEnded = 8, kLegDropped = 11, kRinging = 29, kCallError = 30;
constexpr int kAccepted = 16, kResultBusy = 17, kRefused = -1, kNoResult = 0;
// The call id of leg 0; party legs get ids from 9001 on.
constexpr int kModeratorCall = 0;

void append(std::string& s, int n) { s += std::to_string(n); }
void append(std::string& s, std::string_view t) { s += t; }

template <typename... Parts>
std::string join(const Parts&... parts) {
  std::string s;
  bool first = true;
  ((s += first ? "" : ",", first = false, append(s, parts)), ...);
  return s;
}

bool equal_nocase(std::string_view a, std::string_view b) {
  // The four-iterator std::equal is false for different lengths; only ASCII letters are folded.
  return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
    auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; };
    return lower(x) == lower(y);
  });
}

// The user part of a client's full address "user@domain/resource" of our
// domain; empty when `from` is not such an address.
std::string_view client_user(std::string_view from, std::string_view domain) {
  const size_t at = from.find('@');
  const size_t slash = from.find('/');
  if (at == 0 || at == std::string_view::npos || slash == std::string_view::npos || slash < at ||
      slash + 1 == from.size()) {
    return {};
  }
  if (!equal_nocase(from.substr(at + 1, slash - at - 1), domain)) return {};
  return from.substr(0, at);
}

// The payload as it may be logged: the account check's passcode left out.
std::string loggable(int command, std::string_view payload) {
  if (command != kValidatePin) return printable(payload);
  const size_t first = payload.find(',');
  // Without a first comma the search starts at the end and finds nothing. Example: "60,1234,7"
  // logs as "60,<passcode>,7", and "60,1234" as "60,<passcode>".
  const size_t second = payload.find(',', first == std::string_view::npos ? payload.size() : first + 1);
  return "60,<passcode>" +
         (second == std::string_view::npos ? std::string() : printable(payload.substr(second)));
}

bool ints(const std::vector<std::string_view>& f, std::initializer_list<std::pair<size_t, int*>> wanted) {
  for (auto [index, out] : wanted) {
    // Stops at the first index that is past the fields or not an integer; outputs parsed before it
    // are already written.
    if (index >= f.size() || !parse_int(f[index], *out)) return false;
  }
  return true;
}

void drop_request(const std::string& from, const std::string& why) {
  log_line("dropped request from " + from + ": " + why);
}

}  // namespace

Service::Service(const Config& config, std::string domain) : config_(config), domain_(std::move(domain)) {}

std::vector<Outgoing> Service::handle(std::string_view from_view, std::string_view payload, SimTime now) {
  Out out;
  // This cut, printable form of the sender keys clients_ and addresses every answer; the user part
  // below is taken from the raw sender.
  const std::string from(printable(from_view.substr(0, 3072)));
  if (payload.size() > kMaxPayload) {
    drop_request(from, "payload longer than 2047 characters");
    return out;
  }
  const std::string_view user = client_user(from_view, domain_);
  if (user.empty()) {
    drop_request(from, "not a client of " + domain_);
    return out;
  }
  const Fields f = split_fields(payload);
  int command = 0;
  if (!parse_int(f[0], command)) {
    drop_request(from, "no command number");
    return out;
  }
  // Only the account check's passcode is masked in this log line.
  log_line("request from " + from + ": " + loggable(command, payload));

  // The account check is the only command accepted from a sender not in clients_.
  if (command == kValidatePin) {
    validate_pin(from, user, f, out);
    return out;
  }
  const auto it = clients_.find(from);
  if (it == clients_.end()) {
    drop_request(from, "no passed account check");
    return out;
  }
  Client& c = it->second;
  switch (command) {
    case kGetVersion:
      if (f.size() != 1) {
        drop_request(from, "malformed version request");
        break;
      }
      {
        const VersionAnswer v = config_.versions_for(c.account);
        out.push_back({from, join(kGetVersion, v.versions[0], v.versions[1], v.versions[2], v.versions[3],
                                  v.mandatory)});
      }
      break;
    case kStartSession:
      start_session(from, c, f, now, out);
      break;
    case kCallParty:
      call_party(from, c, f, now, out);
      break;
    case kMute:
    case kTwoWay:
    case kDrop:
    case kHold:
      leg_request(command, from, c, f, now, out);
      break;
    case kDisconnect:
      disconnect(from, c, f, out);
      break;
    case kRecord:
      record(from, c, f, out);
      break;
    case kConfInsert:
    case kPing:
    case kSetUserVersion:
      // These commands are accepted without any answer or change of state.
      break;  // no answer is expected
    default:
      drop_request(from, "unknown command " + std::to_string(command));
      break;
  }
  // validate_pin returned earlier and logs its own answer, so this covers every other command.
  for (const Outgoing& o : out) log_line("answer to " + o.to + ": " + o.text);
  return out;
}

void Service::validate_pin(const std::string& from, std::string_view user, const Fields& f, Out& out) {
  int reseller = 0;
  // The request needs exactly three fields: command, passcode, and an integer in field 2.
  if (f.size() != 3 || !ints(f, {{2, &reseller}})) return drop_request(from, "malformed account check");
  const Account* a = config_.find_account(user);
  std::string refusal;
  if (!a) {
    refusal = "no account for user " + std::string(user);
  } else if (a->passcode != f[1]) {
    refusal = "wrong passcode for user " + std::string(user);
  } else if (a->userid == 0) {
    refusal = "account " + a->label + " is refused";
  } else if (!clients_.count(from) && clients_.size() >= kMaxClients) {
    refusal = "too many clients";
  }
  if (!refusal.empty()) {
    log_line("account check refused: " + refusal);
    // Any refusal removes the sender's earlier passed check, conference included, so its later
    // requests are dropped.
    clients_.erase(from);
    // The refusal keeps the ten-value shape with zeros and empty fields: "60,0,,0,,0,0,,0,,0".
    out.push_back({from, join(kValidatePin, 0, "", 0, "", 0, 0, "", 0, "", 0)});
  } else {
    // operator[] adds the sender on its first success; a repeated success only replaces the
    // account and keeps any conference.
    clients_[from].account = a;
    out.push_back({from, join(kValidatePin, a->userid, a->pin_text2, a->pin_flag3, a->pin_text4, a->reseller,
                              a->pin_value6, a->email, a->intl, a->phone, a->maxports)});
  }
  log_line("answer to " + from + ": " + out.back().text);
}

void Service::start_session(const std::string& from, Client& c, const Fields& f, SimTime now, Out& out) {
  int userid = 0;
  if (f.size() != 6 || !ints(f, {{3, &userid}})) return drop_request(from, "malformed start request");
  // Steps still pending for the replaced conference are ignored when they fire, because the
  // session id no longer matches.
  if (c.conference) {
    log_line("conference " + std::to_string(c.conference->session_id) + " of " + from + " replaced");
    c.conference.reset();
  }
  const LineKind line = config_.line_for(f[1]);
  const int account_userid = c.account->userid;
  if (line == LineKind::Refuse || line == LineKind::LineBusy) {
    out.push_back(
        {from, join(kStartSession, 0, account_userid, 0, line == LineKind::Refuse ? kRefused : kResultBusy)});
    return;
  }
  Conference conf;
  // Session ids and refs come from counters that only rise, so a replaced conference's id is not
  // reused by this Service.
  conf.session_id = next_session_++;
  conf.server_ref = next_ref_++;
  // The moderator's leg is never named in a dial answer, so the client finds
  // it only under call id 0; its statuses and its drop use that id.
  Leg leg0;
  leg0.leg = 0;
  leg0.call_id = kModeratorCall;
  leg0.line = line;
  conf.legs[leg0.call_id] = leg0;
  // Leg 0 passes through the same timed steps as a party leg, chosen by its line kind.
  start_line(from, conf, leg0, now);
  out.push_back({from, join(kStartSession, conf.session_id, account_userid, conf.server_ref, kAccepted)});
  c.conference = std::move(conf);
}

void Service::call_party(const std::string& from, Client& c, const Fields& f, SimTime now, Out& out) {
  int leg_no = 0, ref = 0;
  // The request needs seven fields, with the leg number (1 to 255) in field 4 and an integer in
  // field 5.
  if (f.size() != 7 || !ints(f, {{4, &leg_no}, {5, &ref}}) || leg_no < 1 || leg_no > 255) {
    return drop_request(from, "malformed dial request");
  }
  Conference* conf = conference_of(c, f[1]);
  if (!conf) return drop_request(from, "dial for no conference of this client");
  // A leg number that is dialled again replaces what the leg held.
  std::erase_if(conf->legs, [&](const auto& entry) { return entry.second.leg == leg_no; });
  const LineKind line = config_.line_for(f[2]);
  if (line == LineKind::Refuse || line == LineKind::LineBusy) {
    out.push_back({from, join(kCallParty, conf->session_id, leg_no, 0, conf->server_ref,
                              line == LineKind::Refuse ? kRefused : kResultBusy)});
    return;
  }
  Leg leg;
  leg.leg = leg_no;
  // Call ids rise by one for each accepted dial, across all clients of this Service.
  leg.call_id = next_call_++;
  leg.line = line;
  conf->legs[leg.call_id] = leg;
  start_line(from, *conf, leg, now);
  out.push_back({from, join(kCallParty, conf->session_id, leg_no, leg.call_id, conf->server_ref, kAccepted)});
}

void Service::leg_request(int command, const std::string& from, Client& c, const Fields& f, SimTime now,
                          Out& out) {
  int call_id = 0, leg_no = 0, ref = 0;
  if (f.size() != 5 || !ints(f, {{2, &call_id}, {3, &leg_no}, {4, &ref}})) {
    return drop_request(from, "malformed leg request");
  }
  Conference* conf = conference_of(c, f[1]);
  if (!conf) return drop_request(from, "leg request for no conference of this client");
  const auto it = conf->legs.find(call_id);
  // The call must exist, belong to the given leg number, and not already be dropping, so a second
  // drop of one call is dropped as a request.
  if (it == conf->legs.end() || it->second.leg != leg_no || it->second.progress == Progress::Dropping) {
    return drop_request(from,
                        "no live call " + std::to_string(call_id) + " on leg " + std::to_string(leg_no));
  }
  // All four commands are answered by echoing their values. Only a drop changes state: the leg
  // becomes Dropping, and fire removes it and sends status 11 after `drop` ms.
  out.push_back({from, join(command, conf->session_id, leg_no, call_id, conf->server_ref)});
  if (command == kDrop) {
    it->second.progress = Progress::Dropping;
    schedule(now + std::chrono::milliseconds(config_.delays.drop), from, conf->session_id, call_id,
             Step::Drop);
  }
}

void Service::disconnect(const std::string& from, Client& c, const Fields& f, Out& out) {
  int ref = 0;
  if (f.size() != 3 || !ints(f, {{2, &ref}})) return drop_request(from, "malformed disconnect request");
  Conference* conf = conference_of(c, f[1]);
  if (!conf) return drop_request(from, "disconnect for no conference of this client");
  // Every party leg ends with the conference, the highest leg first.
  std::vector<const Leg*> parties;
  for (const auto& [call_id, leg] : conf->legs) {
    if (leg.leg != 0) parties.push_back(&leg);
  }
  std::sort(parties.begin(), parties.end(), [](const Leg* a, const Leg* b) { return a->leg > b->leg; });
  for (const Leg* leg : parties) out.push_back(status(from, *conf, leg->call_id, kLegDropped));
  out.push_back({from, join(kDisconnect, conf->session_id)});
  // Steps still pending for the ended conference find no conference and are ignored.
  c.conference.reset();
}

void Service::record(const std::string& from, Client& c, const Fields& f, Out& out) {
  int session = 0, on = 0, beep = 0, ref = 0;
  // The request needs six fields: session, on (0 or 1), an unchecked field 3, and beep and ref as
  // integers.
  if (f.size() != 6 || !ints(f, {{1, &session}, {2, &on}, {4, &beep}, {5, &ref}}) || (on != 0 && on != 1)) {
    return drop_request(from, "malformed record request");
  }
  Conference* conf = conference_of(c, f[1]);
  int result = kNoResult;
  if (!conf) {
    log_line("record request for no conference of " + from);
  } else if (conf->recording == (on == 1)) {
    log_line(std::string("recording of conference ") + std::to_string(session) +
             (on ? " already runs" : " is not running"));
  } else {
    conf->recording = on == 1;
    result = kAccepted;
  }
  // The request is echoed with result 16 when recording changed, and with 0 otherwise, an unknown
  // session included.
  out.push_back({from, join(kRecord, session, on, beep, ref, result)});
}

Service::Conference* Service::conference_of(Client& c, std::string_view session_field) {
  int session = 0;
  if (!c.conference || !parse_int(session_field, session) || session != c.conference->session_id)
    return nullptr;
  return &*c.conference;
}

void Service::start_line(const std::string& jid, const Conference& conf, const Leg& leg, SimTime at) {
  const Delays& d = config_.delays;
  using std::chrono::milliseconds;
  switch (leg.line) {
    case LineKind::Answer:
    case LineKind::RingOut:
      schedule(at + milliseconds(d.ring), jid, conf.session_id, leg.call_id, Step::Ring);
      break;
    case LineKind::Busy:
      schedule(at + milliseconds(d.busy), jid, conf.session_id, leg.call_id, Step::Busy);
      break;
    case LineKind::Fail:
      schedule(at + milliseconds(d.fail), jid, conf.session_id, leg.call_id, Step::Fail);
      break;
    case LineKind::Refuse:
    case LineKind::LineBusy:
      break;  // answered at once; no call
  }
}

void Service::schedule(SimTime at, const std::string& jid, int session_id, int call_id, Step step) {
  pending_.emplace(at, Pending{jid, session_id, call_id, step});  // after equal times: first in, first out
}

std::vector<Outgoing> Service::due(SimTime now) {
  Out out;
  // Steps leave the front one at a time, so a step that fire schedules for a time not after now is
  // also taken in this call.
  while (!pending_.empty() && pending_.begin()->first <= now) {
    const SimTime at = pending_.begin()->first;
    // The step is moved out and erased before fire runs, since fire may schedule new steps.
    const Pending p = std::move(pending_.begin()->second);
    pending_.erase(pending_.begin());
    fire(at, p, out);
  }
  for (const Outgoing& o : out) log_line("status to " + o.to + ": " + o.text);
  return out;
}

std::optional<SimTime> Service::next_due() const {
  if (pending_.empty()) return std::nullopt;
  return pending_.begin()->first;
}

// One step of a call. Steps whose call has gone or moved on (dropped,
// replaced, conference ended) do nothing.
void Service::fire(SimTime at, const Pending& p, Out& out) {
  const auto client = clients_.find(p.jid);
  if (client == clients_.end() || !client->second.conference ||
      client->second.conference->session_id != p.session_id) {
    return;
  }
  Conference& conf = *client->second.conference;
  const auto it = conf.legs.find(p.call_id);
  if (it == conf.legs.end()) return;
  Leg& leg = it->second;
  using std::chrono::milliseconds;
  const Delays& d = config_.delays;
  // A status goes out only when the leg is still in the expected progress; a step that finds the
  // leg moved on sends nothing and schedules nothing further.
  auto advance = [&](Progress from, Progress to, int code) {
    if (leg.progress != from) return false;
    leg.progress = to;
    out.push_back(status(p.jid, conf, leg.call_id, code));
    return true;
  };
  switch (p.step) {
    case Step::Ring:
      // An answering line connects `answer` ms after it starts ringing; any other ringing line
      // ends `ringout` ms later.
      if (advance(Progress::Dialling, Progress::Ringing, kRinging)) {
        if (leg.line == LineKind::Answer) {
          schedule(at + milliseconds(d.answer), p.jid, p.session_id, p.call_id, Step::Connect);
        } else {
          schedule(at + milliseconds(d.ringout), p.jid, p.session_id, p.call_id, Step::RingOut);
        }
      }
      break;
    case Step::Connect:
      advance(Progress::Ringing, Progress::Connected, kConnected);
      break;
    case Step::RingOut:
      if (advance(Progress::Ringing, Progress::Ended, kCallEnded)) {
        schedule(at + milliseconds(d.drop), p.jid, p.session_id, p.call_id, Step::Clear);
      }
      break;
    case Step::Busy:
      // A busy leg stays in the conference, with no further step, until it is dropped or replaced.
      advance(Progress::Dialling, Progress::Busy, kBusy);
      break;
    case Step::Fail:
      // The error ends the call; its leg is dropped `drop` ms later, and
      // the failure stands on its own until then.
      if (advance(Progress::Dialling, Progress::Ended, kCallError)) {
        schedule(at + milliseconds(d.drop), p.jid, p.session_id, p.call_id, Step::Clear);
      }
      break;
    case Step::Clear:
    case Step::Drop: {
      // Drop clears only a Dropping leg and Clear only an Ended one, so a leftover Clear for an
      // ended leg that the client then dropped does nothing.
      if (leg.progress != (p.step == Step::Drop ? Progress::Dropping : Progress::Ended)) break;
      const int dropped_leg = leg.leg;
      // A copy is kept because erasing invalidates `leg`.
      const Leg ended = leg;
      conf.legs.erase(it);
      if (dropped_leg == 0) {
        // The moderator's leg ends the conference: every party leg first.
        std::vector<Leg> parties;
        for (const auto& [call_id, party] : conf.legs) parties.push_back(party);
        std::sort(parties.begin(), parties.end(), [](const Leg& a, const Leg& b) { return a.leg > b.leg; });
        for (const Leg& party : parties) out.push_back(status(p.jid, conf, party.call_id, kLegDropped));
        // The moderator's own status 11 comes last, after the party legs in descending leg order.
        out.push_back(status(p.jid, conf, ended.call_id, kLegDropped));
        client->second.conference.reset();
      } else {
        out.push_back(status(p.jid, conf, ended.call_id, kLegDropped));
      }
      break;
    }
  }
}

Outgoing Service::status(const std::string& jid, const Conference& conf, int call_id, int code) {
  // Example: session 5, call 9001 and code 29 (ringing) give "17,5,9001,29".
  return {jid, join(kStatus, conf.session_id, call_id, code)};
}

}  // namespace kqvsim
