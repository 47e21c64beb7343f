// The objects behind HINTERNET handles: a root session, its connections and
// their requests, in one process-wide table.
//
// A handle keeps its parent alive (it reads the parent's settings), and the
// table keeps every open handle; closing a handle closes the handles opened
// under it as well. Settings that a child does not set itself (time-outs)
// come from the nearest parent that does, else from the process's values.
#pragma once

#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "inet_transfer.h"
#include "win32/wininet.h"

namespace kt::inet {

enum class HandleKind { kSession, kConnection, kRequest };

class InternetObject {
 public:
  InternetObject(HandleKind kind, std::shared_ptr<InternetObject> parent, DWORD_PTR context);
  virtual ~InternetObject() = default;
  InternetObject(const InternetObject&) = delete;
  InternetObject& operator=(const InternetObject&) = delete;

  HandleKind kind() const { return kind_; }
  HINTERNET handle() const { return handle_.load(); }
  void set_handle(HINTERNET h) { handle_.store(h); }
  DWORD_PTR context() const { return context_; }
  const std::shared_ptr<InternetObject>& parent() const { return parent_; }

  // Installs the status callback and returns the previous one.
  INTERNET_STATUS_CALLBACK SetCallback(INTERNET_STATUS_CALLBACK callback);
  INTERNET_STATUS_CALLBACK callback() const { return callback_.load(); }
  // Calls the callback with this handle and its context, when the handle
  // has both.
  void Notify(DWORD status, LPVOID info, DWORD length);

  // Time-outs in milliseconds (INTERNET_OPTION_*_TIMEOUT).
  void SetTimeout(DWORD option, DWORD ms);
  DWORD Timeout(DWORD option) const;

  // Stops whatever the handle is doing; the handle is leaving the table.
  virtual void Close() {}

 private:
  const HandleKind kind_;
  const std::shared_ptr<InternetObject> parent_;
  const DWORD_PTR context_;
  std::atomic<HINTERNET> handle_{nullptr};
  std::atomic<INTERNET_STATUS_CALLBACK> callback_{nullptr};
  mutable std::mutex mu_;            // guards timeouts_
  std::map<DWORD, DWORD> timeouts_;  // option -> ms
};

// The root handle: user agent and proxy settings.
class Session : public InternetObject {
 public:
  Session(std::string agent, DWORD access, std::string proxy, std::string bypass, bool async = false);
  const std::string& agent() const { return agent_; }
  // Opened with INTERNET_FLAG_ASYNC.
  bool async() const { return async_; }
  // Fills the proxy part of `setup` for a request to `host` over `scheme`.
  void ChooseProxy(const std::string& scheme, const std::string& host, TransferSetup& setup) const;

 private:
  const std::string agent_;
  const DWORD access_;
  const std::string proxy_;
  const std::string bypass_;
  const bool async_;
};

// A server: host, port and its credentials.
class Connection : public InternetObject {
 public:
  Connection(std::shared_ptr<InternetObject> session, DWORD_PTR context, std::string host, INTERNET_PORT port,
             std::string user, std::string password);
  ~Connection() override;
  const std::string& host() const { return host_; }
  INTERNET_PORT port() const { return port_; }
  const std::string& user() const { return user_; }
  const std::string& password() const { return password_; }
  Session& session() const;

 private:
  const std::string host_;
  const INTERNET_PORT port_;
  std::string user_;
  std::string password_;
};

// One request: what to send, and the exchange once it is sent.
class Request : public InternetObject {
 public:
  Request(std::shared_ptr<InternetObject> connection, DWORD_PTR context, std::string verb, std::string object,
          bool http10, std::vector<std::string> accept, DWORD flags);
  ~Request() override;

  // Sends the request and waits for the response's headers; 0 or the error.
  DWORD Send(const std::string& headers, const std::string& body);
  // Sends the request on the worker thread, which reports the outcome as
  // INTERNET_STATUS_REQUEST_COMPLETE; ERROR_IO_PENDING once it runs, else
  // the error. The worker's copy of the body is wiped once it is sent.
  DWORD SendAsync(std::string headers, const std::string& body);
  bool async() const;
  // Reads body bytes; 0 or the error.
  DWORD Read(char* buffer, DWORD size, DWORD& read);
  // The exchange whose headers arrived, or null (with the error to report).
  std::shared_ptr<Transfer> Answered(DWORD& error) const;
  // INTERNET_OPTION_USERNAME, _PASSWORD, PROXY_USERNAME, PROXY_PASSWORD.
  void SetCredential(DWORD option, std::string value);
  void Close() override;

 private:
  Connection& connection() const;
  Transfer::NoticeSink Sink();
  void JoinWorker();

  const std::string verb_;
  const std::string object_;
  const bool http10_;
  const std::vector<std::string> accept_;
  const DWORD flags_;

  mutable std::mutex mu_;  // guards everything below
  std::map<DWORD, std::string> credentials_;
  std::shared_ptr<Transfer> transfer_;
  bool answered_ = false;
  bool closed_ = false;
  bool pending_ = false;  // an asynchronous send has not reported yet
  // The asynchronous send's thread; joined by Close (or the destructor).
  std::thread worker_;
  std::mutex worker_mu_;  // guards worker_; never taken with mu_ held
};

// Enters an object and returns its new handle (never reused).
HINTERNET AddHandle(std::shared_ptr<InternetObject> object);
// The object behind a handle, or null.
std::shared_ptr<InternetObject> FindHandle(HINTERNET h);
// Takes a handle and every handle opened under it out of the table, the
// deepest first; empty when `h` is not open.
std::vector<std::shared_ptr<InternetObject>> RemoveHandleTree(HINTERNET h);

// Process-wide time-outs (a null handle in InternetSetOptionA).
void SetProcessTimeout(DWORD option, DWORD ms);
DWORD ProcessTimeout(DWORD option);
bool IsTimeoutOption(DWORD option);

}  // namespace kt::inet
