#pragma once
// SIGTERM and SIGINT end the game the way closing its window does. The handler only notes the
// signal; a hook at the start of every frame sees the note and asks the application to quit, so
// the frame loop ends after that frame, the summary is printed and the game shuts down in order
// (every save is already on disk: each change is written when it is made). A second signal of
// either kind gets the default action, so a game that no longer reaches its frames still stops.
namespace zarnick::app::StopRequest {

// Installs the handlers and the frame hook. Call once, before the game boots.
void Install();
// The signal that asked the game to stop, or 0.
int Received();
// "SIGTERM", "SIGINT" (for the line that says why the run ended).
const char* Name(int signal);

}  // namespace zarnick::app::StopRequest
