#pragma once
// Waits for one HTTP request on a URL prefix (typically a page a browser opens on the device
// itself), hands its query parameters to the caller, answers with a short plain-text page and
// stops listening. Exactly one request ends the wait: the first one that arrives on the prefix.
//
// The listener binds only the host the prefix names: "localhost" is the loopback address,
// a literal address is itself, and the wildcard hosts "*" and "+" (every interface) are
// refused unless the caller allows them. Query values are the caller's data: nothing here
// logs them.
#include <functional>
#include <map>
#include <stdexcept>
#include <stop_token>
#include <string>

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
                                        std::stop_token stop = {}, bool allowWildcardHost = false);

  // The query string's parameters, percent- and plus-decoded; empty when it has none.
  static QueryDictionary ParseQuery(std::string_view query);
};

}  // namespace Quorvane
