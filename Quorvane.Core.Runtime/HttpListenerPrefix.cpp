/*
 * Turns a listener's URL prefix into a loopback bind address, a port and a path, and decides which
 * request targets fall under that path. Both sides go through NormalizeRequestPath, so they are
 * compared in the same form. A bad prefix throws invalid_argument, while a bad request target only
 * yields nullopt or false.
 */
#include "HttpListenerPrefix.h"

#include <arpa/inet.h>
#include <netinet/in.h>

#include <stdexcept>
#include <vector>

namespace Quorvane::Core {
namespace {

[[noreturn]] void Refuse(const std::string& what, const std::string& url) {
  throw std::invalid_argument("HttpListenerTask: " + what + ": " + url);
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// 127.0.0.0/8, ::1 and the IPv4-mapped form of a 127 address, in their usual spelling; none
// for any other host.
std::optional<std::string> LoopbackLiteral(const std::string& host) {
  char text[INET6_ADDRSTRLEN] = {};
  in_addr v4{};
  if (::inet_pton(AF_INET, host.c_str(), &v4) == 1) {
    if ((ntohl(v4.s_addr) >> 24) != 127) return std::nullopt;
    return std::string(::inet_ntop(AF_INET, &v4, text, sizeof text));
  }
  in6_addr v6{};
  if (::inet_pton(AF_INET6, host.c_str(), &v6) == 1) {
    // In the mapped form ::ffff:a.b.c.d the IPv4 address fills bytes 12 to 15, so byte 12 is its
    // first octet.
    if (!IN6_IS_ADDR_LOOPBACK(&v6) && !(IN6_IS_ADDR_V4MAPPED(&v6) && v6.s6_addr[12] == 127)) return std::nullopt;
    return std::string(::inet_ntop(AF_INET6, &v6, text, sizeof text));
  }
  return std::nullopt;
}

}  // namespace

ListenerPrefix ParseListenerPrefix(const std::string& url) {
  const std::string scheme = "http://";
  if (url.compare(0, scheme.size(), scheme) != 0) Refuse("only http:// prefixes are served", url);
  // The address is handed on as a C string: a NUL would cut it short to something else.
  if (url.find('\0') != std::string::npos) Refuse("a NUL in the prefix", url);
  const size_t hostStart = scheme.size();
  const size_t slash = url.find('/', hostStart);
  if (slash == std::string::npos || url.back() != '/') Refuse("a prefix ends with '/'", url);
  const std::string authority = url.substr(hostStart, slash - hostStart);

  std::string host = authority, port;
  // Brackets keep the colons of a v6 address apart from the port's. Unbracketed, "::1" would split
  // at its last colon into host ":" and port 1, and that host is refused below.
  if (!authority.empty() && authority.front() == '[') {  // [v6 address]
    const size_t close = authority.find(']');
    if (close == std::string::npos) Refuse("bad host", url);
    host = authority.substr(1, close - 1);
    if (close + 1 < authority.size()) {
      if (authority[close + 1] != ':') Refuse("bad host", url);
      port = authority.substr(close + 2);
    }
  } else if (const size_t colon = authority.rfind(':'); colon != std::string::npos) {
    host = authority.substr(0, colon);
    port = authority.substr(colon + 1);
  }
  ListenerPrefix p;
  // Without a port, or with nothing after the colon, p.port keeps its initial value.
  if (!port.empty()) {
    size_t used = 0;
    int value = -1;
    try {
      value = std::stoi(port, &used);
    } catch (const std::exception&) {
    }
    // stoi stops at the first character that does not fit: "80x" gives 80 with used 2 of 3 and is
    // refused. If it throws, value is still -1, which is refused too.
    if (used != port.size() || value < 1 || value > 65535) Refuse("bad port", url);
    p.port = value;
  }

  if (host == "localhost") p.bindHost = "127.0.0.1";
  else if (auto literal = LoopbackLiteral(host)) p.bindHost = *literal;
  else Refuse("the host must be localhost or a loopback address (the listener serves this device only)", url);

  const auto path = NormalizeRequestPath(url.substr(slash));
  // The url ends with '/', so a '?' leaves a non-empty query unless a '#' follows it directly, and
  // the '#' test catches that.
  if (!path || QueryOfTarget(url.substr(slash)).size() || url.find('#', slash) != std::string::npos) Refuse("bad path", url);
  // Normalizing drops the closing slash, "/cb/" to "/cb"; it is put back because TargetUnderPrefix
  // relies on it.
  p.path = *path == "/" ? "/" : *path + "/";
  return p;
}

// Uses the segments as a stack: "/a/./b/../c%2Fd?x=1" pushes a, skips ".", pushes b, pops it at
// "..", then pushes c and d, giving "/a/c/d". Repeated slashes collapse and a trailing one
// disappears.
std::optional<std::string> NormalizeRequestPath(std::string_view target) {
  if (target.empty() || target.front() != '/') return std::nullopt;  // absolute or '*' forms are not ours
  // Cut before decoding, so an encoded %3F or %23 stays part of the path.
  target = target.substr(0, target.find_first_of("?#"));
  std::vector<std::string> segments;
  std::string segment;
  auto endSegment = [&]() -> bool {
    if (segment == "..") {
      // Climbing above the root fails the whole target instead of stopping at "/".
      if (segments.empty()) return false;
      segments.pop_back();
    } else if (!segment.empty() && segment != ".") {
      segments.push_back(segment);
    }
    segment.clear();
    return true;
  };
  for (size_t i = 0; i < target.size(); ++i) {
    char c = target[i];
    // Decoded before the split: an encoded slash or dot is a slash or dot to the file system a
    // caller might map the path onto.
    if (c == '%' && i + 2 < target.size() && HexDigit(target[i + 1]) >= 0 && HexDigit(target[i + 2]) >= 0) {
      c = static_cast<char>(HexDigit(target[i + 1]) * 16 + HexDigit(target[i + 2]));
      // Skips the two digits, so the decoded character is not decoded again: "%252F" becomes the
      // text "%2F", not a slash. An incomplete or non-hex escape stays as written.
      i += 2;
    }
    if (c == '\0') return std::nullopt;
    if (c == '/') {
      if (!endSegment()) return std::nullopt;
    } else {
      segment += c;
    }
  }
  // The last segment has no slash after it to close it; without this call "/a/.." would come out
  // as "/a".
  if (!endSegment()) return std::nullopt;
  std::string out;
  for (const auto& s : segments) out += "/" + s;
  return out.empty() ? "/" : out;
}

bool TargetUnderPrefix(std::string_view target, std::string_view prefixPath) {
  const auto path = NormalizeRequestPath(target);
  if (!path) return false;
  // The added slash makes the match end at a segment boundary: prefix "/cb/" takes "/cb" and
  // "/cb/x" but not "/cbx".
  const std::string withSlash = *path == "/" ? "/" : *path + "/";
  return withSlash.compare(0, prefixPath.size(), prefixPath) == 0;
}

// The result is a view into the caller's buffer, still percent-encoded, and must not outlive it.
std::string_view QueryOfTarget(std::string_view target) {
  const size_t q = target.find('?');
  if (q == std::string_view::npos) return {};
  std::string_view query = target.substr(q + 1);
  return query.substr(0, query.find('#'));
}

// Nullopt means the target is not under the prefix; an empty string means it is, but carries no
// query.
std::optional<std::string> QueryOnPrefix(std::string_view target, std::string_view prefixPath) {
  if (!TargetUnderPrefix(target, prefixPath)) return std::nullopt;
  return std::string(QueryOfTarget(target));
}

}  // namespace Quorvane::Core
