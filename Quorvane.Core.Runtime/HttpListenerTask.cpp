#include "HttpListenerTask.h"

#include <httplib.h>

#include <atomic>
#include <chrono>
#include <deque>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

#include "engine/async/Delay.h"

namespace Quorvane {
namespace {

struct Prefix {
  std::string bindHost;
  int port = 80;
  std::string path;  // starts and ends with '/'
};

// "http://host[:port]/path/". Only plain http: the listener has no certificate to serve.
Prefix ParsePrefix(const std::string& url, bool allowWildcardHost) {
  const std::string scheme = "http://";
  if (url.compare(0, scheme.size(), scheme) != 0)
    throw std::invalid_argument("HttpListenerTask: only http:// prefixes are served: " + url);
  const size_t hostStart = scheme.size();
  const size_t slash = url.find('/', hostStart);
  if (slash == std::string::npos || url.back() != '/')
    throw std::invalid_argument("HttpListenerTask: a prefix ends with '/': " + url);
  std::string authority = url.substr(hostStart, slash - hostStart);
  Prefix p;
  p.path = url.substr(slash);

  std::string host = authority, port;
  if (!authority.empty() && authority.front() == '[') {  // [v6 address]
    const size_t close = authority.find(']');
    if (close == std::string::npos) throw std::invalid_argument("HttpListenerTask: bad host in " + url);
    host = authority.substr(1, close - 1);
    if (close + 1 < authority.size()) {
      if (authority[close + 1] != ':') throw std::invalid_argument("HttpListenerTask: bad host in " + url);
      port = authority.substr(close + 2);
    }
  } else if (const size_t colon = authority.rfind(':'); colon != std::string::npos) {
    host = authority.substr(0, colon);
    port = authority.substr(colon + 1);
  }
  if (!port.empty()) {
    size_t used = 0;
    int value = -1;
    try {
      value = std::stoi(port, &used);
    } catch (const std::exception&) {
    }
    if (used != port.size() || value < 1 || value > 65535) throw std::invalid_argument("HttpListenerTask: bad port in " + url);
    p.port = value;
  }

  if (host == "*" || host == "+") {
    if (!allowWildcardHost)
      throw std::invalid_argument("HttpListenerTask: a wildcard host listens on every interface; refused: " + url);
    p.bindHost = "0.0.0.0";
  } else if (host == "localhost") {
    p.bindHost = "127.0.0.1";
  } else if (!host.empty() && host.find_first_not_of("0123456789.:abcdefABCDEF") == std::string::npos) {
    p.bindHost = host;  // a literal address names exactly that interface
  } else {
    throw std::invalid_argument("HttpListenerTask: the host must be localhost or an address: " + url);
  }
  return p;
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::string Decode(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '+') {
      out += ' ';
    } else if (s[i] == '%' && i + 2 < s.size() && HexDigit(s[i + 1]) >= 0 && HexDigit(s[i + 2]) >= 0) {
      out += static_cast<char>(HexDigit(s[i + 1]) * 16 + HexDigit(s[i + 2]));
      i += 2;
    } else {
      out += s[i];
    }
  }
  return out;
}

// One request handed from a server thread to the waiting task. The server thread holds the
// connection until the task has answered (or the listener stops).
struct Context {
  std::string query;
  std::optional<std::string> body;  // set: answer with the page; unset: no answer
  std::promise<void> closed;
  std::once_flag closeOnce;
  void Close() {
    std::call_once(closeOnce, [this] { closed.set_value(); });
  }
};

class Listener {
 public:
  Listener(const Prefix& prefix) : path_(prefix.path) {
    server_.set_pre_routing_handler([this](const httplib::Request& req, httplib::Response& res) { return Serve(req, res); });
    if (!server_.bind_to_port(prefix.bindHost, prefix.port))
      throw std::runtime_error("HttpListenerTask: cannot listen on " + prefix.bindHost + ":" + std::to_string(prefix.port));
    thread_ = std::thread([this] {
      server_.listen_after_bind();
      listenEnded_ = true;
    });
    // The server ignores a stop that comes before its accept loop runs, and would then listen
    // for ever; so the listener counts as started only once that loop is running.
    while (!server_.is_running() && !listenEnded_) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ~Listener() { Stop(); }

  engine::Task<std::shared_ptr<Context>> GetContextAsync() {
    std::lock_guard lock(mutex_);
    if (stopped_) return Aborted();
    if (!queued_.empty()) {
      auto c = queued_.front();
      queued_.pop_front();
      return engine::Task<std::shared_ptr<Context>>::FromResult(std::move(c));
    }
    waiting_.emplace();
    return waiting_->GetTask();
  }

  // Any thread; safe to call again.
  void Stop() {
    std::deque<std::shared_ptr<Context>> unanswered;
    std::optional<engine::TaskCompletionSource<std::shared_ptr<Context>>> waiting;
    {
      std::lock_guard lock(mutex_);
      if (stopped_ && !thread_.joinable()) return;
      stopped_ = true;
      unanswered.swap(queued_);
      waiting.swap(waiting_);
    }
    for (auto& c : unanswered) c->Close();
    if (waiting)
      waiting->TrySetException(std::make_exception_ptr(
          HttpListenerException(HttpListenerException::OperationAborted, "The I/O operation has been aborted.")));
    server_.stop();
    if (thread_.joinable() && thread_.get_id() != std::this_thread::get_id()) thread_.join();
  }

 private:
  static engine::Task<std::shared_ptr<Context>> Aborted() {
    return engine::Task<std::shared_ptr<Context>>::FromException(std::make_exception_ptr(
        HttpListenerException(HttpListenerException::OperationAborted, "The I/O operation has been aborted.")));
  }

  httplib::Server::HandlerResponse Serve(const httplib::Request& req, httplib::Response& res) {
    const std::string& target = req.target.empty() ? req.path : req.target;
    if (target.compare(0, path_.size(), path_) != 0) {
      res.status = 404;  // not under the prefix: not ours, and the wait goes on
      return httplib::Server::HandlerResponse::Handled;
    }
    auto context = std::make_shared<Context>();
    if (const size_t q = target.find('?'); q != std::string::npos) context->query = target.substr(q + 1);
    auto closed = context->closed.get_future();
    {
      std::lock_guard lock(mutex_);
      if (stopped_) {
        context->Close();
      } else if (waiting_) {
        auto source = std::move(*waiting_);
        waiting_.reset();
        source.TrySetResult(context);
      } else {
        queued_.push_back(context);
      }
    }
    closed.wait();
    if (context->body) {
      res.status = 200;
      res.set_content(*context->body, "text/plain");
    } else {
      res.status = 204;  // the wait ended without an answer
    }
    return httplib::Server::HandlerResponse::Handled;
  }

  const std::string path_;
  httplib::Server server_;
  std::thread thread_;
  std::atomic<bool> listenEnded_{false};
  std::mutex mutex_;
  bool stopped_ = false;
  std::deque<std::shared_ptr<Context>> queued_;
  std::optional<engine::TaskCompletionSource<std::shared_ptr<Context>>> waiting_;
};

}  // namespace

QueryDictionary HttpListenerTask::ParseQuery(std::string_view query) {
  QueryDictionary out;
  while (!query.empty()) {
    const size_t amp = query.find('&');
    const std::string_view pair = query.substr(0, amp);
    query = amp == std::string_view::npos ? std::string_view{} : query.substr(amp + 1);
    if (pair.empty()) continue;
    const size_t eq = pair.find('=');
    // "name=value"; a bare "value" has no name.
    std::string name = eq == std::string_view::npos ? std::string() : Decode(pair.substr(0, eq));
    std::string value = Decode(eq == std::string_view::npos ? pair : pair.substr(eq + 1));
    auto it = out.find(name);
    if (it == out.end()) out.emplace(std::move(name), std::move(value));
    else it->second += "," + value;
  }
  return out;
}

engine::Task<void> HttpListenerTask::ListenAsync(std::string url, std::function<void(const QueryDictionary&)> callback,
                                                 std::stop_token stop, bool allowWildcardHost) {
  const Prefix prefix = ParsePrefix(url, allowWildcardHost);
  // Owned by this frame: stopped (and its threads joined) however the wait ends.
  auto listener = std::make_shared<Listener>(prefix);
  std::stop_callback onStop(stop, [weak = std::weak_ptr<Listener>(listener)] {
    if (auto l = weak.lock()) l->Stop();
  });

  while (true) {
    co_await engine::Delay(1.0);
    std::shared_ptr<Context> context;
    try {
      context = co_await listener->GetContextAsync();
    } catch (const HttpListenerException& e) {
      if (e.ErrorCode == HttpListenerException::OperationAborted) break;
      continue;
    }
    if (!context) continue;
    const QueryDictionary parameters = ParseQuery(context->query);
    if (parameters.empty()) {
      context->Close();
      break;
    }
    try {
      context->body = AnswerText;
      if (callback) callback(parameters);
    } catch (...) {
      context->Close();
      throw;
    }
    context->Close();
    break;
  }
  listener->Stop();
}

}  // namespace Quorvane
