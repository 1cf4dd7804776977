#include "StopRequest.h"

#include <csignal>

#include "engine/Application.h"
#include "engine/Engine.h"

namespace zarnick::app::StopRequest {
namespace {

volatile std::sig_atomic_t received = 0;

void Note(int signal) { received = signal; }

}  // namespace

void Install() {
  struct sigaction action{};
  action.sa_handler = Note;
  sigemptyset(&action.sa_mask);
  // SA_RESETHAND: the next signal is not caught again. SA_RESTART: a system call that the
  // signal interrupts (a save's write, a frame's sleep) carries on.
  action.sa_flags = SA_RESETHAND | SA_RESTART;
  sigaction(SIGTERM, &action, nullptr);
  sigaction(SIGINT, &action, nullptr);
  // Before the bot's turn (-200) and the input sampling (-100): the frame that sees the signal
  // is the last one, as for a run that reached its end.
  engine::Engine::AddStageHook(
      engine::FrameStage::Input,
      [] {
        if (received != 0) engine::Application::Quit();
      },
      -300);
}

int Received() { return received; }

const char* Name(int signal) {
  switch (signal) {
    case SIGTERM: return "SIGTERM";
    case SIGINT: return "SIGINT";
    default: return "a signal";
  }
}

}  // namespace zarnick::app::StopRequest
