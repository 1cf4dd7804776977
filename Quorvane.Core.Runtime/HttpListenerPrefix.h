#pragma once
// The listener's prefix ("http://host[:port]/path/") and the test whether a request belongs to
// it. The listener is for a browser on the device itself, so only loopback hosts are accepted;
// an address that reaches other machines (a wildcard, 0.0.0.0, [::], a LAN address) is refused.
// A request belongs to the prefix when its path, decoded and with "." and ".." resolved, lies
// under the prefix's path: "/cb/../../etc/passwd" is not under "/cb/".
#include <optional>
#include <string>
#include <string_view>

namespace Quorvane::Core {

struct ListenerPrefix {
  std::string bindHost;  // a loopback address
  int port = 80;
  std::string path;  // normalized, starts and ends with '/'
};

// Throws std::invalid_argument naming the prefix and what is wrong with it.
ListenerPrefix ParseListenerPrefix(const std::string& url);

// The request target's path ("/a/b", query and fragment cut off), percent-decoded, with empty
// and "." segments dropped and ".." resolved; none when it is not an origin-form path or climbs
// above the root.
std::optional<std::string> NormalizeRequestPath(std::string_view target);

// Whether a request target lies under `prefixPath` (a normalized path ending with '/'); the
// prefix without its last slash ("/cb" for "/cb/") counts too.
bool TargetUnderPrefix(std::string_view target, std::string_view prefixPath);

// What follows the first '?' of a request target, up to any '#'; empty without one.
std::string_view QueryOfTarget(std::string_view target);

// The query of a request for the listener: set when the target lies under the prefix.
std::optional<std::string> QueryOnPrefix(std::string_view target, std::string_view prefixPath);

}  // namespace Quorvane::Core
