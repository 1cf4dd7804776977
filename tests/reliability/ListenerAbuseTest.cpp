// The local HTTP listener under abuse from real clients on loopback: oversized request lines
// and headers, thousands of parameters, invalid percent-encoding, slow clients and requests to
// other paths. Each is answered or refused cleanly, the listener keeps waiting for the one
// request it is there for, and no query value ever reaches the log.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <future>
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

class ListenerAbuse : public ::testing::Test {
 protected:
  void SetUp() override {
    engine::MainThread::SetMainThread();
    engine::DelayTimer::Clear();
    engine::MainThread::Clear();
    engine::Time::Reset();
    port = FreePort();
  }
  void TearDown() override {
    engine::DelayTimer::Clear();
    engine::MainThread::Clear();
  }

  // Frames run while the clients work on their own threads.
  template <class T>
  T Await(std::future<T>& f, const engine::Task<void>& task) {
    while (f.wait_for(2ms) != std::future_status::ready) {
      host.Step();
      EXPECT_FALSE(task.IsFaulted());
    }
    return f.get();
  }

  engine::HeadlessHost host{0.1f};
  int port = 0;
};

TEST_F(ListenerAbuse, RefusesOrAnswersCleanlyAndWaitsForTheRealRequest) {
  engine::LogCapture log;
  std::vector<QueryDictionary> received;
  auto task = HttpListenerTask::ListenAsync("http://127.0.0.1:" + std::to_string(port) + "/quor/",
                                            [&](const QueryDictionary& d) { received.push_back(d); });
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
      {"invalid encoding outside the prefix", Get("/%zz%/q%u/?a=" + s + "%")},
      {"not HTTP at all", std::string("\x16\x03\x01\x02\x00\x01\x00\x01\xfc\x03\x03", 11) + s + "\r\n\r\n"},
      {"a bare line", "\r\n\r\n"},
      {"no version", "GET /quor/?a=" + s + "\r\n\r\n"},
  };
  size_t tried = 0;
  for (const auto& a : refused) {
    SCOPED_TRACE(a.name);
    auto f = std::async(std::launch::async, [&] { return Exchange(port, a.request); });
    const Outcome o = Await(f, task);
    // A status of refusal, or a closed connection; never the page, never the callback.
    EXPECT_TRUE((o.status >= 400 && o.status < 500) || (o.status == 0 && o.closed)) << o.status;
    EXPECT_TRUE(received.empty());
    EXPECT_FALSE(task.IsCompleted());
    ++tried;
  }

  // Slow clients: more stalled connections than the server has threads, each holding a
  // request line it never finishes, plus one that sends a refused request byte by byte.
  std::vector<std::future<Outcome>> stalled;
  for (int i = 0; i < 24; ++i)
    stalled.push_back(std::async(std::launch::async, [&] { return Exchange(port, "GET /quor/?stall=" + s, 0, 0ms, 30s); }));
  auto trickle = std::async(std::launch::async, [&] { return Exchange(port, Get("/elsewhere/?t=" + s), 1, 2ms); });

  // The real request, sent slowly as well, with thousands of parameters and bad encodings.
  std::string query = "name=" + s + "&bad=%zz" + s + "%4&cut=%" + "&nul=%00" + s + "&plus=a+b%2B";
  for (int i = 0; i < 2000; ++i) query += "&r=" + std::to_string(i % 10);
  auto real = std::async(std::launch::async, [&] { return Exchange(port, Get("/quor/?" + query), 64, 1ms, 60s); });
  const Outcome answered = Await(real, task);
  const Outcome trickled = Await(trickle, task);
  for (auto& f : stalled) {
    const Outcome o = Await(f, task);
    EXPECT_TRUE(o.closed || (o.status >= 400 && o.status < 500) || o.status == 204) << o.status;
  }
  tried += stalled.size() + 2;
  while (!task.IsCompleted()) host.Step();

  EXPECT_TRUE(task.IsCompletedSuccessfully());
  EXPECT_EQ(answered.status, 200);
  EXPECT_EQ(answered.body, "You can safely close this window now.");
  // Another path gets 404; a machine slow enough for the read timeout to pass first closes it.
  EXPECT_TRUE(trickled.status == 404 || (trickled.closed && trickled.status == 0)) << trickled.status;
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
  reliability::WriteFigure("listener-abuse",
                           "listener abuse: " + std::to_string(tried) +
                               " abusive or slow clients refused or answered cleanly, then the real request answered");
}

}  // namespace
