#pragma once
// Waits for one HTTP request on a URL prefix (typically a page a browser opens on the device
// itself), hands its query parameters to the caller, answers with a short plain-text page and
// stops listening. Exactly one request ends the wait: the first one that arrives on the prefix.
//
// The listener serves this device only: the prefix's host is "localhost" or a loopback address,
// anything else is refused. A request is on the prefix when its normalized path is. No client
// can hold the listener up, and the main thread never waits on the network (see
// HttpListenerServer.h). Query values are the caller's data: nothing here logs them.
#include <functional>
#include <map>
#include <stdexcept>
#include <stop_token>
#include <string>

#include "HttpListenerLimits.h"
#include "engine/async/Task.h"

namespace Quorvane {

// Parameter name -> value; a name given several times holds its values joined with commas,
// in their order. A parameter without a name is reported under "".
using QueryDictionary = std::map<std::string, std::string>;

// The listener's own failure kind. 995: the wait was aborted (the listener was stopped).
class HttpListenerException : public std::runtime_error {
 public:
  static constexpr int OperationAborted = 995;
  HttpListenerException(int errorCode, const std::string& message) : std::runtime_error(message), ErrorCode(errorCode) {}
  int ErrorCode;
};

class HttpListenerTask {
 public:
  static constexpr const char* AnswerText = "You can safely close this window now.";

  // Completes when listening has ended. `stop` ends the wait from elsewhere (an orderly end:
  // the task completes and the callback is not called). Each wait for a request is preceded
  // by a 1000 ms pause on the engine's timer; requests arriving meanwhile wait in the listener.
  static engine::Task<void> ListenAsync(std::string url, std::function<void(const QueryDictionary&)> callback,
                                        std::stop_token stop = {});

  // The query string's parameters, percent- and plus-decoded; empty when it has none.
  static QueryDictionary ParseQuery(std::string_view query);

  // Servers not yet wound down (each ends in the background after its stop). For tests.
  static int LiveServers();
  // The limits of listeners started from now on (tests, tools).
  static void SetLimits(const Core::HttpServerLimits& limits);
  static Core::HttpServerLimits Limits();
};

}  // namespace Quorvane
