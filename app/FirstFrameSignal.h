#pragma once
// Tells a watching parent the moment the first frame is out. A parent that wants to time the
// start-up (the start-up benchmark, a launcher) passes the write end of a pipe and names it in
// ZARNICK_FIRST_FRAME_FD; right after the first frame has been presented the program writes one
// byte to it and closes it. Without the variable nothing is written anywhere. The time the
// program takes to shut down and exit is then not part of what the parent measures.
namespace zarnick::app {

class FirstFrameSignal {
 public:
  static constexpr const char* kVariable = "ZARNICK_FIRST_FRAME_FD";

  // Takes the descriptor named in the variable and removes the variable (the programs this one
  // starts neither see it nor inherit the descriptor). A value that is not a plain decimal
  // number naming an open descriptor this process may write to, other than the standard
  // streams, is ignored with one log line.
  static FirstFrameSignal FromEnvironment();

  FirstFrameSignal() = default;
  FirstFrameSignal(FirstFrameSignal&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }
  FirstFrameSignal& operator=(FirstFrameSignal&&) = delete;
  FirstFrameSignal(const FirstFrameSignal&) = delete;
  FirstFrameSignal& operator=(const FirstFrameSignal&) = delete;
  ~FirstFrameSignal();

  // Writes the byte and closes the descriptor, once; later calls do nothing. A parent that has
  // gone (a closed pipe) costs nothing but the lost byte.
  void Send();
  bool armed() const { return fd_ >= 0; }

 private:
  explicit FirstFrameSignal(int fd) : fd_(fd) {}
  int fd_ = -1;
};

}  // namespace zarnick::app
