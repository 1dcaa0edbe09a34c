/*
 * Runs the install and reinstall steps and their file and device helpers inside one process, then
 * checks the log, the files and the registry. The simpler tests use Fakes alone, with scripted
 * answers. InstallRoot adds a device tree kept in a temporary folder and wraps it so that its
 * calls land in the same log, which makes the order of steps and their effects on files visible
 * together. The settings file is reached through the WLANCARDINSTALLDIR property, which names the
 * registry key holding the card folder, so both must be in place before a step that depends on
 * settings.
 */
#include <gtest/gtest.h>

#include "fakes.h"
#include "installer/device_helpers.h"
#include "prepared_root.h"

namespace tessaly::installer {
namespace {

using testing::Fakes;
using testing::PreparedRoot;
using testing::ReadText;
using testing::WriteText;

platform::DeviceEntry Device(const std::string& id, const std::string& hardwareId) {
  platform::DeviceEntry entry;
  entry.id = id;
  entry.hardwareIds = {hardwareId};
  return entry;
}

// Records removals and re-enumerations on top of the device tree stand-in.
class RecordingTree final : public DeviceSetup {
 public:
  RecordingTree(TreeDeviceSetup& inner, std::vector<std::string>& log) : inner_(inner), log_(log) {}
  DeviceTreeSnapshot Tree() override { return inner_.Tree(); }
  std::vector<PresentDevice> PresentDevices() override { return inner_.PresentDevices(); }
  bool Remove(const std::string& instance) override {
    log_.push_back("remove device " + instance);
    return inner_.Remove(instance);
  }
  bool Reenumerate() override {
    log_.push_back("reenumerate");
    return inner_.Reenumerate();
  }
  std::optional<bool> PendingInstalls() override { return inner_.PendingInstalls(); }
  // Not logged, so with this wrapper a copied INF shows up only as a file in the INF folder.
  std::optional<std::string> CopyOemInf(const std::string& source) override { return inner_.CopyOemInf(source); }
  std::optional<bool> UninstallOemInf(const std::string& name) override {
    log_.push_back("uninstall inf " + name);
    return inner_.UninstallOemInf(name);
  }

 private:
  TreeDeviceSetup& inner_;
  std::vector<std::string>& log_;
};

// The order of the members matters: `devices` is built from `tree` and the Windows folder, and
// `recording` keeps references to `devices` and to the log inside `fakes`. Each has to be declared
// after what it uses.
struct InstallRoot : PreparedRoot {
  Fakes fakes;
  platform::DeviceTree tree{root / "devices"};
  TreeDeviceSetup devices{tree, windows};
  RecordingTree recording{devices, fakes.log};
  LibraryState state;

  InstallRoot() {
    Settings(testing::kCardSettings);
    WriteText(card / "card.inf", "[Version]\nPCI\\VEN_1814&DEV_0301\n");
    WriteText(card / "usb.inf", "[Version]\nUSB\\VID_148F&PID_2573\n");
    // The INF folder in other case: the platform finds it regardless.
    WriteText(windows / "inf" / "oem7.inf", "x PCI\\VEN_1814&DEV_0301 x");
    // The twin does not contain the hardware id, so it can be picked for removal only by the name
    // it shares with oem7.inf.
    WriteText(windows / "inf" / "oem7.pnf", "precompiled");
    // These three have to survive a purge: oem8.inf and oem0.inf do not contain the id, and
    // netcard.inf contains it but is not named oemN.inf. oem0.inf also occupies the first number,
    // which pushes new copies to oem1.inf.
    WriteText(windows / "inf" / "oem8.inf", "another card");
    WriteText(windows / "inf" / "oem0.inf", "an older copy of something else");
    WriteText(windows / "inf" / "netcard.inf", "PCI\\VEN_1814&DEV_0301");
    // The id carries a suffix that the settings lack, so it is found only if the configured text
    // may be a part of the id. Device 0002 matches neither configured device.
    tree.Publish(Device("0001", "PCI\\VEN_1814&DEV_0301&SUBSYS_1"));
    tree.Publish(Device("0002", "PCI\\VEN_8086&DEV_1229"));
    fakes.properties["WLANCARDINSTALLDIR"] = "Software\\Card";
    fakes.windowsFolder = windows;
    registry->CreateKey(platform::RegRoot::CurrentUser, "DRAVENTA ACCESSPOINT");
    // Creating the Enum key gives PCANDIS5 a subkey, which the XP test relies on.
    registry->CreateKey(platform::RegRoot::LocalMachine, "System\\CurrentControlSet\\Services\\PCANDIS5\\Enum");
  }
  void Install() { Cardsetup(state, fakes.Services(registry.get(), &recording)).Install(); }
};

// Without a registry or properties there are no settings, so the supplicant's program is traced by
// its bare name, with no folder in front.
TEST(WLAN_Install, ReportsItsStepsInOrder) {
  Fakes fakes;
  LibraryState state;
  Cardsetup(state, fakes.Services()).Install();
  const std::vector<std::string> head(fakes.log.begin(), fakes.log.begin() + 8);
  EXPECT_EQ(head, (std::vector<std::string>{
                      "COMMONDATA 2 0|", "PROGRESS 0 1000 0 0", "PROGRESS 1 1 0 0", "PROGRESS 1 1 0|",
                      "PROGRESS 2 50 0|", "ACTIONSTART|WlanInstall|Install Driver...|",
                      "trace ==>OS : 2, Major: 5, Minor1", "trace ==>AegisI5.exe -vendor zevrant -silent -install"}));
  // Nothing is pending by default, so the log holds a single wait of this length.
  EXPECT_EQ(fakes.Count("wait 500"), 1u);
}

// With the total of 1000 and the increment of 50 seen in the install log, twenty steps fill the
// bar (20 x 50 = 1000). The next step starts it again and sets the counter to 0.
TEST(StepProgress, TheTwentyFirstStepResetsTheBar) {
  Fakes fakes;
  LibraryState state;
  state.progressTotal = kProgressTotal;
  Cardsetup setup(state, fakes.Services());
  for (int step = 0; step < 20; ++step) setup.StepProgress();
  EXPECT_EQ(fakes.Count("PROGRESS 0 1000 0 0"), 0u);
  setup.StepProgress();
  EXPECT_EQ(fakes.log.back(), "PROGRESS 0 1000 0 0");
  EXPECT_EQ(state.stepCounter, 0u);
}

TEST(WLAN_Install, OnXpPurgesCopiesRemovesAndReenumerates) {
  InstallRoot r;
  r.Install();
  const auto inf = r.windows / "inf";
  EXPECT_FALSE(std::filesystem::exists(inf / "oem7.inf"));
  EXPECT_FALSE(std::filesystem::exists(inf / "oem7.pnf"));
  // On XP the old copy goes through the device service; the 2000 and 2003 test expects no such
  // call.
  EXPECT_EQ(r.fakes.Count("uninstall inf oem7.inf"), 1u);
  EXPECT_TRUE(std::filesystem::exists(inf / "oem8.inf"));
  EXPECT_TRUE(std::filesystem::exists(inf / "netcard.inf"));
  // Not indexed: both INF files, as new oemN.inf names, nothing overwritten.
  EXPECT_EQ(ReadText(inf / "oem0.inf"), "an older copy of something else");
  // oem0.inf is taken, so card.inf gets number 1 and usb.inf number 2.
  EXPECT_EQ(ReadText(inf / "oem1.inf"), ReadText(r.card / "card.inf"));
  EXPECT_EQ(ReadText(inf / "oem2.inf"), ReadText(r.card / "usb.inf"));
  // The present card is removed and detected again; the other device stays.
  EXPECT_EQ(r.fakes.Count("remove device 0001"), 1u);
  // Re-enumeration has to follow the removal, since it is what makes the removed card present
  // again.
  EXPECT_LT(r.fakes.IndexOf("remove device 0001"), r.fakes.IndexOf("reenumerate"));
  EXPECT_EQ(r.fakes.Count("remove device 0002"), 0u);
  EXPECT_TRUE(r.tree.Find("0001")->present);
  EXPECT_EQ(r.fakes.Count("start " + (r.utility / "AegisI5.exe").string() + " -vendor zevrant -silent -install"), 1u);
  EXPECT_FALSE(r.registry->KeyExists(platform::RegRoot::CurrentUser, "DRAVENTA ACCESSPOINT"));
  // A plain delete leaves a service key that has subkeys.
  EXPECT_TRUE(r.registry->KeyExists(platform::RegRoot::LocalMachine, "System\\CurrentControlSet\\Services\\PCANDIS5"));
  EXPECT_EQ(r.state.settings.devices.size(), 1u);  // the read entries are released
}

// The system finds names without regard to case, its precompiled twins too.
TEST(PurgeOemInfs, RemovesTheTwinWhateverTheCaseOfItsName) {
  struct Case {
    const char* inf;
    const char* twin;
  };
  // The pairs differ in the case of the twin's extension, of both extensions, and of the twin's
  // whole name. A lookup that only swapped "inf" for "pnf" would miss all three.
  for (const Case c : {Case{"oem3.inf", "oem3.PNF"}, Case{"oem3.INF", "oem3.Pnf"}, Case{"oem3.inf", "OEM3.pnf"}}) {
    for (const char* os : {"xp", "2000"}) {
      Fakes fakes;
      tessaly::testing::TestRoot root;
      fakes.windowsFolder = root / "windows";
      const auto inf = fakes.windowsFolder / "INF";
      WriteText(inf / c.inf, "PCI\\VEN_1814&DEV_0301");
      WriteText(inf / c.twin, "precompiled");
      // Has no matching INF beside it, so a purge that swept up every .pnf file would be noticed
      // here.
      WriteText(inf / "oem4.pnf", "the twin of another file");
      PurgeOemInfs(fakes, fakes.windowsFolder, OsVersionNamed(os), {"VEN_1814&DEV_0301"});
      EXPECT_FALSE(std::filesystem::exists(inf / c.inf)) << c.inf << " " << os;
      EXPECT_FALSE(std::filesystem::exists(inf / c.twin)) << c.twin << " " << os;
      EXPECT_TRUE(std::filesystem::exists(inf / "oem4.pnf")) << os;
    }
  }
}

// An oemN.inf or its twin that links elsewhere is no copy the system made:
// what it points to keeps its content and its mode.
TEST(PurgeOemInfs, NeverChangesAFileThroughALink) {
  // Both systems are run because they delete in different ways, XP through the device service and
  // 2000 directly.
  for (const char* os : {"xp", "2000"}) {
    Fakes fakes;
    tessaly::testing::TestRoot root;
    fakes.windowsFolder = root / "windows";
    const auto inf = fakes.windowsFolder / "INF";
    // The one real file in the folder that matches. It must still go although its twin is a link.
    WriteText(inf / "oem6.inf", "PCI\\VEN_1814&DEV_0301");
    for (const char* name : {"outside.inf", "outside.pnf"}) {
      WriteText(root / name, "PCI\\VEN_1814&DEV_0301");
      // With the target readable by its owner only, a change of mode made through the link would
      // show in the check below.
      std::filesystem::permissions(root / name, std::filesystem::perms::owner_read);
    }
    std::filesystem::create_symlink(root / "outside.inf", inf / "oem5.inf");
    std::filesystem::create_symlink(root / "outside.pnf", inf / "oem6.pnf");
    PurgeOemInfs(fakes, fakes.windowsFolder, OsVersionNamed(os), {"VEN_1814&DEV_0301"});
    for (const char* name : {"outside.inf", "outside.pnf"}) {
      EXPECT_EQ(ReadText(root / name), "PCI\\VEN_1814&DEV_0301") << name << " " << os;
      EXPECT_EQ(std::filesystem::status(root / name).permissions(), std::filesystem::perms::owner_read)
          << name << " " << os;
    }
    EXPECT_FALSE(std::filesystem::exists(inf / "oem6.inf")) << os;
  }
}

// Comparing sizes alone would wrongly reuse oem0.inf, as both texts have 11 characters. The first
// call therefore creates oem1.inf; the second finds that identical copy and returns its name
// without creating oem2.inf.
TEST(TreeDeviceSetup, CopyOemInfReusesOnlyAnIdenticalCopy) {
  PreparedRoot root;
  WriteText(root.card / "a.inf", "same size A");
  WriteText(root.windows / "INF" / "oem0.inf", "same size B");  // same size, other content
  TreeDeviceSetup devices(platform::DeviceTree(root.root / "devices"), root.windows);
  EXPECT_EQ(devices.CopyOemInf((root.card / "a.inf").string()), "oem1.inf");
  EXPECT_EQ(devices.CopyOemInf((root.card / "a.inf").string()), "oem1.inf");
  EXPECT_EQ(ReadText(root.windows / "INF" / "oem0.inf"), "same size B");
  EXPECT_FALSE(std::filesystem::exists(root.windows / "INF" / "oem2.inf"));
}

TEST(WLAN_Install, On2000And2003DeletesTheOldCopyDirectly) {
  for (const char* os : {"2000", "2003"}) {
    InstallRoot r;
    r.fakes.os = OsVersionNamed(os);
    r.Install();
    EXPECT_FALSE(std::filesystem::exists(r.windows / "inf" / "oem7.inf")) << os;
    EXPECT_FALSE(std::filesystem::exists(r.windows / "inf" / "oem7.pnf")) << os;
    // IndexOf gives the log's size when no entry starts with the text, so this means that the call
    // was never made.
    EXPECT_EQ(r.fakes.IndexOf("uninstall inf"), r.fakes.log.size()) << os;
    EXPECT_EQ(r.fakes.Count("remove device 0001"), 1u) << os;
  }
}

TEST(WLAN_Install, On98RemovesTheFirstPresentDeviceOnlyAndTouchesNoInf) {
  InstallRoot r;
  r.fakes.os = OsVersionNamed("98");
  WriteText(r.windows / "INF" / "drvidx.bin", "db");
  WriteText(r.windows / "INF" / "drvdata.bin", "db");
  // A second present device that the settings also name. It has to stay, because on 98 the removal
  // ends with the first hit.
  r.tree.Publish(Device("0003", "USB\\VID_148F&PID_2573"));
  r.Install();
  EXPECT_FALSE(std::filesystem::exists(r.windows / "inf" / "drvidx.bin"));
  EXPECT_FALSE(std::filesystem::exists(r.windows / "inf" / "drvdata.bin"));
  EXPECT_TRUE(std::filesystem::exists(r.windows / "inf" / "oem7.inf"));
  // With oem0.inf already there, oem1.inf is the name a copy would have received.
  EXPECT_FALSE(std::filesystem::exists(r.windows / "inf" / "oem1.inf"));
  EXPECT_EQ(r.fakes.Count("remove device 0001"), 1u);
  EXPECT_EQ(r.fakes.Count("remove device 0003"), 0u);
  EXPECT_EQ(r.fakes.Count("reenumerate"), 1u);
  EXPECT_EQ(r.fakes.Count("start " + (r.utility / "AegisI2.exe").string() + " -silent -install"), 1u);
  // The XP run deletes this key; here it stays.
  EXPECT_TRUE(r.registry->KeyExists(platform::RegRoot::CurrentUser, "DRAVENTA ACCESSPOINT"));
}

TEST(WLAN_Install, IndexedModePreInstallsOnlyForPresentDevices) {
  struct Case {
    const char* indexes;
    std::vector<std::string> copies;
  };
  // The tree holds only the PCI card, which is device 0. Index 1 selects usb.inf, whose device is
  // not in the tree, and that INF is copied. Index 7 lies past the two configured INF files, so
  // nothing is copied. Without the index section both files would be.
  const Case cases[] = {
      {"[DEVINFINDEX]\nINDEX0=1\n", {"copy inf usb.inf"}},  // device 1 absent
      {"[DEVINFINDEX]\nINDEX0=7\n", {}},                    // beyond the INF count
  };
  for (const Case& c : cases) {
    Fakes fakes;
    LibraryState state;
    PreparedRoot root;
    root.Settings(std::string(testing::kCardSettings) + c.indexes);
    fakes.properties["WLANCARDINSTALLDIR"] = "Software\\Card";
    fakes.tree.Add(0, std::vector<std::string>{"PCI\\VEN_1814&DEV_0301"});
    Cardsetup(state, fakes.Services(root.registry.get())).Install();
    std::vector<std::string> copies;
    for (const auto& line : fakes.log) {
      if (line.rfind("copy inf", 0) == 0) copies.push_back(line);
    }
    EXPECT_EQ(copies, c.copies) << c.indexes;
  }
}

// The second device pairs an empty id with a name that is in the tree. If an empty id counted as
// contained in any text, oem3.inf would be purged and device 0001 removed. INF names with a folder
// part are skipped with a trace, and the plain name after them is still copied.
TEST(WLAN_Install, UnsafeInfNamesAndEmptyIdsTouchNothing) {
  Fakes fakes;
  LibraryState state;
  PreparedRoot root;
  root.Settings(
      "[CURRENTDEVICE]\nCURRENT_DEV_ID=NOPE\nCURRENT_DEVICE_NAME=nomatch\nCURRENT_DEV_NUM=2\nCURRENT_DEV_ID1=\n"
      "CURRENT_DEVICE_NAME1=pci\\ven_1\n[INFFILES]\nINF_FILE=..\\..\\x.inf\nINF_FILE_NUM=3\n"
      "INF_FILE1=/etc/passwd\nINF_FILE2=ok.inf\n");
  WriteText(root.windows / "INF" / "oem3.inf", "anything");
  fakes.windowsFolder = root.windows;
  fakes.properties["WLANCARDINSTALLDIR"] = "Software\\Card";
  fakes.tree.Add(0, std::vector<std::string>{"PCI\\VEN_1"});
  fakes.present = {{"0001", PresentDevice::IdRead::kRead, {"PCI\\VEN_1"}}};
  Cardsetup(state, fakes.Services(root.registry.get())).Install();
  EXPECT_EQ(fakes.Count("trace ==> Skipped a file name that is not a plain file name: ..\\..\\x.inf"), 1u);
  EXPECT_EQ(fakes.Count("trace ==> Skipped a file name that is not a plain file name: /etc/passwd"), 1u);
  EXPECT_EQ(fakes.Count("copy inf ok.inf"), 1u);
  EXPECT_EQ(fakes.IndexOf("remove device"), fakes.log.size());
  EXPECT_TRUE(std::filesystem::exists(root.windows / "INF" / "oem3.inf"));
}

TEST(WLAN_Install, PendingInstallsAskUntilDoneOrNobodyAnswers) {
  Fakes fakes;
  LibraryState state;
  // Two queries answer that an install is pending, each followed by a question, and the third ends
  // the loop.
  fakes.pendingRounds = 2;
  fakes.answer = Answer::kOk;
  Cardsetup(state, fakes.Services()).Install();
  EXPECT_EQ(fakes.Count("ask Warning: Device installation in progress, Please wait for completion or cancel the "
                        "device installation"),
            2u);
  Fakes unattended;
  // Far more rounds than the loop may use. Each query lowers the number by one, so a result
  // between 991 and 999 means one to nine queries before it gave up.
  unattended.pendingRounds = 1000;
  unattended.answer = Answer::kNobody;
  Cardsetup(state, unattended.Services()).Install();
  EXPECT_EQ(unattended.IndexOf("ask Warning"), unattended.IndexOf("ask"));
  EXPECT_LT(unattended.pendingRounds, 1000);
  EXPECT_GT(unattended.pendingRounds, 990);
}

TEST(RunSupplicantInstaller, StartFailuresShowTheTableText) {
  EXPECT_EQ(StartErrorText(2), "The specified file was not found.");
  EXPECT_EQ(StartErrorText(1155), "");
  PreparedRoot root;
  SpawnedProcesses processes;
  // The utility folder exists but the program does not, which gives 2; a missing folder gives 3.
  EXPECT_EQ(processes.Start(root.utility / "AegisI5.exe", {}).errorCode, 2);
  EXPECT_EQ(processes.Start(root.root / "missing" / "AegisI5.exe", {}).errorCode, 3);
}

TEST(WLAN_ReInstall, StartsTheSetupProgramOnlyWithAPackageName) {
  PreparedRoot root;
  for (const char* packageName : {"", "Card"}) {
    Fakes fakes;
    LibraryState state;
    WriteText(root.root / "pkg" / "Setup.ini", std::string("[Startup]\nPackageName=") + packageName + "\n");
    fakes.properties["SETUPEXEDIR"] = (root.root / "pkg").string();
    Cardsetup(state, fakes.Services()).ReInstall();
    // The whole log is compared, so an empty package name must end the step right after its action
    // message. Otherwise the 3000 ms wait has to come before the start.
    const std::vector<std::string> expected =
        *packageName ? std::vector<std::string>{"ACTIONSTART|WlanInstall|Install Driver...|", "wait 3000",
                                                "start " + (root.root / "pkg" / "SETUP.EXE").string()}
                     : std::vector<std::string>{"ACTIONSTART|WlanInstall|Install Driver...|"};
    EXPECT_EQ(fakes.log, expected);
  }
}

// The order of the nodes is A, A1, A1a, A2, B. A search matches part of an id without regard to
// case, a hit keeps its place for the next call, and a miss goes back to the root.
TEST(DeviceTreeCursor, WalksInPreOrderAndResumesAfterTheLastFind) {
  Fakes fakes;
  // root: A (A1 (A1a), A2), B
  const auto a = fakes.tree.Add(0, std::vector<std::string>{"PCI\\DEV_A"});
  const auto a1 = fakes.tree.Add(a, std::vector<std::string>{"PCI\\DEV_X1"});
  fakes.tree.Add(a1, std::nullopt);  // unreadable: passed over
  fakes.tree.Add(a, std::vector<std::string>{"PCI\\DEV_A2"});
  fakes.tree.Add(0, std::vector<std::string>{"PCI\\DEV_X2"});
  DeviceTreeCursor cursor(fakes);
  cursor.Reset();
  EXPECT_TRUE(cursor.FindNext("dev_x"));   // A1
  EXPECT_TRUE(cursor.FindNext("DEV_X"));   // B, after A1
  EXPECT_FALSE(cursor.FindNext("dev_a"));  // A lies before B: not found, back at the root
  EXPECT_TRUE(cursor.FindNext("dev_a"));   // from the root again
  EXPECT_FALSE(cursor.FindNext(""));       // an empty name matches nothing
}

// Device 1 has no id property and is passed over, 2 is removed, and 3 stays although it matches
// too. A failed read placed in front ends the search before device 2 is reached, so the log still
// holds a single removal.
TEST(RemoveDevice, RemovesTheFirstMatchOnlyAndStopsOnAFailedRead) {
  Fakes fakes;
  using R = PresentDevice::IdRead;
  fakes.present = {
      {"1", R::kNoProperty, {}}, {"2", R::kRead, {"pci\\ven_1814&dev_0301"}}, {"3", R::kRead, {"PCI\\VEN_1814"}}};
  EXPECT_TRUE(RemoveDevice(fakes, "VEN_1814"));
  EXPECT_FALSE(RemoveDevice(fakes, ""));
  fakes.present.insert(fakes.present.begin(), PresentDevice{"0", R::kFailed, {}});
  EXPECT_FALSE(RemoveDevice(fakes, "VEN_1814"));
  EXPECT_EQ(fakes.log, (std::vector<std::string>{"remove device 2"}));
}

TEST(FileContains, FindsTextsInAndAcrossBlocks) {
  tessaly::testing::TestRoot root;
  const std::string id = "VEN_1814&DEV_0301";
  struct Case {
    std::size_t at;
    bool found;
  };
  // The id has 17 characters. The second case puts 5 at the end of one block and 12 in the next;
  // the third leaves only its first character in the third block. A search that forgot the end of
  // the previous block would miss both.
  for (const Case c : {Case{0, true}, Case{kFileBlockSize - 5, true}, Case{3 * kFileBlockSize - 1, true}}) {
    const auto file = root / "f.inf";
    WriteText(file, std::string(c.at, 'x') + id + std::string(100, 'y'));
    EXPECT_EQ(FileContains(file, id), c.found) << c.at;
  }
  WriteText(root / "g.inf", std::string(5000, 'x'));
  EXPECT_FALSE(FileContains(root / "g.inf", id));
  EXPECT_FALSE(FileContains(root / "g.inf", ""));
  EXPECT_FALSE(FileContains(root / "missing.inf", id));
}

TEST(DeleteFileForced, DeletesAReadOnlyFile) {
  tessaly::testing::TestRoot root;
  WriteText(root / "ro.sys", "x");
  std::filesystem::permissions(root / "ro.sys", std::filesystem::perms::owner_read);
  EXPECT_TRUE(DeleteFileForced(root / "ro.sys"));
  EXPECT_FALSE(std::filesystem::exists(root / "ro.sys"));
}

TEST(DeleteFileForced, LeavesALinkAndWhatItPointsTo) {
  tessaly::testing::TestRoot root;
  WriteText(root / "target.sys", "x");
  std::filesystem::permissions(root / "target.sys", std::filesystem::perms::owner_read);
  std::filesystem::create_symlink(root / "target.sys", root / "link.sys");
  // An empty folder could be deleted by a plain remove call, so the refusal has to come from a
  // check of the file type.
  std::filesystem::create_directory(root / "folder.sys");
  EXPECT_FALSE(DeleteFileForced(root / "link.sys"));
  EXPECT_FALSE(DeleteFileForced(root / "folder.sys"));
  EXPECT_TRUE(std::filesystem::is_symlink(root / "link.sys"));
  EXPECT_TRUE(std::filesystem::is_directory(root / "folder.sys"));
  // Changing permissions by path follows a link, so a mode cleared before the link was noticed
  // would show on the target.
  EXPECT_EQ(std::filesystem::status(root / "target.sys").permissions(), std::filesystem::perms::owner_read);
}

}  // namespace
}  // namespace tessaly::installer
