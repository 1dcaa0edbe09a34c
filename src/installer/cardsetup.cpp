/*
 * Installs, reinstalls and removes a wireless card's driver together with its utility and
 * supplicant program. Install and Uninstall start with ReadSettings, which fills state_.settings
 * from the INI file in the card folder; the later steps take device names, INF files, window
 * titles and registry keys from there, and ReleaseReadEntries comes after the steps that walk the
 * lists. Registry, processes, windows, devices and messages are reached through the services in
 * s_. A folder that cannot be read comes back empty, and the step concerned is then left out while
 * the others go on.
 */
#include "installer/cardsetup.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <sstream>
#include <utility>

#include "installer/device_helpers.h"
#include "installer/text_util.h"
#include "platform/ascii_case.h"

namespace tessaly::installer {
namespace {

constexpr std::string_view kActionName = "WlanInstall";
constexpr std::string_view kPendingInstallText =
    "Device installation in progress, Please wait for completion or cancel the device installation";
constexpr std::string_view kDetectPreviousNt = "Detect a previous software of this product exist.";
constexpr std::string_view kDetectPrevious9x =
    "Detect a previous software of this product exist. Recommand uninstall it first.";
// The property rooms count characters without the ending zero, which CApiHost::GetProperty adds.
constexpr std::size_t kPropertyRoom = 254;
constexpr std::size_t kFolderPropertyRoom = 255;
constexpr std::size_t kDriverFileRoom = 510;
constexpr std::size_t kProductVersionRoom = 127;
constexpr std::chrono::milliseconds kStepWait{500};
constexpr std::chrono::milliseconds kApWindowPoll{2000};
constexpr std::chrono::milliseconds kReInstallWait{3000};
constexpr std::chrono::milliseconds kUninstallerPoll{200};

constexpr std::array<std::pair<int, std::string_view>, 12> kStartErrors{{
    {2, "The specified file was not found."},
    {3, "The specified path was not found. "},
    {5, "The operating system denied access to the specified file. "},
    {8, "There was not enough memory to complete the operation. "},
    {11, "The .exe file is invalid (non-Microsoft Win32R .exe or error in .exe image). "},
    {26, "A sharing violation occurred. "},
    {27, "The file name association is incomplete or invalid. "},
    {28, "The DDE transaction could not be completed because the request timed out. "},
    {29, "The DDE transaction failed. "},
    {30,
     "The Dynamic Data Exchange (DDE) transaction could not be completed because other DDE transactions were being "
     "processed. "},
    {31,
     "There is no application associated with the given file name extension. This error will also be returned if "
     "you attempt to print a file that is not printable. "},
    {32, "The specified dynamic-link library (DLL) was not found. "},
}};

// Keys removed under the current user, each with its subkeys, in order.
constexpr std::array<std::string_view, 3> kUserKeys = {"Software\\DRAVENTA WLAN\\Quillet\\AuthenProfiles",
                                                       "Software\\DRAVENTA WLAN", "Software\\DRAVENTA ACCESSPOINT"};

std::vector<std::string> SplitArguments(std::string_view parameters) {
  std::vector<std::string> arguments;
  // Splits at white space and knows no quotes, so an argument cannot contain a blank. Leading
  // blanks give no empty argument: " -silent -install" becomes two words.
  std::istringstream in{std::string(parameters)};
  for (std::string word; in >> word;) arguments.push_back(word);
  return arguments;
}

// Programs here carry no ".exe"; the settings name them as the platform does.
bool SameProgram(std::string_view executable, std::string_view wanted) {
  const std::string_view name = LastPathPart(executable);
  if (platform::EqualsIgnoringCase(name, wanted)) return true;
  // A wanted "Tool.exe" also matches a program called "tool". The length check keeps a bare ".exe"
  // from matching an empty name.
  return wanted.size() > 4 && platform::EqualsIgnoringCase(wanted.substr(wanted.size() - 4), ".exe") &&
         platform::EqualsIgnoringCase(name, wanted.substr(0, wanted.size() - 4));
}

bool FitsPath(std::string_view path) {
  return !path.empty() && path.size() <= kMaxPathChars;
}

}  // namespace

std::string_view StartErrorText(int code) {
  for (const auto& [number, text] : kStartErrors) {
    if (number == code) return text;
  }
  return {};
}

std::string AdditionalProgramPath(std::string_view setupFolder, std::string_view runValue) {
  // The separator is cut off with the last folder, so the run value has to bring its own:
  // "D:\pkg\setup" and "\tools\a.exe" give "D:\pkg\tools\a.exe". Without a separator in the folder
  // the run value stands alone.
  const std::size_t cut = setupFolder.find_last_of("\\/");
  const std::string_view base = cut == std::string_view::npos ? std::string_view{} : setupFolder.substr(0, cut);
  return std::string(base) + std::string(runValue);
}

// ---- shared steps ----

void Cardsetup::ReportActionStart(std::string_view text) {
  s_.host.ProcessMessage(InstallMessage::kActionStart,
                         Record{std::string(kActionName), std::string(text), std::string()});
}

void Cardsetup::HideCancelButton() {
  s_.host.ProcessMessage(InstallMessage::kCommonData, Record{2, 0, std::string()});
}

void Cardsetup::ResetProgress() {
  // A record starting with 0 sets the bar back and gives its total, and one starting with 1 sets
  // up how action messages move it. Install has to set progressTotal before this.
  const auto total = static_cast<std::int32_t>(state_.progressTotal);
  Record record{0, total, 0, 0};
  s_.host.ProcessMessage(InstallMessage::kProgress, record);
  record[0] = 1;
  record[1] = 1;
  record[2] = 0;
  s_.host.ProcessMessage(InstallMessage::kProgress, record);
}

void Cardsetup::StepProgress() {
  const auto total = static_cast<std::int32_t>(state_.progressTotal);
  s_.host.ProcessMessage(InstallMessage::kProgress, Record{1, 1, 0, std::string()});
  s_.host.ProcessMessage(InstallMessage::kProgress, Record{2, total / 20, 0, std::string()});
  // The count is raised before the comparison, so with a limit of 3 the fourth step sets the bar
  // back to its start.
  if (++state_.stepCounter > kProgressStepsBeforeReset) {
    state_.stepCounter = 0;
    s_.host.ProcessMessage(InstallMessage::kProgress, Record{0, total, 0, 0});
  }
}

std::string Cardsetup::InstallDirOfKey(const std::string& key) {
  // An empty result stands for no key, no registry, no value or too long a folder. Callers join
  // file names to the folder directly, so the stored value has to end with a backslash: "C:\Util"
  // and "a.exe" would give "C:\Utila.exe".
  if (key.empty() || !s_.registry) return {};
  const auto folder = s_.registry->GetText(platform::RegRoot::LocalMachine, key, "InstallDir");
  // A folder too long for its room is not used, rather than cut.
  if (!folder || folder->size() > kMaxPathChars) return {};
  return *folder;
}

std::string Cardsetup::CardFolder() {
  // The property names a registry key, not the folder; the folder is that key's InstallDir.
  return InstallDirOfKey(s_.host.GetProperty("WLANCARDINSTALLDIR", kPropertyRoom).value_or(std::string()));
}

std::string Cardsetup::UtilityFolder() {
  // An empty utility key gives an empty folder, and RunSupplicantProgram then starts nothing.
  return InstallDirOfKey(state_.settings.utilityKey);
}

IniFile Cardsetup::ReadSettings() {
  const std::string folder = CardFolder();
  const std::string file = folder + std::string(kSettingsFileName);
  // Without a usable file ReadSetupSettings still runs, on an empty IniFile. The file is also
  // returned, because DeleteDriverFiles reads further sections from it.
  const IniFile ini = folder.empty() || !FitsPath(file) ? IniFile{} : IniFile::Load(ResolvePath(file));
  ReadSetupSettings(ini, state_.settings);
  return ini;
}

bool Cardsetup::IsSafeName(std::string_view name) {
  // Names from the settings file are joined to a folder, so one with path parts could lead
  // elsewhere. A refused name is traced and the caller passes over that file alone.
  if (IsPlainFileName(name)) return true;
  s_.host.Trace("==> Skipped a file name that is not a plain file name: " + std::string(name));
  return false;
}

void Cardsetup::ShowStartError(int code) {
  const std::string_view text = StartErrorText(code);
  if (!text.empty()) s_.host.Ask(text, "ShellExecute", Buttons::kOk);
}

void Cardsetup::RunSupplicantProgram(const OsVersion& version, bool install) {
  const std::string folder = UtilityFolder();
  const bool nt = version.IsNt();
  const std::string program = folder + (nt ? "AegisI5.exe" : "AegisI2.exe");
  // The pieces start with a blank so that they can be joined, both for the trace and for
  // SplitArguments.
  const std::string parameters =
      std::string(nt ? " -vendor zevrant -silent" : " -silent") + (install ? " -install" : " -uninstall");
  if (install) {
    char line[96];
    std::snprintf(line, sizeof(line), "==>OS : %d, Major: %d, Minor%d", static_cast<int>(version.platform),
                  version.major, version.minor);
    s_.host.Trace(line);
    s_.host.Trace("==>" + program + parameters);
  }
  // Without a utility folder there is no installer to start.
  if (folder.empty() || !FitsPath(program)) return;
  const StartOutcome outcome = s_.processes.Start(ResolvePath(program), SplitArguments(parameters));
  if (outcome.errorCode != 0) ShowStartError(outcome.errorCode);
}

void Cardsetup::RunSupplicantInstaller(const OsVersion& version) {
  RunSupplicantProgram(version, true);
}

void Cardsetup::RunSupplicantUninstaller(const OsVersion& version) {
  RunSupplicantProgram(version, false);
}

bool Cardsetup::WaitForPendingDeviceInstalls() {
  // Asks again for as long as installations are pending. An unknown state counts as none pending,
  // and kNobody ends the loop, which could otherwise go round with no user to slow it.
  while (s_.devices.PendingInstalls().value_or(false)) {
    if (s_.host.Ask(kPendingInstallText, "Warning", Buttons::kOk) == Answer::kNobody) return false;
  }
  return true;
}

void Cardsetup::DeletePlainKey(platform::RegRoot root, std::string_view parent, std::string_view name) {
  if (!s_.registry) return;
  const std::string path = parent.empty() ? std::string(name) : std::string(parent) + "\\" + std::string(name);
  // A plain delete does not descend: a key with subkeys stays.
  const auto subkeys = s_.registry->Subkeys(root, path);
  // DeleteKeyTree would take subkeys along, so it runs only on an empty listing; a listing that
  // failed leaves the key too.
  if (subkeys && subkeys->empty()) s_.registry->DeleteKeyTree(root, path);
}

void Cardsetup::PreInstallInf(const std::string& cardFolder, std::uint32_t index) {
  const auto& files = state_.settings.infFiles;
  if (index >= files.size() || cardFolder.empty()) return;
  if (files[index].empty() || !IsSafeName(files[index])) return;
  const std::string source = cardFolder + files[index];
  if (!FitsPath(source)) return;
  s_.devices.CopyOemInf(ResolvePath(source).string());
}

void Cardsetup::RemoveListedDevices(bool firstOnly) {
  DeviceTreeCursor cursor(s_.devices);
  cursor.Reset();
  for (const SetupDevice& device : state_.settings.devices) {
    // A device is looked up by name but removed by id. With firstOnly the loop ends at the first
    // one found, not the first one listed: if the first is absent, the second is still tried.
    if (!cursor.Find(device.name)) continue;
    RemoveDevice(s_.devices, device.id);
    if (firstOnly) break;
  }
}

// ---- install path ----

void Cardsetup::Install() {
  ReadSettings();
  HideCancelButton();
  state_.progressTotal = kProgressTotal;
  ResetProgress();
  StepProgress();
  ReportActionStart(SetupString(SetupStringId::kInstallDriver, s_.system.UserLanguage()));

  const std::filesystem::path windows = s_.system.WindowsFolder();
  const OsVersion version = s_.system.Version();
  if (version.platform == OsPlatform::kWindows9x) {
    for (const char* database : {"inf\\drvidx.bin", "inf\\drvdata.bin"}) {
      const auto file = ResolvePath(windows.string() + "\\" + database);
      if (std::filesystem::exists(file)) DeleteFileForced(file);
    }
  } else if (version.IsNt()) {
    WaitForPendingDeviceInstalls();
  }
  RunSupplicantInstaller(version);
  s_.clock.Wait(kStepWait);

  if (version.IsNt()) {
    DeletePlainKey(platform::RegRoot::CurrentUser, "", "DRAVENTA ACCESSPOINT");
    // Purging comes before the copying below, so it cannot take away the INF files just copied.
    PurgeOemInfs(s_.devices, windows, version, {state_.settings.devices[0].id});
    const std::string cardFolder = CardFolder();
    DeviceTreeCursor cursor(s_.devices);
    cursor.Reset();
    // In indexed mode an INF is copied only for a listed device that the cursor finds; otherwise
    // the whole list is gone through. Either way this comes before the devices are removed and
    // looked for again.
    if (state_.settings.indexedMode) {
      for (const SetupDevice& device : state_.settings.devices) {
        if (cursor.Find(device.name)) PreInstallInf(cardFolder, device.infIndex);
      }
    } else {
      for (std::uint32_t j = 0; j < state_.settings.infFiles.size(); ++j) PreInstallInf(cardFolder, j);
    }
    RemoveListedDevices(false);
    s_.devices.Reenumerate();
    DeletePlainKey(platform::RegRoot::LocalMachine, "System\\CurrentControlSet\\Services", "PCANDIS5");
  } else {
    RemoveListedDevices(true);
    s_.devices.Reenumerate();
  }
  state_.settings.ReleaseReadEntries();
}

void Cardsetup::ReInstall() {
  ReportActionStart("Install Driver...");
  const auto setupFolder = s_.host.GetProperty("SETUPEXEDIR", kPropertyRoom);
  if (!setupFolder || setupFolder->empty()) return;
  const std::string setupIni = *setupFolder + "\\Setup.ini";
  // SETUP.EXE is started only from a folder whose Setup.ini names a package; a missing entry reads
  // as empty.
  if (!FitsPath(setupIni) || IniFile::Load(ResolvePath(setupIni)).Read("Startup", "PackageName").empty()) return;
  s_.clock.Wait(kReInstallWait);
  const std::string program = *setupFolder + "\\SETUP.EXE";
  if (FitsPath(program)) s_.processes.Start(ResolvePath(program), {});
}

// ---- uninstall path ----

void Cardsetup::InitUninstall() {
  const std::string folder = CardFolder();
  const std::string file = folder + std::string(kSettingsFileName);
  // Reads the file directly instead of calling ReadSettings, so only the product name in
  // state_.settings changes. Empty values leave the host's properties as they are.
  const IniFile ini = folder.empty() || !FitsPath(file) ? IniFile{} : IniFile::Load(ResolvePath(file));
  state_.settings.productName = ini.Read("PRODUCTPROPERTIES", "PRODUCTNAME", kProductNameRoom);
  if (!state_.settings.productName.empty()) s_.host.SetProperty("ProductName", state_.settings.productName);
  const std::string version = ini.Read("PRODUCTPROPERTIES", "PRODUCTVERSION", kProductVersionRoom);
  if (!version.empty()) s_.host.SetProperty("ProductVersion", version);
}

void Cardsetup::CloseUtility(const std::string& fileName) {
  const SetupSettings& settings = state_.settings;
  // A window with the utility's title gets both commands and the search ends there; processes are
  // looked through only when there is none. Posting does not wait, so the utility may still be
  // running on return.
  if (const auto window = s_.windows.FindByTitle(settings.windowTitle)) {
    s_.windows.PostCommand(*window, kUtilityCloseCommand);
    s_.windows.PostCommand(*window, settings.quitCommand);
    s_.host.Trace("==> Kill process (PostMessage).");
    return;
  }
  s_.host.Trace("==> Kill process (KillProgram).");
  if (fileName.empty()) return;
  const std::string_view wanted = LastPathPart(fileName);
  const auto processes = s_.processes.Snapshot();
  if (!processes) return;
  for (const ProcessEntry& process : *processes) {
    // The processes are asked to quit through their first window, not ended, whatever the trace
    // says; one without a window is left running.
    if (!SameProgram(process.executable, wanted)) continue;
    if (const auto window = s_.windows.FirstOfProcess(process.pid)) {
      s_.windows.PostCommand(*window, settings.quitCommand);
    }
  }
}

void Cardsetup::DisableConnectionSharing() {
  for (const SharingKind kind : {SharingKind::kPrivate, SharingKind::kPublic}) {
    const auto connections = s_.sharing.Connections(kind);
    // A list that cannot be read is passed over, so the other kind is still handled.
    if (!connections) continue;
    for (const SharedConnection& connection : *connections) {
      if (connection.sharingEnabled) s_.sharing.DisableSharing(kind, connection.name);
    }
  }
}

void Cardsetup::RemoveUserDataFolder() {
  std::string base;
  if (s_.system.IsWindowsNt()) {
    const auto local = s_.system.LocalAppDataFolder();
    if (!local) return;
    base = local->string();
  } else {
    base = UtilityFolder();
    // An empty base would make the path below start at the root of the drive.
    if (base.empty()) return;
  }
  const std::string folderText = base + "\\DRV_WLAN";
  if (!FitsPath(folderText)) return;
  const std::filesystem::path folder = ResolvePath(folderText);
  const FolderHandle parent = FolderHandle::Open(folder.parent_path());
  const std::string name = folder.filename().string();
  // A link in the folder's place goes itself; the folder it points to is not ours.
  if (parent.Kind(name) == EntryKind::kLink) {
    parent.RemoveEntry(name);
    return;
  }
  const FolderHandle data = parent.OpenChild(name);
  for (const std::string& entry : data.Names()) {
    if (folderText.size() + 1 + entry.size() > kMaxPathChars) continue;
    const EntryKind kind = data.Kind(entry);
    // Subfolders are not entered, so one of them keeps the folder in place.
    if (kind == EntryKind::kFile || kind == EntryKind::kLink) data.RemoveEntry(entry);
  }
  parent.RemoveEmptyFolder(name);  // fails quietly while anything is left
}

void Cardsetup::DeleteDriverFiles(const IniFile& ini, const OsVersion& version) {
  if (!version.IsNt() && version.platform != OsPlatform::kWindows9x) return;
  const bool nt = version.IsNt();
  const std::string_view section = nt ? "2KXPDRIVERFILES" : "98MEDRIVERFILES";
  const std::size_t limit = nt ? kMaxNtDriverFiles : kMax9xDriverFiles;
  const std::string folder = s_.system.WindowsFolder().string() + (nt ? "\\system32\\drivers\\" : "\\system\\");
  // Keys have to run from 1 without gaps: with 1, 2 and 4 present the loop ends at 3 and the file
  // under 4 stays. A name that is refused is passed over and does not end the loop.
  for (std::size_t k = 1; k <= limit; ++k) {
    const std::string name = ini.Read(section, std::to_string(k), kDriverFileRoom);
    if (name.empty()) break;
    if (!IsSafeName(name)) continue;
    const std::string file = folder + name;
    if (FitsPath(file)) DeleteFileForced(ResolvePath(file));
  }
}

void Cardsetup::Uninstall() {
  const IniFile ini = ReadSettings();
  const OsVersion version = s_.system.Version();
  if (version.IsXp()) DisableConnectionSharing();
  // The utility is closed before its data is deleted, because a running program could hold files
  // open or write its keys again.
  CloseUtility(state_.settings.utilityFile);

  const std::string& apTitle = state_.settings.apWindowTitle;
  if (version.IsNt() && !apTitle.empty()) {
    if (const auto window = s_.windows.FindByTitle(apTitle)) {
      s_.windows.PostCommand(*window, kApWindowCloseCommand);
      // Waits for the window to go, two seconds at a time and at most kApWindowPolls times; three
      // polls would be six seconds. After that the removal goes on even if the window is still
      // there.
      for (int poll = 0; poll < kApWindowPolls && s_.windows.FindByTitle(apTitle); ++poll) {
        s_.clock.Wait(kApWindowPoll);
      }
    }
  }
  s_.clock.Wait(kStepWait);

  for (const std::string_view key : kUserKeys) {
    // A missing key costs no wait. The second key contains the first, so the first is deleted on
    // its own before it.
    if (!s_.registry || !s_.registry->KeyExists(platform::RegRoot::CurrentUser, key)) continue;
    s_.registry->DeleteKeyTree(platform::RegRoot::CurrentUser, key);
    s_.clock.Wait(kStepWait);
  }
  RemoveUserDataFolder();

  if (version.IsNt()) {
    std::vector<std::string> ids;
    for (const SetupDevice& device : state_.settings.devices) ids.push_back(device.id);
    PurgeOemInfs(s_.devices, s_.system.WindowsFolder(), version, ids);
  }
  RemoveListedDevices(false);
  DeleteDriverFiles(ini, version);
  state_.settings.ReleaseReadEntries();
  // This still needs utilityKey for the program's folder, so ReleaseReadEntries must leave that
  // key in place.
  RunSupplicantUninstaller(version);
}

void Cardsetup::UnInstallPrevious() {
  constexpr std::string_view kSection = "PREV_INST_PRODUCT_CODE";
  const std::string source = s_.host.GetProperty("SourceDir", kFolderPropertyRoom).value_or(std::string());
  const std::string system = s_.host.GetProperty("SystemFolder", kFolderPropertyRoom).value_or(std::string());
  const std::string settingsFile = source + std::string(kSettingsFileName);
  const IniFile ini = source.empty() || !FitsPath(settingsFile) ? IniFile{} : IniFile::Load(ResolvePath(settingsFile));

  const std::string count = ini.Read(kSection, "PRODUCT_NUM");
  // Keys that are not there read as empty and are skipped, so only the keys
  // present are walked, however large their numbers.
  const std::vector<std::uint32_t> keys =
      count.empty() ? std::vector<std::uint32_t>{} : ini.NumberKeys(kSection, 1, LeadingNumber(count));
  for (const std::uint32_t k : keys) {
    const std::string code = ini.Read(kSection, std::to_string(k));
    if (code.empty()) continue;
    const ProductState state = s_.host.QueryProductState(code);
    // Codes in another state, kUnknown included, are passed over, so nothing is closed or started
    // for them.
    if (state != ProductState::kDefault && state != ProductState::kAbsent) continue;
    CloseUtility(state_.settings.utilityFile);
    const OsVersion version = s_.system.Version();
    RunSupplicantUninstaller(version);
    if (version.IsNt()) {
      ReportActionStart(kDetectPreviousNt);
      s_.clock.Wait(kStepWait);
      // The host removes the product itself, and the closing message appears only if it succeeded.
      if (s_.host.RemoveProduct(code))
        ReportActionStart(SetupString(SetupStringId::kCompleteUninstall, s_.system.UserLanguage()));
      continue;
    }
    ReportActionStart(kDetectPrevious9x);
    // The folder property has to end with a backslash, as none is added here.
    const std::string program = system + "msiexec.exe";
    if (system.empty() || !FitsPath(program)) continue;
    const StartOutcome started = s_.processes.Start(ResolvePath(program), {"/x" + code});
    // Waits until the started process is gone from the list, 200 ms between looks. After
    // kUninstallerPolls rounds the work goes on with the next code even if it is still running.
    for (int round = 0; round < kUninstallerPolls; ++round) {
      const auto snapshot = s_.processes.Snapshot();
      // A failed snapshot ends the whole function, so the remaining codes and the last
      // CloseUtility are left out.
      if (!snapshot) return;
      const bool running =
          std::any_of(snapshot->begin(), snapshot->end(), [&](const ProcessEntry& p) { return p.pid == started.pid; });
      if (!running) break;
      s_.clock.Wait(kUninstallerPoll);
    }
  }
  CloseUtility(state_.settings.utilityFile);
}

// ---- additional programs ----

void Cardsetup::Additional() {
  const auto setupFolder = s_.host.GetProperty("SETUPEXEDIR", kPropertyRoom);
  if (!setupFolder || setupFolder->empty()) return;
  const std::string settingsFile = *setupFolder + "\\Cardsetup.ini";
  const IniFile ini = FitsPath(settingsFile) ? IniFile::Load(ResolvePath(settingsFile)) : IniFile{};
  for (const std::string_view section : {"ADDITIONAL", "ADDITIONAL2"}) {
    const std::string prefix(section);
    const std::string run = ini.Read(section, prefix + "_RUN");
    const std::string hint = ini.Read(section, prefix + "_HINT");
    const std::string title = ini.Read(section, prefix + "_TITLE");
    if (run.empty()) continue;
    // Anything but a yes skips the program, so none is started when nobody answers.
    if (s_.host.Ask(hint, title, Buttons::kYesNo) != Answer::kYes) continue;
    const std::string program = AdditionalProgramPath(*setupFolder, run);
    if (FitsPath(program)) s_.processes.Start(ResolvePath(program), {});
  }
}

}  // namespace tessaly::installer
