// The local HTTP listener under abuse from real clients on loopback: oversized request lines
// and headers, thousands of parameters, invalid percent-encoding, slow and idle clients and
// requests to other paths. Each is answered or refused cleanly, the listener keeps waiting for
// the one request it is there for, no client holds it or the frame up, and no query value
// ever reaches the log. The checks wait for events (with safety bounds far above the need),
// never for a moment of the wall clock.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <future>
#include <memory>
#include <optional>
#include <thread>

#include "HttpListenerTask.h"
#include "Reliability.h"
#include "core/FreePort.h"
#include "engine/HeadlessHost.h"
#include "engine/Log.h"
#include "engine/MainThread.h"
#include "engine/async/Delay.h"

namespace {

using namespace std::chrono_literals;
using Quorvane::HttpListenerTask;
using Quorvane::QueryDictionary;

// Appears in every query value; must never appear in the log.
constexpr const char* kSecret = "s3cr3tV4lue";

using coretest::FreePort;

int Connect(int port, int attempts = 100) {
  for (int attempt = 0; attempt < attempts; ++attempt) {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<uint16_t>(port));
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0) return fd;
    ::close(fd);
    std::this_thread::sleep_for(20ms);
  }
  return -1;
}

struct Outcome {
  int status = 0;       // of the answer's status line; 0: none
  bool closed = false;  // the server closed the connection
  std::string body;
};

// Reads the answer until the server closes or `patience` passes.
Outcome ReadAnswer(int fd, std::chrono::milliseconds patience) {
  Outcome out;
  std::string got;
  const auto deadline = std::chrono::steady_clock::now() + patience;
  char buf[4096];
  while (std::chrono::steady_clock::now() < deadline) {
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, 50) <= 0) continue;
    const ssize_t n = ::recv(fd, buf, sizeof buf, 0);
    if (n <= 0) {
      out.closed = true;
      break;
    }
    got.append(buf, static_cast<size_t>(n));
    // One answer is all we wait for; a kept-alive connection does not close by itself.
    const size_t headEnd = got.find("\r\n\r\n");
    if (headEnd != std::string::npos) {
      const size_t cl = got.find("Content-Length: ");
      const size_t length = cl == std::string::npos || cl > headEnd ? 0 : std::stoul(got.substr(cl + 16));
      if (got.size() >= headEnd + 4 + length) break;
    }
  }
  if (got.rfind("HTTP/1.", 0) == 0 && got.size() > 12) out.status = std::atoi(got.c_str() + 9);
  if (const size_t b = got.find("\r\n\r\n"); b != std::string::npos) out.body = got.substr(b + 4);
  return out;
}

// Sends `request` whole, or in pieces of `chunk` bytes with `gap` between them.
Outcome Exchange(int port, const std::string& request, size_t chunk = 0, std::chrono::milliseconds gap = 0ms,
                 std::chrono::milliseconds patience = 20s) {
  const int fd = Connect(port);
  if (fd < 0) return {};
  if (chunk == 0) chunk = request.size();
  for (size_t at = 0; at < request.size(); at += chunk) {
    // The server may refuse and close before it has read everything: that is a clean refusal.
    if (::send(fd, request.data() + at, std::min(chunk, request.size() - at), MSG_NOSIGNAL) < 0) break;
    if (gap.count()) std::this_thread::sleep_for(gap);
  }
  Outcome out = ReadAnswer(fd, patience);
  ::close(fd);
  return out;
}

std::string Get(const std::string& target, const std::string& headers = "") {
  return "GET " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\n" + headers + "Connection: close\r\n\r\n";
}

// A client that sends `start` and then one byte every `gap`, for ever: until the server closes
// the connection or the test lets it go.
class TrickleClient {
 public:
  TrickleClient(int port, std::string start, std::chrono::milliseconds gap) {
    thread_ = std::thread([this, port, start = std::move(start), gap] {
      const int fd = Connect(port);
      if (fd < 0) {
        done_ = true;
        return;
      }
      bool ok = ::send(fd, start.data(), start.size(), MSG_NOSIGNAL) >= 0;
      connected_ = true;
      auto nextByte = std::chrono::steady_clock::now() + gap;
      while (ok && !release_) {
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, 20) > 0) {
          char c;
          if (::recv(fd, &c, 1, MSG_DONTWAIT) <= 0) break;  // the server let go of us (or answered)
        }
        if (std::chrono::steady_clock::now() >= nextByte) {
          ok = ::send(fd, "a", 1, MSG_NOSIGNAL) == 1;
          nextByte += gap;
        }
      }
      closedByServer_ = !release_;
      ::close(fd);
      done_ = true;
    });
  }
  ~TrickleClient() {
    Release();
    thread_.join();
  }
  void Release() { release_ = true; }
  bool Connected() const { return connected_; }
  bool Done() const { return done_; }
  bool ClosedByServer() const { return done_ && closedByServer_; }

 private:
  std::thread thread_;
  std::atomic<bool> connected_{false}, release_{false}, done_{false}, closedByServer_{false};
};

// Waits for `condition`, for at most a bound no working run comes near.
template <class F>
bool Eventually(F condition, std::chrono::seconds bound = 120s) {
  const auto giveUp = std::chrono::steady_clock::now() + bound;
  while (!condition()) {
    if (std::chrono::steady_clock::now() > giveUp) return false;
    std::this_thread::sleep_for(5ms);
  }
  return true;
}

class ListenerAbuse : public ::testing::Test {
 protected:
  void SetUp() override {
    engine::MainThread::SetMainThread();
    engine::DelayTimer::Clear();
    engine::MainThread::Clear();
    engine::Time::Reset();
    port = FreePort();
    limits = HttpListenerTask::Limits();
  }
  void TearDown() override {
    engine::DelayTimer::Clear();
    engine::MainThread::Clear();
    HttpListenerTask::SetLimits(limits);
    // Every server winds down, whatever its clients did.
    EXPECT_TRUE(Eventually([] { return HttpListenerTask::LiveServers() == 0; })) << HttpListenerTask::LiveServers();
  }

  // Frames run while the clients work on their own threads.
  template <class T>
  T Await(std::future<T>& f, const engine::Task<void>& task) {
    const auto giveUp = std::chrono::steady_clock::now() + 120s;
    while (f.wait_for(2ms) != std::future_status::ready) {
      host.Step();
      EXPECT_FALSE(task.IsFaulted());
      if (std::chrono::steady_clock::now() > giveUp) {
        ADD_FAILURE() << "no outcome";
        break;
      }
    }
    return f.get();
  }
  void RunUntilEnded(const engine::Task<void>& task) {
    const auto giveUp = std::chrono::steady_clock::now() + 120s;
    while (!task.IsCompleted() && std::chrono::steady_clock::now() < giveUp) {
      host.Step();
      std::this_thread::sleep_for(1ms);
    }
    ASSERT_TRUE(task.IsCompleted());
  }
  std::string Prefix() const { return "http://127.0.0.1:" + std::to_string(port) + "/quor/"; }

  engine::HeadlessHost host{0.1f};
  int port = 0;
  Quorvane::Core::HttpServerLimits limits;
};

TEST_F(ListenerAbuse, RefusesOrAnswersCleanlyAndWaitsForTheRealRequest) {
  engine::LogCapture log;
  std::vector<QueryDictionary> received;
  auto task = HttpListenerTask::ListenAsync(Prefix(), [&](const QueryDictionary& d) { received.push_back(d); });
  const std::string s = kSecret;

  std::string manyParams;  // beyond what a request line may carry
  for (int i = 0; i < 20000; ++i) manyParams += "k" + std::to_string(i) + "=" + s + "&";
  std::string manyHeaders;
  for (int i = 0; i < 3000; ++i) manyHeaders += "X-Filler-" + std::to_string(i) + ": " + s + "\r\n";

  struct Abuse {
    const char* name;
    std::string request;
  };
  const std::vector<Abuse> refused = {
      {"oversized request line", Get("/quor/?" + manyParams)},
      {"oversized header", Get("/quor/?a=" + s, "X-Big: " + std::string(200000, 'h') + "\r\n")},
      {"thousands of headers", Get("/other/?a=" + s, manyHeaders)},
      {"a huge announced body", "POST /other/?a=" + s + " HTTP/1.1\r\nHost: x\r\nContent-Length: 1000000000\r\n\r\nabc"},
      {"another path", Get("/other/?a=" + s)},
      {"a path that only starts like the prefix", Get("/quorum/?a=" + s)},
      {"a path that climbs out of the prefix", Get("/quor/../../etc/passwd?x=" + s)},
      {"an encoded climb out of the prefix", Get("/quor/%2e%2e/%2E%2E/etc/passwd?x=" + s)},
      {"a climb above the root", Get("/../quor/?x=" + s)},
      {"invalid encoding outside the prefix", Get("/%zz%/q%u/?a=" + s + "%")},
      {"not HTTP at all", std::string("\x16\x03\x01\x02\x00\x01\x00\x01\xfc\x03\x03", 11) + s + "\r\n\r\n"},
      {"a bare line", "\r\n\r\n"},
      {"no version", "GET /quor/?a=" + s + "\r\n\r\n"},
  };
  size_t tried = 0;
  for (const auto& a : refused) {
    SCOPED_TRACE(a.name);
    auto f = std::async(std::launch::async, [&] { return Exchange(port, a.request, 0, 0ms, 120s); });
    const Outcome o = Await(f, task);
    // A status of refusal, or a closed connection; never the page, never the callback.
    EXPECT_TRUE((o.status >= 400 && o.status < 500) || (o.status == 0 && o.closed)) << o.status;
    EXPECT_TRUE(received.empty());
    EXPECT_FALSE(task.IsCompleted());
    ++tried;
  }

  // The real request, with thousands of parameters and bad encodings, on a path that wanders
  // but stays under the prefix.
  std::string query = "name=" + s + "&bad=%zz" + s + "%4&cut=%" + "&nul=%00" + s + "&plus=a+b%2B";
  for (int i = 0; i < 2000; ++i) query += "&r=" + std::to_string(i % 10);
  auto real = std::async(std::launch::async, [&] { return Exchange(port, Get("/quor/x/./../?" + query), 0, 0ms, 120s); });
  const Outcome answered = Await(real, task);
  ++tried;
  RunUntilEnded(task);

  EXPECT_TRUE(task.IsCompletedSuccessfully());
  EXPECT_EQ(answered.status, 200);
  EXPECT_EQ(answered.body, "You can safely close this window now.");
  ASSERT_EQ(received.size(), 1u);
  const QueryDictionary& d = received[0];
  EXPECT_EQ(d.at("name"), s);
  EXPECT_EQ(d.at("bad"), "%zz" + s + "%4");
  EXPECT_EQ(d.at("cut"), "%");
  EXPECT_EQ(d.at("nul"), std::string(1, '\0') + s);
  EXPECT_EQ(d.at("plus"), "a b+");
  EXPECT_EQ(std::count(d.at("r").begin(), d.at("r").end(), ','), 1999);

  for (const auto& e : log.Entries()) EXPECT_EQ(e.message.find(kSecret), std::string::npos) << e.message;
  // Nothing listens any more.
  const int late = Connect(port, 1);
  EXPECT_LT(late, 0);
  if (late >= 0) ::close(late);
  reliability::WriteFigure("listener-abuse", "listener abuse: " + std::to_string(tried) +
                                                 " abusive clients refused or answered cleanly, then the real request answered");
}

// More slow clients than a pool of workers would have, each sending a byte now and then and
// never finishing, and idle connections that send nothing: the real request is still answered,
// and the server drops every one of them by itself.
TEST_F(ListenerAbuse, SlowAndIdleClientsNeverHoldBackTheRealRequest) {
  const std::string s = kSecret;
  std::vector<QueryDictionary> received;
  auto task = HttpListenerTask::ListenAsync(Prefix(), [&](const QueryDictionary& d) { received.push_back(d); });
  std::vector<std::unique_ptr<TrickleClient>> slow;
  for (int i = 0; i < 24; ++i)
    slow.push_back(std::make_unique<TrickleClient>(port, "GET /quor/?stall=" + s, i % 2 ? 50ms : 200ms));
  for (int i = 0; i < 8; ++i) slow.push_back(std::make_unique<TrickleClient>(port, "", 24h));  // idle
  ASSERT_TRUE(Eventually([&] { return std::all_of(slow.begin(), slow.end(), [](auto& c) { return c->Connected(); }); }));

  auto real = std::async(std::launch::async, [&] { return Exchange(port, Get("/quor/?real=1"), 0, 0ms, 120s); });
  const Outcome answered = Await(real, task);
  RunUntilEnded(task);
  EXPECT_TRUE(task.IsCompletedSuccessfully());
  EXPECT_EQ(answered.status, 200);
  EXPECT_EQ(received, (std::vector<QueryDictionary>{{{"real", "1"}}}));
  for (size_t i = 0; i < slow.size(); ++i) {
    EXPECT_TRUE(Eventually([&] { return slow[i]->Done(); })) << i;
    EXPECT_TRUE(slow[i]->ClosedByServer()) << i;
  }
  reliability::WriteFigure("listener-slow-clients",
                           "listener: " + std::to_string(slow.size()) +
                               " slow or idle clients dropped by the server, the real request answered meanwhile");
}

// The frame in which the wait ends never waits for a client: a client that keeps a
// connection busy (here with no deadline at all) is still connected when that frame is over.
TEST_F(ListenerAbuse, TheFrameThatEndsTheWaitNeverWaitsForAClient) {
  auto patient = limits;
  patient.readDeadline = std::chrono::hours(1);
  HttpListenerTask::SetLimits(patient);
  auto task = HttpListenerTask::ListenAsync(Prefix(), nullptr);
  TrickleClient slow(port, "GET /elsewhere/ HTTP/1.1\r\nX-Slow: ", 50ms);
  ASSERT_TRUE(Eventually([&] { return slow.Connected(); }));
  auto real = std::async(std::launch::async, [&] { return Exchange(port, Get("/quor/?k=v"), 0, 0ms, 120s); });
  EXPECT_EQ(Await(real, task).status, 200);
  RunUntilEnded(task);
  EXPECT_TRUE(task.IsCompletedSuccessfully());
  EXPECT_FALSE(slow.Done());  // the frame did not wait for it
  EXPECT_EQ(HttpListenerTask::LiveServers(), 1);  // its connection winds down in the background
  slow.Release();
  EXPECT_TRUE(Eventually([] { return HttpListenerTask::LiveServers() == 0; }));
}

// The request is handed over, then the frame that was to receive it is torn down before it
// resumes (the posted continuation is dropped): the connection is released and the server ends.
TEST_F(ListenerAbuse, AWaitTornDownAfterTheHandOverReleasesTheRequest) {
  bool called = false;
  std::optional<engine::Task<void>> task =
      HttpListenerTask::ListenAsync(Prefix(), [&](const QueryDictionary&) { called = true; });
  host.RunSeconds(1.5f);  // past the pause: waiting for a request
  ASSERT_EQ(engine::MainThread::Pending(), 0u);
  auto reply = std::async(std::launch::async, [&] { return Exchange(port, Get("/quor/?k=v"), 0, 0ms, 120s); });
  ASSERT_TRUE(Eventually([] { return engine::MainThread::Pending() > 0; }));  // the hand-over posted the resume
  engine::MainThread::Clear();  // the frame goes without ever resuming
  task.reset();
  ASSERT_EQ(reply.wait_for(120s), std::future_status::ready);
  const Outcome o = reply.get();
  EXPECT_TRUE(o.status == 204 || (o.status == 0 && o.closed)) << o.status;
  EXPECT_FALSE(called);
  EXPECT_TRUE(Eventually([] { return HttpListenerTask::LiveServers() == 0; }));
}

}  // namespace
