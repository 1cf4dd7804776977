#include "HttpListenerTask.h"

#include <atomic>
#include <chrono>
#include <deque>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "HttpListenerPrefix.h"
#include "HttpListenerServer.h"
#include "engine/async/Delay.h"

namespace Quorvane {
namespace {

using Core::BoundedHttpServer;
using Core::ListenerPrefix;

std::atomic<int> g_liveServers{0};
std::mutex g_limitsMutex;
Core::HttpServerLimits g_limits;

Core::HttpServerLimits CurrentLimits() {
  std::lock_guard lock(g_limitsMutex);
  return g_limits;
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

std::exception_ptr AbortedError() {
  return std::make_exception_ptr(
      HttpListenerException(HttpListenerException::OperationAborted, "The I/O operation has been aborted."));
}

// One request handed from a connection's thread to the waiting task. That thread holds the
// connection until the task has answered or the listener stops, whichever comes first.
struct Context {
  std::string query;
  std::optional<std::string> body;  // set: answer with the page; unset: no answer
  std::promise<void> closed;
  std::once_flag closeOnce;
  void Close() {
    std::call_once(closeOnce, [this] { closed.set_value(); });
  }
};

// What the connection threads share with the task. Owned jointly by the task's handle and the
// server's own thread, so that the task can let go at once while the server winds down in the
// background: the main thread never waits for a client.
struct ListenerCore {
  explicit ListenerCore(std::string path) : path(std::move(path)), server(CurrentLimits()) { ++g_liveServers; }
  ~ListenerCore() { --g_liveServers; }

  // A connection's thread.
  httplib::Server::HandlerResponse Serve(const httplib::Request& req, httplib::Response& res) {
    const std::string& target = req.target.empty() ? req.path : req.target;
    auto query = Core::QueryOnPrefix(target, path);
    if (!query) {
      res.status = 404;  // not under the prefix: not ours, and the wait goes on
      return httplib::Server::HandlerResponse::Handled;
    }
    auto context = std::make_shared<Context>();
    context->query = std::move(*query);
    auto closed = context->closed.get_future();
    {
      std::lock_guard lock(mutex);
      if (stopped) {
        context->Close();
      } else {
        handed.push_back(context);
        if (waiting) {
          auto source = std::move(*waiting);
          waiting.reset();
          source.TrySetResult(context);
        } else {
          queued.push_back(context);
        }
      }
    }
    closed.wait();  // Stop closes every context it has seen, so this always ends
    if (context->body) {
      res.status = 200;
      res.set_content(*context->body, "text/plain");
    } else {
      res.status = 204;  // the wait ended without an answer
    }
    return httplib::Server::HandlerResponse::Handled;
  }

  const std::string path;
  BoundedHttpServer server;
  std::atomic<bool> listenEnded{false};
  std::mutex mutex;  // held briefly: never across a network operation
  bool stopped = false;
  std::deque<std::shared_ptr<Context>> queued;   // arrived, not yet taken by the task
  std::vector<std::shared_ptr<Context>> handed;  // every context made, to be closed on stop
  std::optional<engine::TaskCompletionSource<std::shared_ptr<Context>>> waiting;
};

class Listener {
 public:
  explicit Listener(const ListenerPrefix& prefix) : core_(std::make_shared<ListenerCore>(prefix.path)) {
    ListenerCore* core = core_.get();
    core->server.set_pre_routing_handler(
        [core](const httplib::Request& req, httplib::Response& res) { return core->Serve(req, res); });
    if (!core->server.bind_to_port(prefix.bindHost, prefix.port))
      throw std::runtime_error("HttpListenerTask: cannot listen on " + prefix.bindHost + ":" + std::to_string(prefix.port));
    // The server's thread keeps the core alive until every connection thread has ended; it is
    // never joined, so stopping costs the caller nothing.
    std::thread([core = core_] {
      core->server.listen_after_bind();
      core->listenEnded = true;
    }).detach();
    // The server ignores a stop that comes before its accept loop runs, and would then listen
    // for ever; so the listener counts as started only once that loop is running.
    while (!core->server.is_running() && !core->listenEnded) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ~Listener() { Stop(); }
  Listener(const Listener&) = delete;
  Listener& operator=(const Listener&) = delete;

  engine::Task<std::shared_ptr<Context>> GetContextAsync() {
    std::lock_guard lock(core_->mutex);
    if (core_->stopped) return engine::Task<std::shared_ptr<Context>>::FromException(AbortedError());
    if (!core_->queued.empty()) {
      auto c = core_->queued.front();
      core_->queued.pop_front();
      return engine::Task<std::shared_ptr<Context>>::FromResult(std::move(c));
    }
    core_->waiting.emplace();
    return core_->waiting->GetTask();
  }

  // Any thread; safe to call again. Closes the listening socket at once and releases every
  // connection waiting for an answer; the connection threads end on their own.
  void Stop() {
    std::vector<std::shared_ptr<Context>> open;
    std::optional<engine::TaskCompletionSource<std::shared_ptr<Context>>> waiting;
    {
      std::lock_guard lock(core_->mutex);
      if (core_->stopped) return;
      core_->stopped = true;
      core_->queued.clear();
      open.swap(core_->handed);
      waiting.swap(core_->waiting);
    }
    for (auto& c : open) c->Close();
    if (waiting) waiting->TrySetException(AbortedError());
    core_->server.stop();
  }

 private:
  std::shared_ptr<ListenerCore> core_;
};

}  // namespace

int HttpListenerTask::LiveServers() { return g_liveServers.load(); }

void HttpListenerTask::SetLimits(const Core::HttpServerLimits& limits) {
  std::lock_guard lock(g_limitsMutex);
  g_limits = limits;
}
Core::HttpServerLimits HttpListenerTask::Limits() { return CurrentLimits(); }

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
                                                 std::stop_token stop) {
  const ListenerPrefix prefix = Core::ParseListenerPrefix(url);
  // Owned by this frame: stopped however the wait ends, also when the frame is torn down
  // unfinished (connections handed over meanwhile are released then).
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
