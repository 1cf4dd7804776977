/*
 * Turns a descriptor number from the environment into a one-shot, one-byte signal. The factory
 * checks the number and gives the descriptor to the object, which closes it in Send or else in the
 * destructor. An fd_ of -1 marks an unarmed or spent object.
 */
#include "FirstFrameSignal.h"

#include <fcntl.h>
#include <signal.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <string>
#include <string_view>

#include "engine/Log.h"

namespace zarnick::app {

FirstFrameSignal FirstFrameSignal::FromEnvironment() {
  const char* raw = std::getenv(kVariable);
  if (!raw) return {};
  // Copied because unsetenv may invalidate the pointer from getenv.
  const std::string value = raw;
  ::unsetenv(kVariable);
  const std::string_view text = value;
  int fd = -1;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), fd);
  // The whole text must parse: "7x" stops before the end and is refused.
  const bool number = !text.empty() && text.front() != '-' && ec == std::errc() && end == text.data() + text.size();
  int flags = -1;
  // For a descriptor that is not open, fcntl returns -1, so flags still reads as unusable.
  if (number && fd > STDERR_FILENO) flags = ::fcntl(fd, F_GETFL);
  const bool writable = flags != -1 && ((flags & O_ACCMODE) == O_WRONLY || (flags & O_ACCMODE) == O_RDWR);
  if (!writable) {
    engine::Log::Warning(std::string(kVariable) + "=\"" + value +
                         "\" does not name an open descriptor to write to (other than 0-2); the first frame is not signalled");
    return {};
  }
  ::fcntl(fd, F_SETFD, ::fcntl(fd, F_GETFD) | FD_CLOEXEC);
  return FirstFrameSignal(fd);
}

FirstFrameSignal::~FirstFrameSignal() {
  if (fd_ >= 0) ::close(fd_);
}

void FirstFrameSignal::Send() {
  if (fd_ < 0) return;
  // A reader that has gone would raise SIGPIPE and end the program: hold it back on this
  // thread for the write and take it away again if the write raised it.
  sigset_t pipeOnly, before;
  sigemptyset(&pipeOnly);
  sigaddset(&pipeOnly, SIGPIPE);
  pthread_sigmask(SIG_BLOCK, &pipeOnly, &before);
  sigset_t pendingBefore;
  sigpending(&pendingBefore);
  const char byte = 1;
  ssize_t n;
  while ((n = ::write(fd_, &byte, 1)) < 0 && errno == EINTR) {
  }
  // A SIGPIPE already pending before the write is left pending.
  if (n < 0 && errno == EPIPE && !sigismember(&pendingBefore, SIGPIPE)) {
    // The zero timeout polls without waiting; this must precede restoring the mask, which could
    // deliver the signal.
    const timespec now{0, 0};
    sigtimedwait(&pipeOnly, nullptr, &now);
  }
  pthread_sigmask(SIG_SETMASK, &before, nullptr);
  ::close(fd_);
  fd_ = -1;
}

}  // namespace zarnick::app
