/*
 * Formats one RPC message as a comma-separated text held in a SecretText. A switch picks each
 * command's fields and their order, and a local builder writes them one after another. The builder
 * puts a comma before every value but the first. It notes any text field that holds a comma and,
 * at the end, empties the output and returns -1 if one did. The Log form puts empty or "*" fields
 * in place of the secrets, so every field stays in its place.
 */
#include "RpcPayload.h"

#include <charconv>
#include <string_view>

namespace {

constexpr char kHidden[] = "*";

// Builds "a,b,c" from numbers and texts; fails on a text that holds ",".
class PayloadBuilder {
 public:
  // out_ is a reference, so the builder must not outlive the text it fills; clearing here means
  // every payload starts empty.
  explicit PayloadBuilder(SecretText& out) : out_(out) { out_.clear(); }
  PayloadBuilder& num(int n) {
    sep();
    // A 32-bit int needs at most 11 characters ("-2147483648"), so std::to_chars cannot run out of
    // room here.
    char digits[16];
    const auto end = std::to_chars(digits, digits + sizeof digits, n).ptr;
    out_ += std::string_view(digits, static_cast<size_t>(end - digits));
    return *this;
  }
  PayloadBuilder& text(std::string_view s) {
    sep();
    // The text is still appended; the failure only shows in finish, which then wipes the whole
    // payload.
    if (s.find(',') != std::string_view::npos) ok_ = false;
    out_ += s;
    return *this;
  }
  int finish() {
    if (ok_) return 0;
    out_.clear();
    return -1;
  }

 private:
  // An empty value still gets its comma, so the field count holds: num(60).text("").num(7) gives
  // "60,,7".
  void sep() {
    if (!first_) out_ += ',';
    first_ = false;
  }
  SecretText& out_;
  bool first_ = true;
  bool ok_ = true;
};

}  // namespace

bool payload_has_secrets(int command) { return command == CMD_VALIDATE_PIN || command == CMD_CONF_INSERT; }

int rpc_payload(const RpcMsg& m, int pingCounter, SecretText& out, PayloadForm form) {
  const bool hide = form == PayloadForm::Log;
  PayloadBuilder p(out);
  switch (m.command) {
    case CMD_CALL_PARTY:
      p.num(m.command).num(m.sessionId).text(m.callPhone).text(m.callExt).num(m.legId);
      p.num(m.serverRef).text(m.note);
      break;
    case CMD_MUTE_CALL:
    case CMD_TWOWAY_CALL:
    case CMD_DROP_CALL:
    case CMD_HOLD_CALL:
      p.num(m.command).num(m.sessionId).num(m.callId).num(m.legId).num(m.serverRef);
      break;
    case CMD_DISCONNECT:
      p.num(m.command).num(m.sessionId).num(m.serverRef);
      break;
    case CMD_RECORD_CALL:
      p.num(m.command).num(m.sessionId).num(m.recordOn).text(m.recordName).num(m.recordBeep);
      p.num(m.serverRef);
      break;
    case CMD_STATUS:
      p.num(m.command).num(m.sessionId).num(m.callId).num(m.status);
      break;
    case CMD_START_SESSION:
      p.num(m.command).text(m.modPhone).text(m.modExt).num(m.userId).text(m.sessionNumber);
      p.text(m.note);
      break;
    case CMD_VALIDATE_PIN:
      // In the log form the passcode becomes an empty field rather than being dropped, so
      // resellerId stays third.
      p.num(m.command).text(hide ? std::string_view() : m.passcode.view()).num(m.resellerId);
      break;
    case CMD_CONF_INSERT:
      p.num(m.command).num(m.sessionId);
      if (hide) {
        // Four fields as in the wire form, in the same positions: "*" stands for the user id, the
        // telephone number and the PIN value.
        p.text(kHidden).text(kHidden).num(m.resellerId).text(kHidden);
      } else {
        p.num(m.userId).text(m.modPhone).num(m.resellerId).num(m.PinValue6);
      }
      break;
    case CMD_GET_VERSION_INFO:
      p.num(m.command);
      break;
    case CMD_PING:
      p.num(m.command).num(pingCounter);
      break;
    case CMD_SET_USER_VERSION_INFO:
      p.num(m.command).num(m.userId).text(m.userVersion1).text(m.userVersion2);
      p.text(m.userVersion3).text(m.userVersion4).text(m.userVersion5);
      break;
    default:
      out.clear();
      return -1;
  }
  return p.finish();
}
