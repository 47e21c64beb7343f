// The session object: construction, log-in and log-out, the dispatcher's
// start and end, and the wake-ups that handlers post for it. The dispatcher's
// translation is in KelmoMessageDispatch.cpp, the requests in
// KelmoMessageRequests.cpp.
#include "kelmo/KelmoMessage.h"

#include <ace/Reactor.h>
#include <ace/Select_Reactor.h>

#include <cstdint>
#include <cstdio>

#include "HandlerFactory.h"
#include "JSH_PLAIN.h"
#include "JSH_SSL.h"
#include "LegMutex.h"
#include "NetLog.h"
#include "ReactorTask.h"
#include "RelayTask.h"
#include "SigpipeGuard.h"
#include "WakeupQueue.h"
#include "kelmo/ProtocolStrings.h"

namespace {

constexpr size_t kQueueMark = 16384;
// The longest wait of Login for the relay's listener.
constexpr std::uint64_t kRelayListenMs = 2000;

const char* or_empty(const char* s) { return s ? s : ""; }

}  // namespace

KelmoMessage::KelmoMessage() {
  msg_queue()->high_water_mark(kQueueMark);
  msg_queue()->low_water_mark(kQueueMark);
  legMutex = legmutex::create();
  logSetup.set_program_name(TXT_LOG_NAME);
  logSetup.set_priority_mask(LM_DEBUG | LM_TRACE | LM_ERROR);
  logSetup.open_file();
  logSetup.echo_to_stderr();
  // One reactor per session object: its thread owns it, and the handlers
  // reach it through their own reactor(). The library handles no signals,
  // so the reactor need not mask them around each dispatch (two system
  // calls per event).
  reactor_ = new ACE_Reactor(
      new ACE_Select_Reactor(nullptr, nullptr, ACE_DISABLE_NOTIFY_PIPE_DEFAULT, nullptr, false), true);
  port_ = std::make_unique<WakeupQueue>(msg_queue(), reactor_);
  reactorTask = new ReactorTask(reactor_);
  reactorTask->start();
}

KelmoMessage::~KelmoMessage() {
  {
    // Ends before the log file closes, so that it does not hand this thread
    // back a stream that is gone.
    LogSetup::ThreadScope log(logSetup);
    release_session();
    wait_for_callbacks();
    // The dispatcher's wait fails once the queue is shut; its thread then
    // returns and is joined.
    port_->shut();
    wait();
    reactorTask->stop();
    reactorTask->wait();
    delete reactorTask;
    reactorTask = nullptr;
    delete reactor_;
    reactor_ = nullptr;
    legmutex::close(legMutex);
  }
  logSetup.close_file();
}

int KelmoMessage::SetServerInfo(PROXY_TYPE type, const char* host, int port, const char* pHost, int pPort,
                                int heartbeat, int twoWay) {
  LogSetup::ThreadScope log(logSetup);
  std::lock_guard<std::mutex> lock(sessionLock);
  proxyType = type;
  serverHost = or_empty(host);
  serverPort = port;
  proxyHost = or_empty(pHost);
  proxyPort = pPort;
  heartbeatSecs = heartbeat;
  twoWayPing = twoWay;
  return 0;
}

int KelmoMessage::Login(const char* userId, const char* passcode, int resellerId) {
  LogSetup::ThreadScope log(logSetup);
  {
    std::lock_guard<std::mutex> lock(sessionLock);
    if (proxyType < PROXY_DIRECT || proxyType > PROXY_HTTP_ALT) return -1;
  }
  // A log-in that is still open ends first.
  release_session();
  wait_for_callbacks();
  std::lock_guard<std::mutex> lock(sessionLock);
  release_session_locked();  // one made meanwhile on another thread
  firstLoginDone = 0;
  outstanding = {};
  int relayPort = 0;
  if (proxyType != PROXY_DIRECT) {
    relayTask = new RelayTask;
    if (relayTask->configure(proxyType == PROXY_SOCKS ? RELAY_SOCKS : RELAY_HTTP, serverHost.c_str(),
                             serverPort, proxyHost.c_str(), proxyPort) != 0) {
      KLOG(LM_ERROR,
           "[%D]Login(): the server and proxy hosts must be given, "
           "at most %d characters each\n",
           static_cast<int>(RelayTask::kMaxHost));
      delete relayTask;
      relayTask = nullptr;
      return -1;
    }
    relayTask->start();
    netlog::flush();
    // The handler connects once the relay listens; without a listener its
    // connect fails and is reported as such.
    relayPort = relayTask->wait_listening(kRelayListenMs);
  }
  JabCon* handler = nullptr;
  if (proxyType == PROXY_SOCKS) {
    plainHandler = handlerFactory ? handlerFactory->make_plain() : new JSH_PLAIN;
    handler = plainHandler;
    handler->configure(proxyType, serverHost, serverPort, proxyHost, proxyPort);
  } else {
    sslHandler = handlerFactory ? handlerFactory->make_ssl() : new JSH_SSL;
    handler = sslHandler;
    if (proxyType == PROXY_DIRECT) {
      handler->configure(proxyType, serverHost, serverPort, "", 0);
    } else {
      handler->configure(proxyType, serverHost, serverPort, proxyHost, proxyPort);
    }
  }
  if (relayTask != nullptr) handler->set_connect_port(relayPort > 0 ? relayPort : 0);
  pRpcMsg = new RpcMsg;
  pRpcMsg->passcode = or_empty(passcode);
  pRpcMsg->resellerId = resellerId;
  handler->username = or_empty(userId);
  handler->password = or_empty(passcode);
  if (heartbeatSecs != 0) {
    handler->heartbeatSecs = heartbeatSecs.load();
  } else {
    heartbeatSecs = handler->heartbeatSecs.load();
  }
  handler->twoWayPing = twoWayPing != 0 ? 1 : 0;
  handler->set_generation(++handlerGeneration);
  {
    std::lock_guard<std::mutex> gate(gateLock);
    reportGeneration = handlerGeneration;
  }
  handler->init(port_.get());
  init(handler);
  return 0;
}

int KelmoMessage::init(void*) {
  KLOG(LM_DEBUG, "KM::init()\n");
  std::lock_guard<std::mutex> g(dispatcherLock);
  running = 1;
  // A dispatcher that still runs from an earlier log-in goes on.
  if (dispatcherActive) return 0;
  // The thread of an earlier dispatcher has ended: join it before the next.
  wait();
  if (activate(THR_NEW_LWP | THR_JOINABLE, 1, 0) == -1) {
    KLOG(LM_ERROR, "[%D]%p\n", "dispatcher thread");
    return -1;
  }
  dispatcherActive = true;
  return 0;
}

int KelmoMessage::Logout() {
  LogSetup::ThreadScope log(logSetup);
  KLOG_OWN(LM_TRACE, "[%D]logout\n");
  release_session();
  wait_for_callbacks();
  return 0;
}

void KelmoMessage::release_session() {
  std::lock_guard<std::mutex> lock(sessionLock);
  release_session_locked();
}

void KelmoMessage::release_session_locked() {
  {
    // No record of this log-in reaches the callback from here on.
    std::lock_guard<std::mutex> gate(gateLock);
    reportGeneration = 0;
  }
  // Forgotten first: from here on no request, wake-up or event reaches the
  // handler, and its queued wake-ups are recognised as stale.
  JabCon* handler = active_handler();
  sslHandler = nullptr;
  plainHandler = nullptr;
  if (handler != nullptr) handler->close_session(0);
  // The relay of the log-in ends with it (its thread is joined).
  if (relayTask != nullptr) {
    relayTask->stop();
    delete relayTask;
    relayTask = nullptr;
  }
  delete pRpcMsg;
  pRpcMsg = nullptr;
  firstLoginDone = 0;
  outstanding = {};
}

void KelmoMessage::wait_for_callbacks() {
  // A callback that logs out or in itself goes on once it returns.
  if (on_dispatcher_thread()) return;
  netlog::flush();  // nothing kept back while the thread waits
  std::unique_lock<std::mutex> gate(gateLock);
  gateChanged.wait(gate, [this] { return !callbackRunning; });
}

JabCon* KelmoMessage::active_handler() const {
  if (plainHandler != nullptr) return plainHandler;
  return sslHandler;
}

bool KelmoMessage::on_dispatcher_thread() const {
  return dispatcherThread.load() == std::this_thread::get_id();
}

int KelmoMessage::svc() {
  SigpipeGuard::block_for_this_thread();
  KLOG(LM_DEBUG, "KM::svc\n");
  dispatcherThread = std::this_thread::get_id();
  rpc_callback_handler();
  dispatcherThread = std::thread::id();
  return 0;
}

bool KelmoMessage::dispatcher_should_stop() {
  std::lock_guard<std::mutex> g(dispatcherLock);
  if (running) return false;
  // A Login made meanwhile (running set again) keeps this thread.
  dispatcherActive = false;
  return true;
}

void KelmoMessage::cnxn_callback_handler() { KLOG(LM_TRACE, "[%D]cnxn_callback_handler()\n"); }
