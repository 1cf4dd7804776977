// The local listener on arbitrary bytes, through the code a request really passes: the bytes
// as a whole HTTP request read by the listener's server (request parsing, the prefix match on
// the normalized path, the query), the same bytes as a request target, and as a prefix URL.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "HttpListenerPrefix.h"
#include "HttpListenerServer.h"
#include "HttpListenerTask.h"

namespace {

using namespace Quorvane;

[[noreturn]] void Fail(const char* what, std::string_view detail) {
  std::fprintf(stderr, "%s: %.*s\n", what, static_cast<int>(detail.size()), detail.data());
  std::abort();
}

// A connection whose bytes come from memory: what a client sent, then its end.
class MemoryStream : public httplib::Stream {
 public:
  explicit MemoryStream(std::string_view in) : in_(in) {}
  bool is_readable() const override { return at_ < in_.size(); }
  bool is_writable() const override { return true; }
  ssize_t read(char* ptr, size_t size) override {
    const size_t n = std::min(size, in_.size() - at_);
    std::memcpy(ptr, in_.data() + at_, n);
    at_ += n;
    return static_cast<ssize_t>(n);
  }
  ssize_t write(const char* ptr, size_t size) override {
    out.append(ptr, size);
    return static_cast<ssize_t>(size);
  }
  void get_remote_ip_and_port(std::string& ip, int& port) const override {
    ip = "127.0.0.1";
    port = 40000;
  }
  void get_local_ip_and_port(std::string& ip, int& port) const override {
    ip = "127.0.0.1";
    port = 8080;
  }
  socket_t socket() const override { return INVALID_SOCKET; }
  std::string out;

 private:
  std::string_view in_;
  size_t at_ = 0;
};

constexpr std::string_view kPrefix = "/quor/";

// The listener's own decision for a request, answered at once instead of by the main thread.
Core::BoundedHttpServer& Server() {
  static Core::BoundedHttpServer server;
  return server;
}

void CheckTarget(std::string_view target) {
  const auto path = Core::NormalizeRequestPath(target);
  const bool under = Core::TargetUnderPrefix(target, kPrefix);
  if (under && !path) Fail("matched a path that does not normalize", target);
  if (path) {
    if (path->empty() || path->front() != '/') Fail("normalized path without a leading slash", *path);
    if (path->find("//") != std::string::npos) Fail("normalized path with an empty segment", *path);
    for (std::string_view seg : {"/../", "/./"})
      if ((*path + "/").find(seg) != std::string::npos) Fail("normalized path with a dot segment", *path);
    if (path->find('\0') != std::string::npos) Fail("normalized path with a NUL", *path);
    if (under != (*path + "/").starts_with(kPrefix)) Fail("prefix match disagrees with the normalized path", target);
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  Server().set_pre_routing_handler([](const httplib::Request& req, httplib::Response& res) {
    const std::string& target = req.target.empty() ? req.path : req.target;
    CheckTarget(target);
    const auto query = Core::QueryOnPrefix(target, kPrefix);
    if (!query) {
      res.status = 404;
      return httplib::Server::HandlerResponse::Handled;
    }
    const QueryDictionary parameters = HttpListenerTask::ParseQuery(*query);
    res.status = parameters.empty() ? 204 : 200;
    if (!parameters.empty()) res.set_content(HttpListenerTask::AnswerText, "text/plain");
    return httplib::Server::HandlerResponse::Handled;
  });
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);

  // As a connection's bytes.
  MemoryStream stream(input);
  Server().ServeStream(stream);
  if (!stream.out.empty() && !stream.out.starts_with("HTTP/1.1 ")) Fail("an answer that is not HTTP", stream.out);

  // As a target and as a query.
  CheckTarget(input);
  const QueryDictionary parameters = HttpListenerTask::ParseQuery(input);
  // Decoding only ever shortens: no name or value can be longer than the whole input.
  size_t pieces = 1;
  for (char c : input) pieces += c == '&';
  if (parameters.size() > pieces) Fail("more parameters than pieces", input);
  for (const auto& [name, value] : parameters)
    if (name.size() > size || value.size() > size + pieces) Fail("a parameter longer than its input", name);

  // As a prefix: whatever is accepted binds a loopback address only, on a normalized path.
  try {
    const Core::ListenerPrefix p = Core::ParseListenerPrefix(std::string(input));
    if (!(p.bindHost.starts_with("127.") || p.bindHost == "::1" || p.bindHost.starts_with("::ffff:127.")))
      Fail("a prefix that binds beyond loopback", p.bindHost);
    if (p.path.empty() || p.path.front() != '/' || p.path.back() != '/') Fail("a prefix path without its slashes", p.path);
  } catch (const std::invalid_argument&) {
  }
  return 0;
}
