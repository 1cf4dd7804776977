#pragma once
// The program: command line, then the windowed or the headless host.
namespace zarnick::app {
int Run(int argc, char** argv);
}
