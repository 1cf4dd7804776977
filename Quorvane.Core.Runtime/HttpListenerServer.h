#pragma once
// The HTTP server under the local listener, built so that no client can hold it up:
// - every connection gets a thread of its own (up to a bound), so a slow or idle client never
//   waits in front of another one;
// - a connection carries one request, which must arrive whole within a read deadline counted
//   from the accept, however slowly its bytes trickle in, and within a size bound;
// - writing the answer has a deadline of its own.
// A client that misses a deadline is dropped without an answer.
#include <httplib.h>

#include "HttpListenerLimits.h"

namespace Quorvane::Core {

class BoundedHttpServer : public httplib::Server {
 public:
  explicit BoundedHttpServer(HttpServerLimits limits = {});

  // Reads one request from `stream`, routes it and writes the answer; what a connection's
  // thread does with its socket. Public for the request-handling fuzz target.
  bool ServeStream(httplib::Stream& stream);

  const HttpServerLimits& Limits() const { return limits_; }

 private:
  bool process_and_close_socket(socket_t sock) override;
  HttpServerLimits limits_;
};

}  // namespace Quorvane::Core
