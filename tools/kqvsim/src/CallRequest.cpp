#include "CallRequest.h"

#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "Log.h"

namespace kqvsim {
namespace {

constexpr char kInitiated[] = "Call Initiated Successfully";
constexpr char kIllegal[] = "Illegal Call Parameters";
constexpr char kNoAnswer[] = "No Answer from Moderator";
constexpr size_t kMaxBody = 1024;
constexpr size_t kMaxValue = 64;

HttpReply text_reply(int status, std::string text) {
  HttpReply r;
  r.status = status;
  r.content_type = "text/plain";
  r.body = std::make_shared<const std::string>(std::move(text));
  return r;
}

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Percent-decodes `in` ("+" is a space); false on a bad escape, a control
// character or a value longer than kMaxValue.
bool decode(std::string_view in, std::string& out) {
  out.clear();
  for (size_t i = 0; i < in.size(); ++i) {
    char c = in[i];
    if (c == '+') {
      c = ' ';
    } else if (c == '%') {
      if (i + 2 >= in.size()) return false;
      const int hi = hex_value(in[i + 1]);
      const int lo = hex_value(in[i + 2]);
      if (hi < 0 || lo < 0) return false;
      c = static_cast<char>(hi * 16 + lo);
      i += 2;
    }
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) return false;
    out += c;
    if (out.size() > kMaxValue) return false;
  }
  return true;
}

// Splits the form into its four fields, each given once; false on anything else.
bool parse_form(std::string_view body, std::map<std::string, std::string>& fields) {
  if (body.size() > kMaxBody) return false;
  size_t start = 0;
  while (start <= body.size()) {
    size_t end = body.find('&', start);
    if (end == std::string_view::npos) end = body.size();
    const std::string_view pair = body.substr(start, end - start);
    const size_t eq = pair.find('=');
    if (eq == std::string_view::npos) return false;
    std::string key, value;
    if (!decode(pair.substr(0, eq), key) || !decode(pair.substr(eq + 1), value)) return false;
    if (key != "number" && key != "dialnumber" && key != "pin" && key != "resellid") return false;
    if (!fields.emplace(key, value).second) return false;
    start = end + 1;
  }
  return fields.size() == 4;
}

bool digits(const std::string& s, size_t min, size_t max) {
  if (s.size() < min || s.size() > max) return false;
  for (char c : s) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

bool whole_number(const std::string& s) {
  const size_t start = !s.empty() && s[0] == '-' ? 1 : 0;
  return digits(s.substr(start), 1, 10);
}

}  // namespace

// The phrase for a well-formed request.
const char* CallRequestEndpoint::call_back(const std::string& number, const std::string& dial_number,
                                           const std::string& pin, const std::string& peer, SimTime now) {
  // Only a number of an account with a PIN is counted as an account; a
  // number of none counts against the peer alone.
  bool known = false;
  const Account* account = nullptr;
  for (const Account& a : config_.accounts) {
    if (a.pin.empty() || a.phone != number) continue;
    known = true;
    if (a.pin == pin && account == nullptr) account = &a;
  }
  const std::string counted = known ? number : std::string();
  std::string why;
  if (!attempts_.allowed(counted, peer, now, why)) {
    log_line("call request: refused, " + why);
    return kIllegal;
  }
  if (account == nullptr) {
    attempts_.failed(counted, peer, now);
    return kIllegal;
  }
  attempts_.succeeded(counted);
  // The moderator's own line first: only an answered call-back goes on.
  if (config_.line_for(number) != LineKind::Answer) return kNoAnswer;
  // A number the service will not dial; any other is connected and its
  // outcome is the moderator's to hear.
  if (config_.line_for(dial_number) == LineKind::Refuse) return kIllegal;
  return kInitiated;
}

HttpReply CallRequestEndpoint::answer(const HttpRequest& request, SimTime now) {
  const CallRequestSettings settings = config_.call_request.value_or(CallRequestSettings{});
  switch (settings.mode) {
    case CallRequestMode::Stall: {
      log_line("call request: not answered ([callrequest] stall)");
      HttpReply r;
      r.delivery = HttpReply::Delivery::Silent;
      return r;
    }
    case CallRequestMode::Status:
      log_line("call request: status " + std::to_string(settings.code) + " ([callrequest])");
      return text_reply(settings.code, "");
    case CallRequestMode::NoPhrase:
      log_line("call request: answered without a phrase ([callrequest])");
      return text_reply(200, "Request received");
    case CallRequestMode::Normal:
      break;
  }
  std::map<std::string, std::string> fields;
  const char* phrase = kIllegal;
  if (parse_form(request.body, fields) && digits(fields["number"], 10, 10) &&
      digits(fields["dialnumber"], 1, 20) && digits(fields["pin"], 4, 14) &&
      whole_number(fields["resellid"])) {
    phrase = call_back(fields["number"], fields["dialnumber"], fields["pin"], request.peer, now);
    // The PIN stays out of the log.
    log_line("call request: " + fields["number"] + " calls " + fields["dialnumber"] + ": " + phrase);
  } else {
    log_line("call request: malformed form: " + std::string(kIllegal));
  }
  return text_reply(200, phrase);
}

void add_call_request_route(CallRequestEndpoint& endpoint, HttpsServer& server) {
  server.route("POST", kCallRequestPath,
               [&endpoint](const HttpRequest& request) { return endpoint.answer(request, SimClock::now()); });
}

}  // namespace kqvsim
