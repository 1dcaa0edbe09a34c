#pragma once
// Child processes for whole-process tests: started with posix_spawn and an
// argument vector (never a shell), stdout read line by line with a timeout,
// and stopped with SIGTERM (then SIGKILL) and reaped when the object goes.
#include <sys/types.h>

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace tessaly::testing {

class Process {
 public:
  // Starts argv[0] (a path) with the given arguments and the current
  // environment; its stdout is piped to us, its stderr is inherited.
  // nullptr when it cannot be started.
  static std::unique_ptr<Process> Start(const std::vector<std::string>& argv);

  ~Process();
  Process(const Process&) = delete;
  Process& operator=(const Process&) = delete;

  // The next line of stdout without its newline; false on timeout or when
  // the output ended first.
  bool ReadLine(std::string& line, std::chrono::milliseconds timeout);

  // SIGTERM, wait up to `grace`, then SIGKILL. The exit status: the exit
  // code, or 128 + signal number when a signal ended it.
  int Terminate(std::chrono::milliseconds grace = std::chrono::seconds(10));
  // Waits for the process to end by itself; nullopt on timeout.
  std::optional<int> Wait(std::chrono::milliseconds timeout);
  bool Running();
  pid_t pid() const { return pid_; }

 private:
  Process(pid_t pid, int stdoutFd) : pid_(pid), stdoutFd_(stdoutFd) {}

  pid_t pid_ = -1;
  int stdoutFd_ = -1;
  std::string buffered_;
  std::optional<int> status_;
};

struct RunResult {
  int exitCode = -1;  // as Process::Terminate reports it; -1 when it could not start
  std::string out;
  std::string err;
  bool timedOut = false;
};

// Runs a program to its end, collecting stdout and stderr. A program still
// running after `timeout` is killed (timedOut set). Its stdin is the file
// `stdinFile`, or /dev/null when that is empty.
RunResult RunProgram(const std::vector<std::string>& argv, std::chrono::milliseconds timeout = std::chrono::seconds(30),
                     const std::string& stdinFile = {});

// Lines of a text, without their newlines.
std::vector<std::string> SplitLines(const std::string& text);

// Whether `part` stands anywhere in `text`.
bool Contains(const std::string& text, const std::string& part);

// Whether one line of `text` is `line`, whole.
bool HasLine(const std::string& text, const std::string& line);

}  // namespace tessaly::testing
