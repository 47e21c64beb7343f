// Makes the session handlers of a log-in. The session uses the real ones
// unless a test gives it a factory of scripted transports.
#pragma once

class JSH_SSL;
class JSH_PLAIN;

class HandlerFactory {
 public:
  virtual ~HandlerFactory() = default;
  // A new handler on the heap (the session destroys it through close_session).
  virtual JSH_SSL* make_ssl() = 0;
  virtual JSH_PLAIN* make_plain() = 0;
};
