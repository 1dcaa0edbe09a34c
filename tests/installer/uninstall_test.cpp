/*
 * Drives the uninstall side of the installer, and its optional extra programs, against fakes that
 * record outside effects as lines of one log. The tests prepare folders, settings and devices,
 * call an entry point of Cardsetup, then compare the log and what is left of files and registry
 * keys. Since the log keeps the order of calls, it shows both that a step ran and that it ran
 * before another. The operating system chosen for the fakes decides which branches are taken.
 */
#include <gtest/gtest.h>

#include "fakes.h"
#include "prepared_root.h"

namespace tessaly::installer {
namespace {

using testing::Fakes;
using testing::PreparedRoot;
using testing::ReadText;
using testing::WriteText;

// A machine with the card installed: user keys, a user data folder, an INF file, two devices, open
// windows and shared connections. The base class supplies the folders and the registry, and is
// complete before drivers is computed from windows. The counts and orders expected below depend on
// the values set here.
struct UninstallRoot : PreparedRoot {
  Fakes fakes;
  LibraryState state;
  std::filesystem::path drivers = windows / "system32" / "drivers";

  explicit UninstallRoot(const char* os, const std::string& extra = {}) {
    fakes.os = OsVersionNamed(os);
    fakes.windowsFolder = windows;
    fakes.appData = root / "appdata";
    fakes.properties["WLANCARDINSTALLDIR"] = "Software\\Card";
    Settings(std::string(testing::kCardSettings) + extra);
    for (const char* key :
         {"Software\\DRAVENTA WLAN\\Quillet\\AuthenProfiles\\Home", "Software\\DRAVENTA ACCESSPOINT"}) {
      registry->CreateKey(platform::RegRoot::CurrentUser, key);
    }
    WriteText(root / "appdata" / "DRV_WLAN" / "user.dat", "x");
    // Names the same id as the USB device below; the purge on XP and 2000 is expected to take this
    // file.
    WriteText(windows / "INF" / "oem4.inf", "USB\\VID_148F&PID_2573");
    fakes.tree.Add(0, std::vector<std::string>{"PCI\\VEN_1814&DEV_0301"});
    fakes.tree.Add(0, std::vector<std::string>{"USB\\VID_148F&PID_2573"});
    fakes.present = {{"p", PresentDevice::IdRead::kRead, {"PCI\\VEN_1814&DEV_0301"}},
                     {"u", PresentDevice::IdRead::kRead, {"USB\\VID_148F&PID_2573"}}};
    fakes.windows = {"Monitor", "Ap Monitor"};
    // The access point window goes away after two polls, which gives the two waits of 2000 checked
    // on XP.
    fakes.apPollsUntilGone = 2;
    // The flag tells whether sharing is on. Only connections that have it set are expected to be
    // unshared, so Off stays out of the log.
    fakes.shared[SharingKind::kPrivate] = {{"LAN", true}, {"Off", false}};
    fakes.shared[SharingKind::kPublic] = {{"WAN", true}};
  }
  // Cardsetup lives for this one call; the state, the fakes and the registry stay with the
  // fixture, so the test can inspect them afterwards.
  void Uninstall() { Cardsetup(state, fakes.Services(registry.get())).Uninstall(); }
};

TEST(WLAN_Uninstall, RunsItsStepsInOrderOnXp) {
  UninstallRoot r("xp", "[2KXPDRIVERFILES]\n1=card.sys\n2=..\\..\\x\n3=/etc/passwd\n4=usb.sys\n6=never.sys\n");
  for (const char* file : {"card.sys", "usb.sys", "never.sys"}) WriteText(r.drivers / file, "x");
  // Entry 2 of the list, ..\..\x, counted from windows/system32/drivers, leads to this file. It
  // must survive, which shows that the entry was skipped rather than followed.
  WriteText(r.windows / "x", "outside the drivers folder");
  r.Uninstall();
  const auto& f = r.fakes;
  const std::vector<std::size_t> order = {
      f.IndexOf("unshare private LAN"),
      f.IndexOf("unshare public WAN"),
      f.IndexOf("post Monitor 2022"),
      f.IndexOf("post Monitor 18"),
      f.IndexOf("post Ap Monitor 3025"),
      f.IndexOf("uninstall inf oem4.inf"),
      f.IndexOf("remove device p"),
      f.IndexOf("remove device u"),
      f.IndexOf("start " + (r.utility / "AegisI5.exe").string() + " -vendor zevrant -silent -uninstall")};
  // IndexOf gives log.size() for a line that is not there. At the end of the list such a value
  // would still look sorted, so presence is checked before order.
  for (std::size_t i = 0; i < order.size(); ++i) ASSERT_LT(order[i], f.log.size()) << i;
  EXPECT_TRUE(std::is_sorted(order.begin(), order.end()));
  EXPECT_EQ(f.Count("unshare private Off"), 0u);
  // Two polls for the access point window, the step wait, one wait per removed key tree.
  EXPECT_EQ(f.Count("wait 2000"), 2u);
  EXPECT_EQ(f.Count("wait 500"), 4u);
  // The fixture created only a key deep below this one, so its absence means that the whole tree
  // went, not just the leaf.
  EXPECT_FALSE(r.registry->KeyExists(platform::RegRoot::CurrentUser, "Software\\DRAVENTA WLAN"));
  EXPECT_FALSE(r.registry->KeyExists(platform::RegRoot::CurrentUser, "Software\\DRAVENTA ACCESSPOINT"));
  EXPECT_FALSE(std::filesystem::exists(r.root / "appdata" / "DRV_WLAN"));
  // The list ends at the first missing key; names that are not plain file names are skipped.
  EXPECT_FALSE(std::filesystem::exists(r.drivers / "card.sys"));
  EXPECT_FALSE(std::filesystem::exists(r.drivers / "usb.sys"));
  EXPECT_TRUE(std::filesystem::exists(r.drivers / "never.sys"));
  EXPECT_TRUE(std::filesystem::exists(r.windows / "x"));
  EXPECT_EQ(f.Count("trace ==> Skipped a file name that is not a plain file name: /etc/passwd"), 1u);
}

TEST(WLAN_Uninstall, On2000SharingStaysAndOn98TwentyFilesGo) {
  UninstallRoot nt("2000");
  nt.Uninstall();
  EXPECT_EQ(nt.fakes.IndexOf("unshare"), nt.fakes.log.size());
  EXPECT_EQ(nt.fakes.IndexOf("uninstall inf"), nt.fakes.log.size());
  // On 2000 the INF file is deleted directly, without the uninstall call that XP makes.
  EXPECT_FALSE(std::filesystem::exists(nt.windows / "INF" / "oem4.inf"));

  std::string files = "[98MEDRIVERFILES]\n";
  for (int k = 1; k <= 25; ++k) files += std::to_string(k) + "=f" + std::to_string(k) + ".vxd\n";
  UninstallRoot me("98", files);
  for (int k = 1; k <= 25; ++k) WriteText(me.windows / "system" / ("f" + std::to_string(k) + ".vxd"), "x");
  me.Uninstall();
  // All 25 files are listed and present, so only the limit explains the result: f20 is the last to
  // go and f21 the first to stay.
  EXPECT_FALSE(std::filesystem::exists(me.windows / "system" / "f20.vxd"));
  EXPECT_TRUE(std::filesystem::exists(me.windows / "system" / "f21.vxd"));
  EXPECT_TRUE(std::filesystem::exists(me.windows / "INF" / "oem4.inf"));  // no purge on 98
  // The fixture has the Ap Monitor window open on 98 too, yet nothing is posted to it.
  EXPECT_EQ(me.fakes.IndexOf("post Ap Monitor"), me.fakes.log.size());
  EXPECT_EQ(me.fakes.Count("start " + (me.utility / "AegisI2.exe").string() + " -silent -uninstall"), 1u);
}

TEST(WLAN_Uninstall, TheAccessPointWaitEndsAfterThirtySeconds) {
  UninstallRoot r("xp");
  // -1 keeps the window open for good, so only the poll limit can end the wait.
  r.fakes.apPollsUntilGone = -1;
  r.Uninstall();
  EXPECT_EQ(r.fakes.Count("wait 2000"), static_cast<std::size_t>(kApWindowPolls));
}

// A link where the user data folder belongs: at most the link goes, never
// the files of the folder it points to.
TEST(WLAN_Uninstall, RemovesALinkedUserDataFolderWithoutEmptyingItsTarget) {
  struct Case {
    const char* os;
    // The parent of DRV_WLAN depends on the system: the application data folder on XP, the utility
    // folder on 98.
    std::filesystem::path (*base)(const UninstallRoot&);
  };
  const Case cases[] = {
      {"xp", [](const UninstallRoot& r) { return r.root / "appdata"; }},
      {"98", [](const UninstallRoot& r) { return r.utility; }},
  };
  for (const Case& c : cases) {
    UninstallRoot r(c.os);
    const auto link = c.base(r) / "DRV_WLAN";
    // On XP the fixture has already made a real folder here, and a link cannot be created over an
    // existing path.
    std::filesystem::remove_all(link);
    const auto target = r.root / "elsewhere";
    WriteText(target / "keep.dat", "the user's");
    std::filesystem::create_directory_symlink(target, link);
    r.Uninstall();
    EXPECT_EQ(ReadText(target / "keep.dat"), "the user's") << c.os;
    // symlink_status looks at the link itself, whereas status would follow it and report on the
    // target.
    EXPECT_FALSE(std::filesystem::is_symlink(std::filesystem::symlink_status(link))) << c.os;
  }
}

TEST(CloseUtility, PostsToTheWindowElseOnceToEachRunningProgram) {
  Fakes fakes;
  LibraryState state;
  state.settings.quitCommand = 18;
  Cardsetup setup(state, fakes.Services());
  setup.CloseUtility("C:\\Program Files\\Tessaly.exe");
  EXPECT_EQ(fakes.log, (std::vector<std::string>{"trace ==> Kill process (KillProgram)."}));

  fakes.log.clear();
  fakes.running = {{10, "tessaly"}, {11, "bash"}, {12, "TESSALY.EXE"}, {13, "Tessaly"}};
  fakes.windowOf = {{10, "w10"}, {11, "w11"}, {12, "w12"}};
  setup.CloseUtility("C:\\Program Files\\Tessaly.exe");
  // The program name is compared without regard to case and with or without .exe, so 10 and 12
  // match and bash does not. Process 13 matches as well but has no window, so there is nothing to
  // post to.
  EXPECT_EQ(fakes.log,
            (std::vector<std::string>{"trace ==> Kill process (KillProgram).", "post w10 18", "post w12 18"}));

  fakes.log.clear();
  // The running programs from the step above are still set. A window with the expected title takes
  // precedence, so w10 and w12 get nothing, and the trace now comes after the posts.
  fakes.windows = {std::string(kDefaultWindowTitle)};
  setup.CloseUtility("Tessaly.exe");
  EXPECT_EQ(fakes.log,
            (std::vector<std::string>{"post Wireless LAN Monitor Utility 2022", "post Wireless LAN Monitor Utility 18",
                                      "trace ==> Kill process (PostMessage)."}));
}

TEST(WLAN_InitUninstall, GivesTheInstallerNameAndVersion) {
  UninstallRoot r("xp", "[PRODUCTPROPERTIES]\nPRODUCTNAME=Card Utility\nPRODUCTVERSION=2.1\n");
  Cardsetup(r.state, r.fakes.Services(r.registry.get())).InitUninstall();
  EXPECT_EQ(r.fakes.log,
            (std::vector<std::string>{"property ProductName=Card Utility", "property ProductVersion=2.1"}));
  EXPECT_EQ(r.state.settings.productName, "Card Utility");
}

struct PreviousCase {
  const char* os;
  bool removalSucceeds;
  std::vector<std::string> expected;
};

TEST(WLAN_UnInstallPrevious, RemovesOnlyInstalledProductsInOrder) {
  const std::string close = "trace ==> Kill process (KillProgram).";
  // Code {A} is installed; key 2 is empty and is skipped without ending the list; {C} is kAbsent
  // yet still removed; {D} is unknown to the installer and left alone. The utility is closed once
  // at the start and again after each removal attempt. When removing {A} fails, only the
  // completion text is dropped, and {C} is still tried.
  const PreviousCase cases[] = {
      {"xp",
       true,
       {close, "ACTIONSTART|WlanInstall|Detect a previous software of this product exist.|", "wait 500",
        "remove product {A}", "ACTIONSTART|WlanInstall|Complete uninstall it.|", close,
        "ACTIONSTART|WlanInstall|Detect a previous software of this product exist.|", "wait 500", "remove product {C}",
        "ACTIONSTART|WlanInstall|Complete uninstall it.|", close}},
      {"2000",
       false,
       {close, "ACTIONSTART|WlanInstall|Detect a previous software of this product exist.|", "wait 500",
        "remove product {A}", close, "ACTIONSTART|WlanInstall|Detect a previous software of this product exist.|",
        "wait 500", "remove product {C}", close}},
  };
  for (const PreviousCase& c : cases) {
    tessaly::testing::TestRoot root;
    WriteText(root / "src" / "Cardsetup.INI", "[PREV_INST_PRODUCT_CODE]\nPRODUCT_NUM=4\n1={A}\n2=\n3={C}\n4={D}\n");
    Fakes fakes;
    LibraryState state;
    fakes.os = OsVersionNamed(c.os);
    fakes.properties = {{"SourceDir", (root / "src").string() + "/"}, {"SystemFolder", "/sys/"}};
    fakes.products = {{"{A}", ProductState::kDefault}, {"{C}", ProductState::kAbsent}};
    fakes.removalSucceeds = c.removalSucceeds;
    Cardsetup(state, fakes.Services()).UnInstallPrevious();
    EXPECT_EQ(fakes.log, c.expected) << c.os;
  }
}

TEST(WLAN_UnInstallPrevious, On98RunsTheUninstallerAndWaitsForIt) {
  tessaly::testing::TestRoot root;
  WriteText(root / "src" / "Cardsetup.INI", "[PREV_INST_PRODUCT_CODE]\nPRODUCT_NUM=999\n1={A}\n");
  Fakes fakes;
  LibraryState state;
  fakes.os = OsVersionNamed("98");
  fakes.properties = {{"SourceDir", (root / "src").string() + "/"}, {"SystemFolder", (root / "sys").string() + "/"}};
  fakes.products = {{"{A}", ProductState::kDefault}};
  // The started uninstaller shows up in three process snapshots, and each sighting costs one wait
  // of 200, hence the three waits below.
  fakes.snapshotsBeforeExit = 3;
  Cardsetup(state, fakes.Services()).UnInstallPrevious();
  EXPECT_EQ(fakes.Count("start " + (root / "sys" / "msiexec.exe").string() + " /x{A}"), 1u);
  EXPECT_EQ(fakes.Count("wait 200"), 3u);
  EXPECT_EQ(fakes.Count("ACTIONSTART|WlanInstall|Detect a previous software of this product exist. Recommand "
                        "uninstall it first.|"),
            1u);

  Fakes blind;
  blind.os = OsVersionNamed("98");
  blind.properties = fakes.properties;
  blind.products = fakes.products;
  blind.snapshotFails = true;
  Cardsetup(state, blind.Services()).UnInstallPrevious();
  // Without a snapshot the entry point ends at once: no final close.
  EXPECT_EQ(blind.Count("trace ==> Kill process (KillProgram)."), 1u);
}

TEST(WLAN_UnInstallPrevious, ExaminesOnlyTheNumberedKeysThatExist) {
  tessaly::testing::TestRoot root;
  WriteText(root / "src" / "Cardsetup.INI",
            "[PREV_INST_PRODUCT_CODE]\nPRODUCT_NUM=4000000000\n4000000000={D}\n1={A}\n4000000001={E}\n01={F}\n");
  Fakes fakes;
  LibraryState state;
  fakes.properties = {{"SourceDir", (root / "src").string() + "/"}, {"SystemFolder", "/sys/"}};
  // All four codes count as installed, so only the key numbers decide which are removed. The
  // result is in numeric order, although 4000000000 stands first in the file.
  for (const char* code : {"{A}", "{D}", "{E}", "{F}"}) fakes.products[code] = ProductState::kDefault;
  Cardsetup(state, fakes.Services()).UnInstallPrevious();
  std::vector<std::string> removed;
  for (const auto& line : fakes.log) {
    if (line.rfind("remove product", 0) == 0) removed.push_back(line);
  }
  // Key 01 is not key 1, and 4000000001 lies beyond PRODUCT_NUM.
  EXPECT_EQ(removed, (std::vector<std::string>{"remove product {A}", "remove product {D}"}));
}

// The card's devices listed in the other order than the tree holds them:
// each is still found, so each gets its INF file and its removal.
TEST(DeviceList, EachDeviceIsFoundWhateverItsPlaceInTheList) {
  const std::string cardSettings = testing::kCardSettings;
  // The USB device comes first and takes INF file 1, usb.inf, through INDEX0; the PCI device takes
  // file 0, card.inf, through INDEX1. Everything from [INFFILES] on is reused unchanged.
  const std::string usbFirst =
      "[CURRENTDEVICE]\nCURRENT_DEV_ID=VID_148F&PID_2573\nCURRENT_DEVICE_NAME=usb\\vid_148f&pid_2573\n"
      "CURRENT_DEV_NUM=2\nCURRENT_DEV_ID1=VEN_1814&DEV_0301\nCURRENT_DEVICE_NAME1=pci\\ven_1814&dev_0301\n"
      "[DEVINFINDEX]\nINDEX0=1\nINDEX1=0\n" +
      cardSettings.substr(cardSettings.find("[INFFILES]"));
  struct Case {
    const char* name;
    void (Cardsetup::*entry)();
    std::vector<std::string> expected;
  };
  const Case cases[] = {
      {"install", &Cardsetup::Install, {"copy inf usb.inf", "copy inf card.inf", "remove device u", "remove device p"}},
      {"uninstall", &Cardsetup::Uninstall, {"remove device u", "remove device p"}},
  };
  for (const Case& c : cases) {
    UninstallRoot r("xp");
    r.Settings(usbFirst);
    (Cardsetup(r.state, r.fakes.Services(r.registry.get())).*c.entry)();
    std::vector<std::string> steps;
    for (const auto& line : r.fakes.log) {
      // rfind with position 0 is a prefix test. Only copies and removals are kept, so other steps
      // may change without touching this test.
      if (line.rfind("copy inf", 0) == 0 || line.rfind("remove device", 0) == 0) steps.push_back(line);
    }
    EXPECT_EQ(steps, c.expected) << c.name;
  }
}

TEST(WLAN_Additional, JoinsPathsAndAsksOncePerProgram) {
  // The folder is cut at its final backslash before the program path is appended. D:\Pkg\Disk1
  // becomes D:\Pkg, but with a trailing backslash only that sign goes and Disk1 stays. A folder
  // without a backslash contributes nothing.
  EXPECT_EQ(AdditionalProgramPath("D:\\Pkg\\Disk1", "\\Tools\\Setup.exe"), "D:\\Pkg\\Tools\\Setup.exe");
  EXPECT_EQ(AdditionalProgramPath("D:\\Pkg\\Disk1\\", "\\Tools\\Setup.exe"), "D:\\Pkg\\Disk1\\Tools\\Setup.exe");
  EXPECT_EQ(AdditionalProgramPath("Disk1", "\\Setup.exe"), "\\Setup.exe");

  tessaly::testing::TestRoot root;
  WriteText(root / "pkg" / "Disk1" / "Cardsetup.ini",
            "[ADDITIONAL]\nADDITIONAL_RUN=\nADDITIONAL_HINT=First?\n"
            "[ADDITIONAL2]\nADDITIONAL2_RUN=/Tools/Viewer\nADDITIONAL2_HINT=\nADDITIONAL2_TITLE=Viewer\n");
  // The first section has a hint but an empty ADDITIONAL_RUN, so it raises no question. The second
  // is asked about even though its hint is empty, and only a yes starts the program.
  for (const Answer answer : {Answer::kNo, Answer::kYes}) {
    Fakes fakes;
    LibraryState state;
    fakes.answer = answer;
    fakes.properties["SETUPEXEDIR"] = (root / "pkg" / "Disk1").string();
    Cardsetup(state, fakes.Services()).Additional();
    std::vector<std::string> expected{"ask Viewer: "};
    if (answer == Answer::kYes) expected.push_back("start " + (root / "pkg" / "Tools" / "Viewer").string());
    EXPECT_EQ(fakes.log, expected);
  }
}

}  // namespace
}  // namespace tessaly::installer
