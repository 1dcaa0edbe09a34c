/*
 * Starts child programs and collects their output through pipes, in two ways: Process keeps a
 * child running while a test reads its lines, and RunProgram sees one through to its end. Both
 * start it with Spawn and turn its wait status into a number with DecodeStatus. The parent closes
 * its copy of a pipe's write end right after spawning, since otherwise reading would never reach
 * the end of the output. The text helpers at the end search what was collected.
 */
#include "support/process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <thread>

extern char** environ;

namespace tessaly::testing {
namespace {

using Clock = std::chrono::steady_clock;

// An exit with 3 gives 3, an end by SIGKILL (9) gives 137, and anything else gives -1.
int DecodeStatus(int status) {
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return -1;
}

// Never negative, because poll takes a negative timeout as waiting without limit.
int MillisecondsLeft(Clock::time_point deadline) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
  return left < 0 ? 0 : static_cast<int>(left);
}

// Spawns argv with the given pipes as stdout / stderr (-1: inherit) and
// `stdinFile` as stdin (empty: /dev/null).
pid_t Spawn(const std::vector<std::string>& argv, int stdoutFd, int stderrFd, const std::string& stdinFile = {}) {
  if (argv.empty()) return -1;
  std::vector<char*> args;
  // The pointers lead into argv's own strings, which must stay unchanged until posix_spawn
  // returns.
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // The duplicate made by dup2 does not carry the close-on-exec flag, so the child keeps its
  // output while the original pipe ends close.
  if (stdoutFd >= 0) posix_spawn_file_actions_adddup2(&actions, stdoutFd, STDOUT_FILENO);
  if (stderrFd >= 0) posix_spawn_file_actions_adddup2(&actions, stderrFd, STDERR_FILENO);
  const char* input = stdinFile.empty() ? "/dev/null" : stdinFile.c_str();
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, input, O_RDONLY, 0);
  pid_t pid = -1;
  // The error comes back as the return value, not in errno. argv[0] is used as a path, with no
  // search through PATH.
  const int rc = posix_spawn(&pid, argv[0].c_str(), &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  return rc == 0 ? pid : -1;
}

}  // namespace

std::unique_ptr<Process> Process::Start(const std::vector<std::string>& argv) {
  int pipeFds[2];
  // Without O_CLOEXEC, another child started later could inherit this pipe.
  if (::pipe2(pipeFds, O_CLOEXEC) != 0) return nullptr;
  const pid_t pid = Spawn(argv, pipeFds[1], -1);
  ::close(pipeFds[1]);
  if (pid < 0) {
    ::close(pipeFds[0]);
    return nullptr;
  }
  return std::unique_ptr<Process>(new Process(pid, pipeFds[0]));
}

// The child is stopped and reaped before the pipe closes, so output it writes while shutting down
// does not hit a closed pipe.
Process::~Process() {
  Terminate();
  if (stdoutFd_ >= 0) ::close(stdoutFd_);
}

// Lines already buffered are returned first, even when the timeout is zero or the pipe has closed.
// If one read brings "a\nb\nc", this call gives "a", the next gives "b", and "c" waits for its
// newline.
bool Process::ReadLine(std::string& line, std::chrono::milliseconds timeout) {
  const auto deadline = Clock::now() + timeout;
  for (;;) {
    const std::size_t end = buffered_.find('\n');
    if (end != std::string::npos) {
      line = buffered_.substr(0, end);
      buffered_.erase(0, end + 1);
      return true;
    }
    if (stdoutFd_ < 0) return false;
    pollfd p{stdoutFd_, POLLIN, 0};
    const int ready = ::poll(&p, 1, MillisecondsLeft(deadline));
    // The deadline was fixed at the start, so retrying after a signal does not lengthen the wait.
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) return false;
    char buffer[4096];
    const ssize_t n = ::read(stdoutFd_, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      ::close(stdoutFd_);
      // Marks the pipe as closed, so later calls give up at once and the destructor does not close
      // it twice.
      stdoutFd_ = -1;
      return false;
    }
    buffered_.append(buffer, static_cast<std::size_t>(n));
  }
}

std::optional<int> Process::Wait(std::chrono::milliseconds timeout) {
  // A child can be reaped only once, so its status is kept and handed out again.
  if (status_) return status_;
  const auto deadline = Clock::now() + timeout;
  for (;;) {
    int status = 0;
    const pid_t done = ::waitpid(pid_, &status, WNOHANG);
    if (done == pid_) {
      status_ = DecodeStatus(status);
      return status_;
    }
    if (done < 0 && errno != EINTR) {
      status_ = -1;
      return status_;
    }
    // Checked after waitpid, so a timeout of zero still looks once; Running relies on that.
    if (Clock::now() >= deadline) return std::nullopt;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

bool Process::Running() {
  return !Wait(std::chrono::milliseconds(0)).has_value();
}

int Process::Terminate(std::chrono::milliseconds grace) {
  // Once reaped, the pid may belong to another process, so no signal may be sent to it.
  if (status_) return *status_;
  ::kill(pid_, SIGTERM);
  if (auto status = Wait(grace)) return *status;
  ::kill(pid_, SIGKILL);
  return Wait(std::chrono::seconds(10)).value_or(-1);
}

RunResult RunProgram(const std::vector<std::string>& argv, std::chrono::milliseconds timeout,
                     const std::string& stdinFile) {
  RunResult result;
  int outPipe[2], errPipe[2];
  if (::pipe2(outPipe, O_CLOEXEC) != 0) return result;
  if (::pipe2(errPipe, O_CLOEXEC) != 0) {
    ::close(outPipe[0]);
    ::close(outPipe[1]);
    return result;
  }
  const pid_t pid = Spawn(argv, outPipe[1], errPipe[1], stdinFile);
  ::close(outPipe[1]);
  ::close(errPipe[1]);
  if (pid < 0) {
    ::close(outPipe[0]);
    ::close(errPipe[0]);
    return result;
  }
  const auto deadline = Clock::now() + timeout;
  // Both pipes are polled together: draining one first could block a child that has filled the
  // other, and neither side would go on.
  pollfd fds[2] = {{outPipe[0], POLLIN, 0}, {errPipe[0], POLLIN, 0}};
  std::string* sinks[2] = {&result.out, &result.err};
  int open = 2;
  while (open > 0) {
    const int ready = ::poll(fds, 2, MillisecondsLeft(deadline));
    if (ready < 0 && errno == EINTR) continue;
    // Zero means the deadline passed; a poll error other than EINTR is treated the same way.
    if (ready <= 0) {
      result.timedOut = true;
      ::kill(pid, SIGKILL);
      break;
    }
    for (int i = 0; i < 2; ++i) {
      // A hangup can arrive with data still in the pipe, so it leads to a read too; only a read of
      // 0 bytes or a real error closes the pipe.
      if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
      char buffer[4096];
      const ssize_t n = ::read(fds[i].fd, buffer, sizeof buffer);
      if (n > 0) {
        sinks[i]->append(buffer, static_cast<std::size_t>(n));
      } else if (n == 0 || errno != EINTR) {
        ::close(fds[i].fd);
        // poll skips negative descriptors, so the other pipe can go on alone.
        fds[i].fd = -1;
        --open;
      }
    }
  }
  for (pollfd& f : fds) {
    if (f.fd >= 0) ::close(f.fd);
  }
  int status = 0;
  // Also reaps a child killed at the timeout, whose exit code then is 137.
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  result.exitCode = DecodeStatus(status);
  return result;
}

// "a\n\nb" gives "a", an empty line and "b". A newline at the very end adds no further line.
std::vector<std::string> SplitLines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t at = 0;
  while (at < text.size()) {
    const std::size_t end = text.find('\n', at);
    if (end == std::string::npos) {
      lines.push_back(text.substr(at));
      break;
    }
    lines.push_back(text.substr(at, end - at));
    at = end + 1;
  }
  return lines;
}

bool Contains(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

// Unlike Contains, "ssid: Lobby" is not found in a line "ssid: Lobby2".
bool HasLine(const std::string& text, const std::string& line) {
  const std::vector<std::string> lines = SplitLines(text);
  return std::find(lines.begin(), lines.end(), line) != lines.end();
}

}  // namespace tessaly::testing
