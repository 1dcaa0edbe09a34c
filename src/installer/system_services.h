#pragma once
// The machine as the installer library sees it, one small interface per
// platform service, so that tests can present every case.
#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "installer/setup_strings.h"

namespace tessaly::installer {

enum class OsPlatform { kUnknown = 0, kWindows9x = 1, kWindowsNt = 2 };

struct OsVersion {
  OsPlatform platform = OsPlatform::kWindowsNt;
  int major = 5;
  int minor = 1;
  bool IsNt() const { return platform == OsPlatform::kWindowsNt; }
  bool IsXp() const { return IsNt() && major == 5 && minor == 1; }
};

class SystemProbe {
 public:
  virtual ~SystemProbe() = default;
  virtual OsVersion Version() = 0;  // platform kUnknown when it cannot be read
  // The other vendor's NT test, which the user data folder choice follows.
  virtual bool IsWindowsNt() = 0;
  virtual std::optional<std::filesystem::path> LocalAppDataFolder() = 0;
  virtual std::filesystem::path WindowsFolder() = 0;
  // The user's language, which picks the library's own texts.
  virtual SetupLanguage UserLanguage() = 0;
};

// Fixed waits of the installation steps.
class Clock {
 public:
  virtual ~Clock() = default;
  virtual void Wait(std::chrono::milliseconds duration) = 0;
};

struct StartOutcome {
  int errorCode = 0;  // 0: started; else a code of the start-error table or above it
  pid_t pid = -1;
};

struct ProcessEntry {
  pid_t pid = -1;
  std::string executable;  // file name of the program image
};

class Processes {
 public:
  virtual ~Processes() = default;
  // Starts a program with an argument vector, never through a shell; does not
  // wait for it.
  virtual StartOutcome Start(const std::filesystem::path& program, const std::vector<std::string>& arguments) = 0;
  // nullopt when no snapshot can be taken.
  virtual std::optional<std::vector<ProcessEntry>> Snapshot() = 0;
};

// Top-level windows that take posted commands; a handle names one window.
class Windows {
 public:
  virtual ~Windows() = default;
  virtual std::optional<std::string> FindByTitle(const std::string& title) = 0;
  virtual std::optional<std::string> FirstOfProcess(pid_t pid) = 0;
  virtual bool PostCommand(const std::string& window, std::uint32_t command) = 0;
};

enum class SharingKind { kPrivate, kPublic };

struct SharedConnection {
  std::string name;
  bool sharingEnabled = false;
};

class ConnectionSharing {
 public:
  virtual ~ConnectionSharing() = default;
  // nullopt when the sharing manager cannot be reached.
  virtual std::optional<std::vector<SharedConnection>> Connections(SharingKind kind) = 0;
  virtual bool DisableSharing(SharingKind kind, const std::string& name) = 0;
};

}  // namespace tessaly::installer
