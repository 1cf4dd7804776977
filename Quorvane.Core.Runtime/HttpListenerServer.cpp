#include "HttpListenerServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

namespace Quorvane::Core {
namespace {

using Clock = std::chrono::steady_clock;

// Waits for `events` on the socket until `deadline`; false when it passes or the socket fails.
bool WaitFor(int sock, short events, Clock::time_point deadline) {
  while (true) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    if (left <= 0) return false;
    pollfd p{sock, events, 0};
    const int n = ::poll(&p, 1, static_cast<int>(std::min<long long>(left, 1000)));
    if (n > 0) return (p.revents & (events | POLLHUP | POLLERR)) != 0;
    if (n < 0 && errno != EINTR) return false;
  }
}

void AddressOf(int sock, bool peer, std::string& ip, int& port) {
  sockaddr_storage addr{};
  socklen_t len = sizeof addr;
  const int rc = peer ? ::getpeername(sock, reinterpret_cast<sockaddr*>(&addr), &len)
                      : ::getsockname(sock, reinterpret_cast<sockaddr*>(&addr), &len);
  ip.clear();
  port = 0;
  if (rc != 0) return;
  char text[INET6_ADDRSTRLEN] = {};
  if (addr.ss_family == AF_INET) {
    const auto* a = reinterpret_cast<const sockaddr_in*>(&addr);
    ::inet_ntop(AF_INET, &a->sin_addr, text, sizeof text);
    port = ntohs(a->sin_port);
  } else if (addr.ss_family == AF_INET6) {
    const auto* a = reinterpret_cast<const sockaddr_in6*>(&addr);
    ::inet_ntop(AF_INET6, &a->sin6_addr, text, sizeof text);
    port = ntohs(a->sin6_port);
  }
  ip = text;
}

// A socket whose reads all share one deadline, counted from the accept; the deadline for
// writing starts with the first write (the answer may wait for the main thread first).
class DeadlineStream : public httplib::Stream {
 public:
  DeadlineStream(int sock, const HttpServerLimits& limits)
      : sock_(sock), readDeadline_(Clock::now() + limits.readDeadline), writeBudget_(limits.writeDeadline) {}

  bool is_readable() const override { return pos_ < end_ || WaitFor(sock_, POLLIN, readDeadline_); }
  bool is_writable() const override { return WaitFor(sock_, POLLOUT, WriteDeadline()); }

  ssize_t read(char* ptr, size_t size) override {
    if (pos_ == end_) {
      if (!WaitFor(sock_, POLLIN, readDeadline_)) return -1;
      ssize_t n;
      do n = ::recv(sock_, buffer_, sizeof buffer_, 0);
      while (n < 0 && errno == EINTR);
      if (n <= 0) return n;
      pos_ = 0;
      end_ = static_cast<size_t>(n);
    }
    const size_t n = std::min(size, end_ - pos_);
    std::copy(buffer_ + pos_, buffer_ + pos_ + n, ptr);
    pos_ += n;
    return static_cast<ssize_t>(n);
  }

  ssize_t write(const char* ptr, size_t size) override {
    if (!WaitFor(sock_, POLLOUT, WriteDeadline())) return -1;
    ssize_t n;
    do n = ::send(sock_, ptr, size, MSG_NOSIGNAL);
    while (n < 0 && errno == EINTR);
    return n;
  }

  void get_remote_ip_and_port(std::string& ip, int& port) const override { AddressOf(sock_, true, ip, port); }
  void get_local_ip_and_port(std::string& ip, int& port) const override { AddressOf(sock_, false, ip, port); }
  socket_t socket() const override { return sock_; }

 private:
  Clock::time_point WriteDeadline() const {
    if (!writeStarted_) {
      writeDeadline_ = Clock::now() + writeBudget_;
      writeStarted_ = true;
    }
    return writeDeadline_;
  }

  int sock_;
  Clock::time_point readDeadline_;
  std::chrono::milliseconds writeBudget_;
  mutable bool writeStarted_ = false;
  mutable Clock::time_point writeDeadline_{};
  char buffer_[4096];
  size_t pos_ = 0, end_ = 0;
};

// A thread per connection, at most `max` at once; the rest wait for a free one. Shutting down
// waits for every connection's thread to finish (each is bounded by its deadlines, or by the
// listener's stop for a request handed to the main thread).
class ConnectionThreads : public httplib::TaskQueue {
 public:
  explicit ConnectionThreads(size_t max) : max_(max) {}

  void enqueue(std::function<void()> fn) override {
    std::lock_guard lock(mutex_);
    if (active_ < max_) {
      ++active_;
      std::thread([this, first = std::move(fn)]() mutable { RunFrom(std::move(first)); }).detach();
    } else {
      waiting_.push_back(std::move(fn));
    }
  }

  void shutdown() override {
    std::unique_lock lock(mutex_);
    idle_.wait(lock, [this] { return active_ == 0; });
  }

 private:
  void RunFrom(std::function<void()> job) {
    while (true) {
      job();
      job = nullptr;
      std::lock_guard lock(mutex_);
      if (waiting_.empty()) {
        // The last touch of this object: shutdown() may destroy it as soon as the lock is free.
        if (--active_ == 0) idle_.notify_all();
        return;
      }
      job = std::move(waiting_.front());
      waiting_.pop_front();
    }
  }

  const size_t max_;
  std::mutex mutex_;
  std::condition_variable idle_;
  size_t active_ = 0;
  std::deque<std::function<void()>> waiting_;
};

}  // namespace

BoundedHttpServer::BoundedHttpServer(HttpServerLimits limits) : limits_(limits) {
  new_task_queue = [max = limits_.maxConnections] { return new ConnectionThreads(max); };
  set_payload_max_length(limits_.maxBodyBytes);
  set_keep_alive_max_count(1);
}

bool BoundedHttpServer::ServeStream(httplib::Stream& stream) {
  bool closed = false;
  return process_request(stream, /*close_connection=*/true, closed, [](httplib::Request&) {});
}

bool BoundedHttpServer::process_and_close_socket(socket_t sock) {
  bool served = false;
  {
    DeadlineStream stream(sock, limits_);
    served = ServeStream(stream);
  }
  ::shutdown(sock, SHUT_RDWR);
  ::close(sock);
  return served;
}

}  // namespace Quorvane::Core
