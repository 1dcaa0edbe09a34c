/*
 * Answers the library's service calls from plain fields that a test fills in beforehand, and turns
 * calls with an effect into text lines. Services() passes the same object for the different
 * interfaces, so device, process, window and clock entries fall into one sequence. The tests then
 * compare whole lines through Count or positions through IndexOf. Some fields are counters that
 * the calls themselves run down, so a polling loop in the library comes to an end without real
 * time passing.
 */
#pragma once
// One recording stand-in for every service of the installer library: each
// call that changes something is written to one log, so tests read the order
// of the steps.
#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "installer/cardsetup.h"
#include "installer/stand_ins.h"

namespace tessaly::installer::testing {

struct Fakes : InstallerHost, SystemProbe, DeviceSetup, Processes, Windows, ConnectionSharing, Clock {
  std::vector<std::string> log;

  // installer host
  std::map<std::string, std::string> properties;
  std::map<std::string, ProductState> products;
  bool removalSucceeds = true;
  Answer answer = Answer::kNo;
  // A missing property and one longer than `room` both give nullopt. A value of exactly `room`
  // characters is still returned: with room 4, "abcd" passes and "abcde" does not.
  std::optional<std::string> GetProperty(std::string_view name, std::size_t room) override {
    const auto found = properties.find(std::string(name));
    if (found == properties.end()) return std::nullopt;
    if (found->second.size() > room) return std::nullopt;
    return found->second;
  }
  // Only logged: `properties` stays as the test filled it, so a later GetProperty does not see the
  // new value.
  bool SetProperty(std::string_view name, std::string_view value) override {
    log.push_back("property " + std::string(name) + "=" + std::string(value));
    return true;
  }
  // Numbers are joined with a space and texts with a bar, so the fields 2, 0 and an empty text
  // become "COMMONDATA 2 0|". The bar keeps an empty text visible.
  void ProcessMessage(InstallMessage type, const Record& record) override {
    std::string line = type == InstallMessage::kActionStart ? "ACTIONSTART"
                       : type == InstallMessage::kProgress  ? "PROGRESS"
                                                            : "COMMONDATA";
    for (const RecordField& field : record) {
      if (const auto* number = std::get_if<std::int32_t>(&field)) {
        line += " " + std::to_string(*number);
      } else {
        line += "|" + std::get<std::string>(field);
      }
    }
    log.push_back(line);
  }
  ProductState QueryProductState(std::string_view code) override {
    const auto found = products.find(std::string(code));
    return found == products.end() ? ProductState::kUnknown : found->second;
  }
  // The attempt is logged even when it is set to fail, and `products` keeps its entry either way.
  bool RemoveProduct(std::string_view code) override {
    log.push_back("remove product " + std::string(code));
    return removalSucceeds;
  }
  Answer Ask(std::string_view text, std::string_view caption, Buttons) override {
    log.push_back("ask " + std::string(caption) + ": " + std::string(text));
    return answer;
  }
  void Trace(std::string_view line) override { log.push_back("trace " + std::string(line)); }

  // system
  OsVersion os = OsVersionNamed("xp");
  std::filesystem::path windowsFolder;
  std::optional<std::filesystem::path> appData;
  OsVersion Version() override { return os; }
  bool IsWindowsNt() override { return os.IsNt(); }
  std::optional<std::filesystem::path> LocalAppDataFolder() override { return appData; }
  std::filesystem::path WindowsFolder() override { return windowsFolder; }
  SetupLanguage language = SetupLanguage::kEnglish;
  SetupLanguage UserLanguage() override { return language; }

  // devices
  DeviceTreeSnapshot tree;
  std::vector<PresentDevice> present;
  int pendingRounds = 0;
  DeviceTreeSnapshot Tree() override { return tree; }
  std::vector<PresentDevice> PresentDevices() override { return present; }
  bool Remove(const std::string& instance) override {
    log.push_back("remove device " + instance);
    return true;
  }
  bool Reenumerate() override {
    log.push_back("reenumerate");
    return true;
  }
  // The old value is tested and then lowered: 2 answers true, true, false. The initial 0 answers
  // false at once.
  std::optional<bool> PendingInstalls() override { return pendingRounds-- > 0; }
  // Writes no file and gives the same name for each source. Only the file name is logged, so
  // expected lines do not depend on the temporary folder.
  std::optional<std::string> CopyOemInf(const std::string& source) override {
    log.push_back("copy inf " + std::filesystem::path(source).filename().string());
    return "oem0.inf";
  }
  // Deletes the real file too, because the purge tests look into the folder afterwards.
  std::optional<bool> UninstallOemInf(const std::string& name) override {
    log.push_back("uninstall inf " + name);
    std::filesystem::remove(windowsFolder / "INF" / name);
    return true;
  }

  // processes
  std::vector<ProcessEntry> running;
  int snapshotsBeforeExit = 0;  // how many snapshots after a start still show the program
  bool started = false;
  bool snapshotFails = false;
  StartOutcome Start(const std::filesystem::path& program, const std::vector<std::string>& arguments) override {
    std::string line = "start " + program.string();
    for (const auto& argument : arguments) line += " " + argument;
    log.push_back(line);
    started = true;
    return {0, 4242};
  }
  std::optional<std::vector<ProcessEntry>> Snapshot() override {
    if (snapshotFails) return std::nullopt;
    auto list = running;
    // The countdown begins only after Start, whose pid 4242 is listed here. With 2, two snapshots
    // show the program and the third does not. The entry goes into the copy, so `running` is
    // unchanged.
    if (started && snapshotsBeforeExit-- > 0) list.push_back({4242, "msiexec.exe"});
    return list;
  }

  // windows: a title is its own handle; pids own windows by title
  std::set<std::string> windows;
  std::map<pid_t, std::string> windowOf;
  int apPollsUntilGone = -1;  // -1: the window never goes
  std::optional<std::string> FindByTitle(const std::string& title) override {
    if (!windows.count(title)) return std::nullopt;
    // At 0 the window disappears on the lookup itself; -1 never gets here.
    if (apPollsUntilGone == 0) {
      windows.erase(title);
      return std::nullopt;
    }
    return title;
  }
  std::optional<std::string> FirstOfProcess(pid_t pid) override {
    const auto found = windowOf.find(pid);
    if (found == windowOf.end()) return std::nullopt;
    return found->second;
  }
  bool PostCommand(const std::string& window, std::uint32_t command) override {
    log.push_back("post " + window + " " + std::to_string(command));
    return true;
  }

  // connection sharing
  std::map<SharingKind, std::vector<SharedConnection>> shared;
  // A kind the test did not fill gives an empty list, not nullopt.
  std::optional<std::vector<SharedConnection>> Connections(SharingKind kind) override { return shared[kind]; }
  bool DisableSharing(SharingKind kind, const std::string& name) override {
    log.push_back(std::string("unshare ") + (kind == SharingKind::kPrivate ? "private " : "public ") + name);
    return true;
  }

  // clock
  void Wait(std::chrono::milliseconds duration) override {
    log.push_back("wait " + std::to_string(duration.count()));
    // Only waits of 2000 ms count as a poll. With 2, two such waits reach 0 and the next lookup
    // finds the window gone; the guard leaves -1 untouched.
    if (duration.count() == 2000 && apPollsUntilGone > 0) --apPollsUntilGone;
  }

  // Passing `devices` replaces the device calls alone. The set refers back to this object, which
  // must therefore outlive it.
  SetupServices Services(platform::Registry* registry = nullptr, DeviceSetup* devices = nullptr) {
    return {*this, registry, *this, devices ? *devices : *this, *this, *this, *this, *this};
  }

  std::size_t Count(const std::string& line) const { return std::count(log.begin(), log.end(), line); }
  // Index of the first entry starting with `prefix`; log.size() when none.
  std::size_t IndexOf(const std::string& prefix) const {
    for (std::size_t i = 0; i < log.size(); ++i) {
      if (log[i].rfind(prefix, 0) == 0) return i;
    }
    return log.size();
  }
};

}  // namespace tessaly::installer::testing
