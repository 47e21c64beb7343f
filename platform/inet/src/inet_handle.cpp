/*
 * Keeps the objects behind HINTERNET handles in one process-wide map from handle value to shared
 * pointer, and resolves the settings those objects inherit. AddHandle, FindHandle and
 * RemoveHandleTree work on that map under its mutex, and a removed tree comes back deepest first
 * so requests can be closed before the connections and sessions above them. A time-out is looked
 * up on the object, then up its parent chain, then in the process-wide values. Session turns its
 * proxy and bypass lists into the proxy of one transfer.
 */
#include "inet_handle.h"

#include <algorithm>
#include <cstdint>

#include "inet_secret.h"
#include "inet_text.h"

namespace kt::inet {
namespace {

struct ProcessTimeouts {
  std::mutex mu;
  // Used where no handle sets its own.
  std::map<DWORD, DWORD> values{{INTERNET_OPTION_CONNECT_TIMEOUT, 60'000},
                                {INTERNET_OPTION_SEND_TIMEOUT, 30'000},
                                {INTERNET_OPTION_RECEIVE_TIMEOUT, 30'000},
                                {INTERNET_OPTION_DATA_SEND_TIMEOUT, 30'000},
                                {INTERNET_OPTION_DATA_RECEIVE_TIMEOUT, 30'000}};
};

ProcessTimeouts& Timeouts() {
  // Allocated once and never deleted, so a thread still running during static destruction can
  // still lock and read it.
  static ProcessTimeouts* timeouts = new ProcessTimeouts;  // outlives every thread
  return *timeouts;
}

struct HandleTable {
  std::mutex mu;
  // Each new handle takes this value and moves it on by 4, so a closed handle's value is not
  // handed out again.
  std::uintptr_t next = 0x00CC0004;
  std::map<std::uintptr_t, std::shared_ptr<InternetObject>> objects;
};

HandleTable& Table() {
  static HandleTable* table = new HandleTable;
  return *table;
}

// Counts ancestors: 0 for a session, 1 for a connection, 2 for a request under it.
int Depth(const InternetObject& object) {
  int depth = 0;
  for (const InternetObject* p = object.parent().get(); p != nullptr; p = p->parent().get()) ++depth;
  return depth;
}

// True for `root` itself as well as for anything under it, found by walking parent links upward.
bool IsUnder(const InternetObject& object, const InternetObject& root) {
  for (const InternetObject* p = &object; p != nullptr; p = p->parent().get()) {
    if (p == &root) return true;
  }
  return false;
}

// Whether `host` is in the bypass list: "<local>" (a name without a dot),
// a name, or "*.domain" / ".domain" for every name under the domain.
bool Bypassed(const std::string& bypass, const std::string& host) {
  std::size_t pos = 0;
  while (pos < bypass.size()) {
    // Entries end at a space, semicolon, comma or tab; runs of separators give empty entries,
    // which are skipped.
    const std::size_t end = std::min(bypass.find_first_of(" ;,\t", pos), bypass.size());
    const std::string entry = bypass.substr(pos, end - pos);
    pos = end + 1;
    if (entry.empty()) continue;
    if (entry == "<local>") {
      // A colon is checked too, so an IPv6 literal without dots is not taken for a local name.
      if (host.find('.') == std::string::npos && host.find(':') == std::string::npos) return true;
      continue;
    }
    std::string suffix = entry;
    // "*.example.org" becomes ".example.org", so both spellings go through the same suffix test.
    if (suffix.rfind("*.", 0) == 0) suffix.erase(0, 1);
    if (suffix.front() == '.') {
      if (host.size() > suffix.size() && IEquals(host.substr(host.size() - suffix.size()), suffix))
        return true;
      continue;
    }
    if (IEquals(entry, host)) return true;
  }
  return false;
}

}  // namespace

InternetObject::InternetObject(HandleKind kind, std::shared_ptr<InternetObject> parent, DWORD_PTR context)
    : kind_(kind), parent_(std::move(parent)), context_(context) {
  // The parent's callback is copied once here; a callback set on the parent later does not reach
  // this object.
  if (parent_) callback_.store(parent_->callback());
}

INTERNET_STATUS_CALLBACK InternetObject::SetCallback(INTERNET_STATUS_CALLBACK callback) {
  return callback_.exchange(callback);
}

void InternetObject::Notify(DWORD status, LPVOID info, DWORD length) {
  const INTERNET_STATUS_CALLBACK callback = callback_.load();
  // A handle whose context is INTERNET_NO_CALLBACK hears nothing even with a callback installed.
  if (callback == nullptr || context_ == INTERNET_NO_CALLBACK) return;
  callback(handle(), context_, status, info, length);
}

void InternetObject::SetTimeout(DWORD option, DWORD ms) {
  std::lock_guard<std::mutex> g(mu_);
  timeouts_[option] = ms;
}

DWORD InternetObject::Timeout(DWORD option) const {
  {
    std::lock_guard<std::mutex> g(mu_);
    const auto found = timeouts_.find(option);
    if (found != timeouts_.end()) return found->second;
  }
  // Unset here: the parent is asked, and so on up to the process-wide value; the lock is released
  // before recursing.
  return parent_ ? parent_->Timeout(option) : ProcessTimeout(option);
}

Session::Session(std::string agent, DWORD access, std::string proxy, std::string bypass, bool async)
    : InternetObject(HandleKind::kSession, nullptr, 0),
      agent_(std::move(agent)),
      access_(access),
      proxy_(std::move(proxy)),
      bypass_(std::move(bypass)),
      async_(async) {}

void Session::ChooseProxy(const std::string& scheme, const std::string& host, TransferSetup& setup) const {
  // Preconfigured access leaves the proxy to the environment and ignores the proxy and bypass
  // lists.
  if (access_ == INTERNET_OPEN_TYPE_PRECONFIG) {
    setup.env_proxy = true;
    return;
  }
  setup.env_proxy = false;
  setup.proxy.clear();
  if (access_ != INTERNET_OPEN_TYPE_PROXY || Bypassed(bypass_, host)) return;
  // Entries "[scheme=][proxy-scheme://]host[:port]": the one for the
  // request's scheme wins, then a SOCKS one, then one for every scheme.
  std::string for_scheme, socks, any;
  std::size_t pos = 0;
  while (pos < proxy_.size()) {
    const std::size_t end = std::min(proxy_.find_first_of(" ;\t", pos), proxy_.size());
    std::string entry = proxy_.substr(pos, end - pos);
    pos = end + 1;
    if (entry.empty()) continue;
    const std::size_t eq = entry.find('=');
    if (eq == std::string::npos) {
      if (any.empty()) any = entry;
      continue;
    }
    const std::string kind = entry.substr(0, eq);
    const std::string value = entry.substr(eq + 1);
    if (IEquals(kind, scheme) && for_scheme.empty()) for_scheme = value;
    if (IEquals(kind, "socks") && socks.empty()) socks = value;
  }
  if (!for_scheme.empty()) {
    setup.proxy = for_scheme;
  } else if (!socks.empty()) {
    setup.proxy = socks.find("://") == std::string::npos ? "socks5h://" + socks : socks;
    return;
  } else {
    setup.proxy = any;
  }
  if (!setup.proxy.empty() && setup.proxy.find("://") == std::string::npos)
    setup.proxy = "http://" + setup.proxy;
}

Connection::Connection(std::shared_ptr<InternetObject> session, DWORD_PTR context, std::string host,
                       INTERNET_PORT port, std::string user, std::string password)
    : InternetObject(HandleKind::kConnection, std::move(session), context),
      host_(std::move(host)),
      port_(port),
      user_(std::move(user)),
      password_(std::move(password)) {}

Connection::~Connection() { Wipe(password_); }

// Relies on the parent being a Session; the cast does not check.
Session& Connection::session() const { return static_cast<Session&>(*parent()); }

HINTERNET AddHandle(std::shared_ptr<InternetObject> object) {
  HandleTable& table = Table();
  std::lock_guard<std::mutex> g(table.mu);
  const std::uintptr_t value = table.next;
  table.next += 4;
  const auto h = reinterpret_cast<HINTERNET>(value);
  // The object learns its handle before it becomes visible in the table, so FindHandle never
  // returns an object without one.
  object->set_handle(h);
  table.objects.emplace(value, std::move(object));
  return h;
}

std::shared_ptr<InternetObject> FindHandle(HINTERNET h) {
  HandleTable& table = Table();
  std::lock_guard<std::mutex> g(table.mu);
  const auto found = table.objects.find(reinterpret_cast<std::uintptr_t>(h));
  return found == table.objects.end() ? nullptr : found->second;
}

std::vector<std::shared_ptr<InternetObject>> RemoveHandleTree(HINTERNET h) {
  HandleTable& table = Table();
  std::vector<std::shared_ptr<InternetObject>> removed;
  std::lock_guard<std::mutex> g(table.mu);
  const auto found = table.objects.find(reinterpret_cast<std::uintptr_t>(h));
  if (found == table.objects.end()) return removed;
  const std::shared_ptr<InternetObject> root = found->second;
  // The whole table is scanned, because children are found by walking up from each entry, not down
  // from the root.
  for (auto it = table.objects.begin(); it != table.objects.end();) {
    if (IsUnder(*it->second, *root)) {
      removed.push_back(it->second);
      it = table.objects.erase(it);
    } else {
      ++it;
    }
  }
  // Deepest first, e.g. request, connection, session; the returned pointers keep the objects alive
  // after they leave the table.
  std::stable_sort(removed.begin(), removed.end(),
                   [](const auto& a, const auto& b) { return Depth(*a) > Depth(*b); });
  return removed;
}

bool IsTimeoutOption(DWORD option) {
  return option == INTERNET_OPTION_CONNECT_TIMEOUT || option == INTERNET_OPTION_SEND_TIMEOUT ||
         option == INTERNET_OPTION_RECEIVE_TIMEOUT || option == INTERNET_OPTION_DATA_SEND_TIMEOUT ||
         option == INTERNET_OPTION_DATA_RECEIVE_TIMEOUT;
}

void SetProcessTimeout(DWORD option, DWORD ms) {
  ProcessTimeouts& t = Timeouts();
  std::lock_guard<std::mutex> g(t.mu);
  t.values[option] = ms;
}

DWORD ProcessTimeout(DWORD option) {
  ProcessTimeouts& t = Timeouts();
  std::lock_guard<std::mutex> g(t.mu);
  const auto found = t.values.find(option);
  // An option never set reads as INFINITE.
  return found == t.values.end() ? INFINITE : found->second;
}

}  // namespace kt::inet
