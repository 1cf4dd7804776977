// The one-shot local HTTP listener, answered by a real HTTP client over loopback.
#include "HttpListenerTask.h"

#include "HttpListenerPrefix.h"

#include <httplib.h>

#include <chrono>
#include <future>
#include <thread>

#include "CoreTest.h"
#include "FreePort.h"

using namespace Quorvane;
using engine::Task;

namespace {

using coretest::FreePort;

// Plays both ends of the listener: the test's thread steps the frames that the listening task
// needs, while a client thread sends a real request over loopback and hands its Reply back through
// a future. An accepted request is answered only as frames run, so a test runs them until the task
// has ended and then reads the reply. Requests refused with 404 need no frames. The last tests
// call the prefix, path and query parsers directly, without a socket.
struct Reply {
  int status = -1;  // -1: no connection
  std::string body, contentType;
};

class HttpListenerTaskTest : public coretest::CoreTest {
 protected:
  void SetUp() override {
    CoreTest::SetUp();
    port = FreePort();
    prefix = "http://127.0.0.1:" + std::to_string(port) + "/quor/";
  }

  // Sends one request from another thread while the frames run.
  std::future<Reply> Request(const std::string& target) {
    // A future from std::async waits for its thread when destroyed. A test that leaves early
    // therefore still joins the client before the fixture goes away, which keeps the captured this
    // valid.
    return std::async(std::launch::async, [this, target] {
      httplib::Client client("127.0.0.1", port);
      client.set_connection_timeout(5);
      client.set_read_timeout(120);  // a safety bound only: the answer waits for frames
      Reply r;
      // The server may not be accepting yet when the client starts, so a request without a
      // response is repeated after 20 ms, up to 50 times. A response with any status ends the
      // loop, including 204 and 404.
      for (int attempt = 0; attempt < 50; ++attempt) {
        if (auto res = client.Get(target)) {
          r.status = res->status;
          r.body = res->body;
          r.contentType = res->get_header_value("Content-Type");
          return r;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
      }
      return r;
    });
  }

  // Frames until `task` ends (with a safety bound in real time far above the need).
  void RunUntilEnded(const Task<void>& task) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    while (!task.IsCompleted() && std::chrono::steady_clock::now() < deadline) {
      host.Step();
      // Gives the client and server threads real time between frames; without it the frame clock
      // would run far ahead of them.
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
  }

  // Any HTTP response counts as listening, whatever its status. Call this only after the task has
  // ended: the target lies under the prefix, so a listener still waiting would take it as its one
  // request.
  bool Listening() {
    httplib::Client client("127.0.0.1", port);
    client.set_connection_timeout(1);
    return static_cast<bool>(client.Get("/quor/"));
  }

  int port = 0;
  std::string prefix;
};

TEST_F(HttpListenerTaskTest, OneRequestWithParametersIsAnsweredReportedAndEndsTheWait) {
  // Values of a repeated name are joined with commas in the order they arrive, even with another
  // name in between, so z=last and z=again give "last,again". Percent escapes are decoded to
  // bytes: %C3%BC becomes the two UTF-8 bytes of one letter, and %20 a space.
  const struct {
    const char* query;
    QueryDictionary expected;
  } cases[] = {
      {"?p=1&q=2", {{"p", "1"}, {"q", "2"}}},
      {"?a=1&a=2", {{"a", "1,2"}}},
      {"?z=last&name=J%C3%BCrgen%20K&z=again", {{"z", "last,again"}, {"name", "J\xC3\xBCrgen K"}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.query);
    // A new port for each round keeps the socket of the round before out of the way.
    port = FreePort();
    prefix = "http://127.0.0.1:" + std::to_string(port) + "/quor/";
    std::vector<QueryDictionary> received;
    bool onMain = false;
    float answeredAt = -1.0f;
    auto task = HttpListenerTask::ListenAsync(prefix, [&](const QueryDictionary& d) {
      received.push_back(d);
      onMain = engine::MainThread::IsMainThread();
      answeredAt = engine::Time::unscaledTime;
    });
    // No frame has run since the listener started, so this is the clock value at its start.
    const float startedAt = engine::Time::unscaledTime;
    auto reply = Request(std::string("/quor/") + c.query);
    // The frames must run before reply.get(). Waiting for the reply first would block the only
    // thread that steps them, and the answer would not come.
    RunUntilEnded(task);
    ASSERT_TRUE(task.IsCompletedSuccessfully());
    const Reply r = reply.get();
    EXPECT_EQ(r.status, 200);
    EXPECT_EQ(r.body, "You can safely close this window now.");
    EXPECT_EQ(r.contentType, "text/plain");
    ASSERT_EQ(received.size(), 1u);
    EXPECT_EQ(received[0], c.expected);
    EXPECT_TRUE(onMain);
    // The host's steps of 0.1 are not exact in binary, so their sum may fall slightly short of one
    // second; the tolerance covers that.
    EXPECT_GE(answeredAt - startedAt, 1.0f - 1e-4f);  // the pause comes before every wait
    EXPECT_FALSE(Listening());
  }
}

TEST_F(HttpListenerTaskTest, ARequestWithoutParametersEndsTheWaitSilently) {
  bool called = false;
  auto task = HttpListenerTask::ListenAsync(prefix, [&](const QueryDictionary&) { called = true; });
  auto reply = Request("/quor/page");
  RunUntilEnded(task);
  EXPECT_TRUE(task.IsCompletedSuccessfully());
  const Reply r = reply.get();
  // Without parameters there is nothing to report, and the client gets the empty 204 answer in
  // place of the closing text.
  EXPECT_EQ(r.status, 204);
  EXPECT_TRUE(r.body.empty());
  EXPECT_FALSE(called);
  EXPECT_FALSE(Listening());
}

TEST_F(HttpListenerTaskTest, RequestsOutsideThePrefixAreNotTheOneItWaitsFor) {
  QueryDictionary got;
  auto task = HttpListenerTask::ListenAsync(prefix, [&](const QueryDictionary& d) { got = d; });
  // get() returns although no frame is stepped, so the refusal does not depend on the task, which
  // goes on waiting.
  EXPECT_EQ(Request("/other/?x=1").get().status, 404);
  // Shares its first letters with /quor/ but is a different path segment, so a bare comparison of
  // leading characters would be wrong.
  EXPECT_EQ(Request("/quorum/?x=1").get().status, 404);
  EXPECT_EQ(Request("/quor/../../etc/passwd?x=1").get().status, 404);
  auto reply = Request("/quor/sub/?y=2");
  RunUntilEnded(task);
  EXPECT_EQ(reply.get().status, 200);
  // None of the refused requests left its x=1 here; only the request in a sub-folder of the prefix
  // reached the callback.
  EXPECT_EQ(got, (QueryDictionary{{"y", "2"}}));
}

TEST_F(HttpListenerTaskTest, StoppingFromElsewhereEndsTheWaitInOrder) {
  std::stop_source stop;
  bool called = false;
  auto task = HttpListenerTask::ListenAsync(prefix, [&](const QueryDictionary&) { called = true; }, stop.get_token());
  // The listener pauses for one second before it waits, and 1.5 seconds of frames take it past
  // that pause.
  host.RunSeconds(1.5f);  // now waiting for a request
  // The join makes sure that request_stop, with the stop callbacks it runs on that thread, has
  // returned before the frames go on.
  std::thread([&] { stop.request_stop(); }).join();
  RunUntilEnded(task);
  // A stop counts as a normal end, not as a cancelled or failed task.
  EXPECT_TRUE(task.IsCompletedSuccessfully());
  EXPECT_FALSE(called);
  EXPECT_FALSE(Listening());
}

// A stop that arrives while the server thread is still starting must not be lost (the
// listener would otherwise wait for ever).
TEST_F(HttpListenerTaskTest, AStopRightAfterTheStartEndsTheWait) {
  // The outcome depends on thread timing, so one round proves little. All rounds use the same
  // prefix, so each one also needs the port to be free again after the last.
  for (int i = 0; i < 50; ++i) {
    std::stop_source stop;
    auto task = HttpListenerTask::ListenAsync(prefix, nullptr, stop.get_token());
    std::thread([&] { stop.request_stop(); }).join();
    RunUntilEnded(task);
    ASSERT_TRUE(task.IsCompletedSuccessfully()) << "round " << i;
    ASSERT_FALSE(Listening());
  }
}

TEST_F(HttpListenerTaskTest, ACallbackFailureStillAnswersAndFailsTheTask) {
  auto task = HttpListenerTask::ListenAsync(prefix, [](const QueryDictionary&) { throw std::runtime_error("cb"); });
  auto reply = Request("/quor/?k=v");
  RunUntilEnded(task);
  EXPECT_TRUE(task.IsFaulted());
  // The client gets the usual answer even though the callback threw; the failure shows only in the
  // task.
  EXPECT_EQ(reply.get().body, "You can safely close this window now.");
  EXPECT_FALSE(Listening());
}

TEST_F(HttpListenerTaskTest, OnlyTheNamedHostIsBound) {
  const std::string port_ = std::to_string(port);
  // Every host that reaches beyond this device is refused, not only the wildcards.
  for (const std::string& url : std::vector<std::string>{
           "http://*:" + port_ + "/", "http://+:" + port_ + "/", "http://0.0.0.0:" + port_ + "/", "http://[::]:" + port_ + "/",
           "http://10.0.0.7:" + port_ + "/", "http://[::ffff:10.0.0.7]:" + port_ + "/", "http://example.com:" + port_ + "/",
           "https://127.0.0.1:" + port_ + "/", "http://127.0.0.1:" + port_ + "/no-slash", "http://127.0.0.1:99999/",
           "http://127.0.0.1:" + port_ + "/../up/"}) {
    SCOPED_TRACE(url);
    auto task = HttpListenerTask::ListenAsync(url, nullptr);
    // The task has failed before any frame runs. The test must stop here otherwise, because the
    // next line takes the first failure from the list.
    ASSERT_TRUE(task.IsFaulted());
    EXPECT_THROW(std::rethrow_exception(task.Failures().front()), std::invalid_argument);
  }
  auto local = HttpListenerTask::ListenAsync("http://localhost:" + port_ + "/", nullptr);
  // Still pending, so this URL passed the checks that failed the ones above at once.
  EXPECT_FALSE(local.IsCompleted());
  auto reply = Request("/?done=1");  // localhost is the loopback address
  RunUntilEnded(local);
  EXPECT_TRUE(local.IsCompletedSuccessfully());
  EXPECT_EQ(reply.get().status, 200);
}

TEST(HttpListenerPrefix, AcceptsLoopbackHostsOnly) {
  const struct {
    const char* url;
    const char* bindHost;  // nullptr: refused
    int port;
    const char* path;
  } cases[] = {
      {"http://localhost/", "127.0.0.1", 80, "/"},
      {"http://127.0.0.1:8080/cb/", "127.0.0.1", 8080, "/cb/"},
      {"http://127.5.6.7:81/a/./b/", "127.5.6.7", 81, "/a/b/"},
      {"http://[::1]:82/x/", "::1", 82, "/x/"},
      {"http://[0:0::1]:84/", "::1", 84, "/"},
      {"http://[::ffff:127.0.0.1]:83/", "::ffff:127.0.0.1", 83, "/"},
      {"http://0.0.0.0:80/", nullptr, 0, nullptr},
      {"http://[::]:80/", nullptr, 0, nullptr},
      {"http://*/", nullptr, 0, nullptr},
      {"http://+:80/", nullptr, 0, nullptr},
      {"http://192.168.1.2/", nullptr, 0, nullptr},
      {"http://128.0.0.1/", nullptr, 0, nullptr},
      {"http://localhost.example.com/", nullptr, 0, nullptr},
      {"http://[::1/", nullptr, 0, nullptr},
      {"http://localhost/?q=1/", nullptr, 0, nullptr},
  };
  // The length is given because the text holds two zero bytes, at which a plain C string would
  // end. All 18 characters reach the parser, which must not take the host for ::1.
  EXPECT_THROW(Core::ParseListenerPrefix(std::string("http://[::1\0\0]:80/", 18)), std::invalid_argument);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.url);
    if (!c.bindHost) {
      EXPECT_THROW(Core::ParseListenerPrefix(c.url), std::invalid_argument);
      // Rows for refused URLs hold null pointers, which must not reach the comparisons below.
      continue;
    }
    const auto p = Core::ParseListenerPrefix(c.url);
    EXPECT_EQ(p.bindHost, c.bindHost);
    EXPECT_EQ(p.port, c.port);
    EXPECT_EQ(p.path, c.path);
  }
}

TEST(HttpListenerPrefix, MatchesTheNormalizedPath) {
  // Escapes are decoded before dot segments are resolved, so /cb/%2e%2e/etc becomes /etc and falls
  // outside, while /cb/./x/../ comes back to /cb/. Doubled slashes collapse, and /cb matches
  // without its final slash, but /cbx/ is another segment. Climbing above the root is refused even
  // when the rest would match, as in /../cb/. A full URL, a lone star and an empty target do not
  // match either.
  const struct {
    const char* target;
    bool underCb;
  } cases[] = {
      {"/cb/?x=1", true},
      {"/cb?x=1", true},
      {"/cb/sub/page?x=1", true},
      {"//cb//?x=1", true},
      {"/cb/./x/../?x=1", true},
      {"/x/../cb/?x=1", true},
      {"/cb/../../etc/passwd?x=1", false},
      {"/cb/../etc?x=1", false},
      {"/cb/%2e%2e/etc?x=1", false},
      {"/cb/..%2Fetc?x=1", false},
      {"/cb%2f?x=1", true},
      {"/cbx/?x=1", false},
      {"/../cb/?x=1", false},
      {"/cb/%00/?x=1", false},
      {"/?x=1", false},
      {"http://127.0.0.1/cb/?x=1", false},
      {"*", false},
      {"", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.target);
    EXPECT_EQ(Core::TargetUnderPrefix(c.target, "/cb/"), c.underCb);
  }
  // Under the root prefix this passes because it resolves to /at/all without climbing above the
  // root.
  EXPECT_TRUE(Core::TargetUnderPrefix("/anything/../at/all", "/"));
  // The query runs from after the question mark up to the fragment sign, which is left out
  // together with what follows it.
  EXPECT_EQ(Core::QueryOfTarget("/cb/?a=1&b=2#frag"), "a=1&b=2");
  EXPECT_EQ(Core::QueryOfTarget("/cb/"), "");
}

TEST(HttpQuery, ParsesNamesValuesAndOddPieces) {
  // Empty pieces between ampersands add no entry. A piece without an equals sign is a value under
  // the empty name, so flag gives "" with "flag", and b= gives b an empty value. Broken escapes
  // such as %zz and a trailing %4 stay as written, while both %20 and a plus sign become spaces.
  const struct {
    const char* query;
    QueryDictionary expected;
  } cases[] = {
      {"", {}},
      {"&&", {}},
      {"flag", {{"", "flag"}}},
      {"=x&=y", {{"", "x,y"}}},
      {"a=1&b=&a=3", {{"a", "1,3"}, {"b", ""}}},
      {"bad=%zz%4", {{"bad", "%zz%4"}}},
      {"sp=a%20b+c", {{"sp", "a b c"}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.query);
    EXPECT_EQ(HttpListenerTask::ParseQuery(c.query), c.expected);
  }
}

}  // namespace
