#pragma once
// The core library's page in the in-app debug console (category "QuorVane"): prints the build
// number, and wipes every save after five presses of DeleteSave_x5.
namespace Quorvane::Utilities {

class DebugOptionsQuorCore {
 public:
  static DebugOptionsQuorCore ins;
  int clickDelete = 0;

  void DeleteSave_x5();

 private:
  friend struct DebugOptionsAccess;  // tests, and the program's start-up
  static void Init();  // after the first scene has loaded
  void PrintInfo();
  static const bool hooked_;  // registration with the program's start-up sequence
};

}  // namespace Quorvane::Utilities
