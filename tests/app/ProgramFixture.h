#pragma once
// Runs the real `zarnick` program as a child, the way a player or a script runs it, in a
// private folder per test.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

extern char** environ;

namespace apptest {
namespace fs = std::filesystem;

struct Outcome {
  int code = -1;
  std::string out, err;
};

inline std::string ReadAll(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

class ProgramTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = fs::temp_directory_path() / ("zarnick-program-" + std::to_string(::getpid()) + "-" +
                                       ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir);
    fs::create_directories(dir);
  }
  void TearDown() override { fs::remove_all(dir); }

  // Runs the program with `args`; `unset` names variables the child must not see, `set` adds
  // NAME=value pairs. Output goes through files: no pipe can fill up and stall the child.
  Outcome Run(const std::vector<std::string>& args, const std::vector<std::string>& unset = {},
              const std::vector<std::string>& set = {}) {
    std::vector<std::string> argv{ZARNICK_PROGRAM};
    argv.insert(argv.end(), args.begin(), args.end());
    return RunCommand(argv, unset, set);
  }
  // Runs any command (found on PATH), e.g. the program under a wrapper.
  Outcome RunCommand(const std::vector<std::string>& argv, const std::vector<std::string>& unset = {},
                     const std::vector<std::string>& set = {}) {
    Outcome o;
    const pid_t pid = Start(argv, Environment(unset, set), 0, nullptr);
    if (pid <= 0) return o;
    o.code = WaitExit(pid);
    o.out = ReadAll(dir / "stdout");
    o.err = ReadAll(dir / "stderr");
    return o;
  }

  // The program running in the background, its `watched` stream (1 or 2) coming through a pipe
  // and the other going to a file: a test reads up to a line that shows how far it got, then
  // acts on the program while it runs.
  class Running {
   public:
    Running(ProgramTest& test, const std::vector<std::string>& args, int watched, const std::vector<std::string>& set = {})
        : test_(test), watched_(watched) {
      std::vector<std::string> argv{ZARNICK_PROGRAM};
      argv.insert(argv.end(), args.begin(), args.end());
      pid_ = test.Start(argv, test.Environment({}, set), watched, &pipe_);
    }
    ~Running() {
      if (pid_ > 0) {
        ::kill(pid_, SIGKILL);
        WaitExit(pid_);
      }
      if (pipe_ >= 0) ::close(pipe_);
    }
    Running(const Running&) = delete;
    Running& operator=(const Running&) = delete;

    pid_t pid() const { return pid_; }
    // Reads the watched stream until `text` has come; false when it ended before.
    bool WaitFor(const std::string& text) {
      while (seen_.find(text) == std::string::npos)
        if (!ReadSome()) return false;
      return true;
    }
    void Signal(int signal) { ::kill(pid_, signal); }
    // Reads the rest and waits for the exit.
    Outcome Finish() {
      while (ReadSome()) {
      }
      Outcome o;
      o.code = WaitExit(pid_);
      pid_ = -1;
      const std::string file = ReadAll(test_.dir / (watched_ == 1 ? "stderr" : "stdout"));
      o.out = watched_ == 1 ? seen_ : file;
      o.err = watched_ == 1 ? file : seen_;
      return o;
    }

   private:
    bool ReadSome() {
      if (pipe_ < 0) return false;
      char buf[4096];
      ssize_t n;
      while ((n = ::read(pipe_, buf, sizeof buf)) < 0 && errno == EINTR) {
      }
      if (n <= 0) {
        ::close(pipe_);
        pipe_ = -1;
        return false;
      }
      seen_.append(buf, static_cast<size_t>(n));
      return true;
    }
    ProgramTest& test_;
    int watched_;
    pid_t pid_ = -1;
    int pipe_ = -1;
    std::string seen_;
  };

  std::vector<std::string> Environment(const std::vector<std::string>& unset, const std::vector<std::string>& set) const {
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
      std::string kv = *e;
      std::string name = kv.substr(0, kv.find('='));
      bool drop = false;
      for (const auto& u : unset) drop = drop || name == u;
      for (const auto& s : set) drop = drop || name == s.substr(0, s.find('='));
      if (!drop) env.push_back(kv);
    }
    env.insert(env.end(), set.begin(), set.end());
    return env;
  }

  // Starts `argv` with stdout and stderr in files under the test's folder, or the `piped`
  // stream (1 or 2) into a pipe whose read end goes to *pipeRead. The pid, or -1.
  pid_t Start(std::vector<std::string> argv, std::vector<std::string> env, int piped, int* pipeRead) {
    auto ptrs = [](std::vector<std::string>& v) {
      std::vector<char*> p;
      for (auto& s : v) p.push_back(s.data());
      p.push_back(nullptr);
      return p;
    };
    std::vector<char*> argp = ptrs(argv), envp = ptrs(env);
    int fds[2] = {-1, -1};
    if (piped && ::pipe2(fds, O_CLOEXEC) != 0) {
      ADD_FAILURE() << "pipe: " << std::strerror(errno);
      return -1;
    }
    const fs::path outFile = dir / "stdout", errFile = dir / "stderr";
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    for (int stream : {1, 2}) {
      if (stream == piped) posix_spawn_file_actions_adddup2(&actions, fds[1], stream);
      else
        posix_spawn_file_actions_addopen(&actions, stream, (stream == 1 ? outFile : errFile).c_str(),
                                         O_WRONLY | O_CREAT | O_TRUNC, 0644);
    }
    pid_t pid = 0;
    int rc = posix_spawnp(&pid, argp[0], &actions, nullptr, argp.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (piped) {
      ::close(fds[1]);
      if (rc == 0) *pipeRead = fds[0];
      else ::close(fds[0]);
    }
    if (rc != 0) {
      ADD_FAILURE() << "cannot start " << argp[0] << ": " << std::strerror(rc);
      return -1;
    }
    return pid;
  }
  // The exit code, or 128 + the signal that ended it (as a shell reports it).
  static int WaitExit(pid_t pid) {
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }
  std::string DataDir() const { return (dir / "data").string(); }

  fs::path dir;
};

inline int Lines(const std::string& text) {
  int n = 0;
  for (char c : text) n += c == '\n';
  return n;
}

// ASAN_OPTIONS for a windowed child: SDL unloads the GL driver at exit, and what the driver's
// globals still held then reads as leaks in a module that no longer has a name.
inline std::string NoLeakCheck() {
  const char* asan = std::getenv("ASAN_OPTIONS");
  return std::string("ASAN_OPTIONS=") + (asan ? asan : "") + (asan && *asan ? ":" : "") + "detect_leaks=0";
}

}  // namespace apptest
