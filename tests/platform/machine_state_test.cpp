/*
 * Checks how state shared by the machine's users is placed and who may touch it. The first tests
 * ask pure functions for the layout and the modes, and the later ones make real files below a
 * temporary test root and read their modes back with lstat. The split registry, the key file and
 * the shared device folder are then driven through their public calls, often with a symlink
 * planted where the code is about to write. A victim file holding "precious" shows whether such a
 * link was followed.
 */
#include "platform/machine_state.h"

#include <grp.h>
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "platform/data_protection.h"
#include "platform/device_tree.h"
#include "platform/nofollow_folder.h"
#include "platform/registry.h"
#include "platform/split_registry.h"
#include "support/test_root.h"

namespace tessaly::platform {
namespace {

namespace fs = std::filesystem;

// Uses lstat, so a symlink is reported as itself and not as its target. The result still holds the
// file type bits, which is why callers mask it with 0777, or with 07777 where the setgid bit
// matters. If lstat fails the test is marked failed and the zeroed struct yields 0.
mode_t ModeOf(const fs::path& path) {
  struct stat info {};
  EXPECT_EQ(::lstat(path.c_str(), &info), 0) << path;
  return info.st_mode;
}

// A file that cannot be opened reads as an empty string, so comparing with a non-empty text also
// proves that the file exists. Opening follows links, unlike ModeOf.
std::string Read(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

TEST(MachineState, TessalyRootKeepsOneFolderEvenWhereThePackageIsInstalled) {
  struct Case {
    const char* name;
    const char* tessalyRoot;
    bool machineFolderExists;
    StateLayout expected;
  };
  // The installed folder counts only when the root is empty: the first and third rows differ in
  // nothing but the root and give different layouts.
  const Case cases[] = {
      {"root set, package installed", "/tmp/t", true, StateLayout::kOneFolder},
      {"root set, nothing installed", "/tmp/t", false, StateLayout::kOneFolder},
      {"no root, package installed", "", true, StateLayout::kInstalled},
      {"no root, nothing installed", "", false, StateLayout::kOneFolder},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ChooseLayout(c.tessalyRoot, c.machineFolderExists), c.expected) << c.name;
  }
  testing::TestRoot root;  // as every test runs
  EXPECT_EQ(CurrentLayout(), StateLayout::kOneFolder);
  EXPECT_EQ(MachineStateFolder(), root.path());
  EXPECT_EQ(CardSocketFolder(), root / "run");
}

TEST(MachineState, NothingInMachineStateIsOpenToOthers) {
  for (const StateLayout layout : {StateLayout::kOneFolder, StateLayout::kInstalled}) {
    // The mask 0007 picks out the rights of others. The key's mask 0027 adds the group's write
    // bit: 0640 & 0027 is 0, while 0660 & 0027 would leave 0020 and fail.
    EXPECT_EQ(MachineFileMode(layout) & 0007, 0u);
    EXPECT_EQ(MachineKeyMode(layout) & 0027, 0u);  // the group may read the key, never write it
    EXPECT_EQ(MachineFolderMode(layout) & 0007, 0u);
  }
  EXPECT_EQ(MachineFileMode(StateLayout::kInstalled), 0660u);
  EXPECT_EQ(MachineKeyMode(StateLayout::kInstalled), 0640u);
  // The leading 2 is the setgid bit, which makes files created in the folder take the folder's
  // group instead of their creator's, so that one member's files stay reachable for the others.
  EXPECT_EQ(MachineFolderMode(StateLayout::kInstalled), 02770u);
}

// What MachineStateAccessProblem says to a process that may not enter the
// folder: as root, a child that has become nobody asks.
std::string ProblemSeenByAStranger(const fs::path& folder) {
  if (::geteuid() != 0) return MachineStateAccessProblem(folder, StateLayout::kInstalled);
  // After the fork the child has its own copy of memory, so the text it gets can reach the parent
  // only through this pipe.
  int pipeFds[2];
  if (::pipe(pipeFds) != 0) return "no pipe";
  const pid_t child = ::fork();
  if (child == 0) {
    ::close(pipeFds[0]);
    // The order matters: groups and gid must go while the process is still root, because after
    // setuid it no longer has the right to change them. A failing step stops the chain.
    const bool dropped = ::setgroups(0, nullptr) == 0 && ::setgid(65534) == 0 && ::setuid(65534) == 0;
    // "not dropped" holds neither the group's name nor the folder, so a child that could not give
    // up root makes the caller's expectations fail instead of passing with root's answer.
    const std::string problem = dropped ? MachineStateAccessProblem(folder, StateLayout::kInstalled) : "not dropped";
    // The child writes its answer and leaves through _exit, which runs no destructors and no exit
    // handlers, so it does not go on as a second copy of the test program.
    const ssize_t ignored = ::write(pipeFds[1], problem.data(), problem.size());
    (void)ignored;
    ::_exit(0);
  }
  ::close(pipeFds[1]);
  std::string problem;
  char buffer[256];
  // The read returns 0 only when no write end is open any more. That is why the parent closes its
  // own write end first; otherwise this loop would wait forever.
  for (ssize_t n; (n = ::read(pipeFds[0], buffer, sizeof buffer)) > 0;) problem.append(buffer, static_cast<size_t>(n));
  ::close(pipeFds[0]);
  int status = 0;
  ::waitpid(child, &status, 0);
  return problem;
}

TEST(MachineState, AUserOutsideTheGroupIsToldToJoinIt) {
  testing::TestRoot root;
  const fs::path machine = root / "machine";
  fs::create_directories(machine);
  // An empty string means no problem: the process that made the folder may enter it.
  EXPECT_EQ(MachineStateAccessProblem(machine, StateLayout::kInstalled), "");
  ASSERT_EQ(::chmod(root.path().c_str(), 0755), 0);  // the stranger may reach the folder, not enter it
  // Mode 0770 leaves others nothing, not even the right to enter, while the root above stays
  // passable. The refusal therefore comes from this folder alone.
  ASSERT_EQ(::chmod(machine.c_str(), 0770), 0);
  const std::string problem = ProblemSeenByAStranger(machine);
  EXPECT_NE(problem.find("'netdev'"), std::string::npos) << problem;
  EXPECT_NE(problem.find(machine.string()), std::string::npos) << problem;
}

// The root is declared first because the two paths are built from it, and so that it is destroyed
// last. Neither the folders nor the files exist at the start of a test.
class SplitRegistryTest : public ::testing::Test {
 protected:
  testing::TestRoot root;
  fs::path machineFile = root / "machine" / "machine.db";
  fs::path userFile = root / "user" / "registry.db";
};

TEST_F(SplitRegistryTest, EachRootLivesInItsOwnFileAndTheMachineOneIsTheGroups) {
  fs::create_directories(machineFile.parent_path());
  // The mode 0660 is given for the machine's file only; the user's file is expected to come out as
  // 0600 without being asked for.
  auto registry = OpenSplitRegistry(machineFile, 0660, userFile);
  ASSERT_TRUE(registry);
  ASSERT_TRUE(registry->CreateKey(RegRoot::LocalMachine, "Software\\Card"));
  ASSERT_TRUE(registry->SetText(RegRoot::LocalMachine, "Software\\Card", "Name", "machine"));
  EXPECT_FALSE(fs::exists(userFile)) << "the user's file is made only when the user's root is used";
  ASSERT_TRUE(registry->CreateKey(RegRoot::CurrentUser, "Software\\Card"));
  ASSERT_TRUE(registry->SetText(RegRoot::CurrentUser, "Software\\Card", "Name", "user"));

  // Each file is opened alone as an ordinary registry, which shows where a root's keys were really
  // stored. Reading through the split registry could not tell the two files apart.
  auto machineOnly = OpenRegistry(machineFile);
  auto userOnly = OpenRegistry(userFile);
  ASSERT_TRUE(machineOnly && userOnly);
  EXPECT_EQ(machineOnly->GetText(RegRoot::LocalMachine, "Software\\Card", "Name"), "machine");
  EXPECT_FALSE(machineOnly->KeyExists(RegRoot::CurrentUser, "Software\\Card"));
  EXPECT_EQ(userOnly->GetText(RegRoot::CurrentUser, "Software\\Card", "Name"), "user");
  EXPECT_FALSE(userOnly->KeyExists(RegRoot::LocalMachine, "Software\\Card"));
  EXPECT_EQ(ModeOf(machineFile) & 0777, 0660u);
  EXPECT_EQ(ModeOf(userFile) & 0777, 0600u);
}

TEST_F(SplitRegistryTest, CopiesBetweenTheRoots) {
  auto registry = OpenSplitRegistry(machineFile, 0660, userFile);
  ASSERT_TRUE(registry);
  ASSERT_TRUE(registry->CreateKey(RegRoot::LocalMachine, "From"));
  const RegValue values[] = {RegValue::Text("A", "one"), RegValue::Dword("B", 2)};
  ASSERT_TRUE(registry->WriteValues(RegRoot::LocalMachine, "From", values));
  // Copying does not create the destination key, so the same call succeeds only after CreateKey
  // below.
  EXPECT_FALSE(registry->CopyValues(RegRoot::LocalMachine, "From", RegRoot::CurrentUser, "To")) << "no such key";
  ASSERT_TRUE(registry->CreateKey(RegRoot::CurrentUser, "To"));
  ASSERT_TRUE(registry->CopyValues(RegRoot::LocalMachine, "From", RegRoot::CurrentUser, "To"));
  EXPECT_EQ(registry->GetText(RegRoot::CurrentUser, "To", "A"), "one");
  EXPECT_EQ(registry->GetDword(RegRoot::CurrentUser, "To", "B"), 2u);
}

// A write refused half-way through the copy (here by a trigger in the
// user's database, as a full disk or a failing file would) leaves the
// destination as it was: no value of the source, none of the old ones lost.
TEST_F(SplitRegistryTest, ACopyBetweenTheRootsFailingHalfWayWritesNothing) {
  auto registry = OpenSplitRegistry(machineFile, 0660, userFile);
  ASSERT_TRUE(registry);
  ASSERT_TRUE(registry->CreateKey(RegRoot::LocalMachine, "From"));
  // C stands third, so a copy going in this order has already added A and replaced B when it is
  // refused, and D is still to come.
  const RegValue values[] = {RegValue::Text("A", "one"), RegValue::Text("B", "two"), RegValue::Text("C", "three"),
                             RegValue::Text("D", "four")};
  ASSERT_TRUE(registry->WriteValues(RegRoot::LocalMachine, "From", values));
  ASSERT_TRUE(registry->CreateKey(RegRoot::CurrentUser, "To"));
  // B exists on both sides and would be overwritten, while Kept is unknown to the source. Together
  // they show a lost old value as well as a half-written new one.
  const RegValue old[] = {RegValue::Text("B", "old"), RegValue::Text("Kept", "yes")};
  ASSERT_TRUE(registry->WriteValues(RegRoot::CurrentUser, "To", old));

  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(userFile.c_str(), &db), SQLITE_OK);
  // RAISE(ABORT) takes back only the refused statement and leaves the transaction open, so the
  // rows written before it disappear only if the copy rolls back as a whole. The result is checked
  // after the close, so a failure here does not leave the connection open.
  const int created = sqlite3_exec(db,
                                   "CREATE TRIGGER refuse_c BEFORE INSERT ON reg_values WHEN NEW.name = 'C' "
                                   "BEGIN SELECT RAISE(ABORT, 'refused'); END;",
                                   nullptr, nullptr, nullptr);
  sqlite3_close(db);
  ASSERT_EQ(created, SQLITE_OK);

  EXPECT_FALSE(registry->CopyValues(RegRoot::LocalMachine, "From", RegRoot::CurrentUser, "To"));
  const auto after = registry->Values(RegRoot::CurrentUser, "To");
  ASSERT_TRUE(after);
  ASSERT_EQ(after->size(), 2u);
  EXPECT_EQ((*after)[0].name, "B");
  EXPECT_EQ((*after)[0].AsText(), "old");
  EXPECT_EQ((*after)[1].name, "Kept");
  EXPECT_EQ(registry->GetValue(RegRoot::CurrentUser, "To", "A"), std::nullopt);
}

TEST_F(SplitRegistryTest, ALinkPlantedAsTheDatabaseIsNotOpened) {
  fs::create_directories(machineFile.parent_path());
  const fs::path victim = root / "victim";
  std::ofstream(victim) << "precious";
  fs::create_symlink(victim, machineFile);
  EXPECT_FALSE(OpenSplitRegistry(machineFile, 0660, userFile));
  EXPECT_EQ(Read(victim), "precious");
}

TEST(MachineKey, TheGroupMayReadItAndNothingMore) {
  testing::TestRoot root;
  const fs::path keyFile = root / "machine.key";
  int notices = 0;
  const DataProtection machine(
      keyFile, [&](ProtectionNotice) { ++notices; }, 0640);
  auto blob = machine.Protect("psk");
  ASSERT_TRUE(blob);
  EXPECT_EQ(ModeOf(keyFile) & 0777, 0640u);
  EXPECT_EQ(notices, 0) << "the group's read is what the machine key is for";

  // The key file is widened behind the object's back. The next Reveal still has to return the
  // secret, but must also set the mode back to 0640 and report it once, taking the count from 0 to
  // 1.
  ASSERT_EQ(::chmod(keyFile.c_str(), 0666), 0);
  EXPECT_EQ(machine.Reveal(*blob), "psk");
  EXPECT_EQ(ModeOf(keyFile) & 0777, 0640u);
  EXPECT_EQ(notices, 1);

  // A key asked for with looser rights still gets no more than 0640.
  const DataProtection loose(root / "loose.key", {}, 0666);
  ASSERT_TRUE(loose.Protect("x"));
  EXPECT_EQ(ModeOf(root / "loose.key") & 0777, 0640u);
}

class SharedFolderTest : public ::testing::Test {
 protected:
  // The body runs after the default initialisers of all members, so victim already has its path
  // although it is declared further down.
  SharedFolderTest() { std::ofstream(victim) << "precious"; }

  testing::TestRoot root;
  fs::path victim = root / "victim";
  fs::path folder = root / "devices";
  std::string error;
};

TEST_F(SharedFolderTest, IsMadeWithExactlyItsModeAndFollowsNoPlantedLink) {
  // With umask 0077 a plain mkdir would lose the group's rights and give 0700, so reaching 02770
  // takes an explicit mode change. The old umask is put back before the first assertion, which
  // might leave the test.
  const mode_t saved = ::umask(0077);
  auto opened = NoFollowFolder::Open(folder, 02770, error);
  ::umask(saved);
  ASSERT_TRUE(opened) << error;
  EXPECT_EQ(ModeOf(folder) & 07777, 02770u);
  // One link waits where WriteFile will write and the other where RemoveFile will delete. In both
  // cases the link itself has to go and its target has to stay.
  fs::create_symlink(victim, folder / "card");
  fs::create_symlink(victim, folder / "gone");
  const mode_t victimMode = ModeOf(victim);
  ASSERT_TRUE(opened->WriteFile("card", "entry", 0640, error)) << error;
  EXPECT_TRUE(opened->RemoveFile("gone"));
  EXPECT_EQ(Read(victim), "precious");
  EXPECT_EQ(ModeOf(victim), victimMode);
  EXPECT_EQ(Read(folder / "card"), "entry");
  // On Linux lstat reports 0777 for a symlink, so 0640 also shows that "card" is now a file of its
  // own.
  EXPECT_EQ(ModeOf(folder / "card") & 0777, 0640u);
  EXPECT_FALSE(opened->WriteFile("../victim", "x", 0640, error));
  EXPECT_EQ(Read(victim), "precious");
}

TEST_F(SharedFolderTest, ADeviceFolderReplacedByALinkIsNeitherWrittenNorEmptied) {
  const fs::path elsewhere = root / "elsewhere";
  fs::create_directories(elsewhere);
  // The same name exists behind the link, so a Remove that followed it would really find something
  // to delete.
  std::ofstream(elsewhere / "card") << "precious";
  fs::create_symlink(elsewhere, folder);
  const DeviceTree devices(folder, 02770);
  DeviceEntry entry;
  entry.id = "other";
  entry.devicePath = "/run/x.sock";
  EXPECT_FALSE(devices.Publish(entry));
  EXPECT_FALSE(devices.Remove("card"));
  EXPECT_FALSE(fs::exists(elsewhere / "other"));
  EXPECT_EQ(Read(elsewhere / "card"), "precious");
}

TEST_F(SharedFolderTest, DeviceEntriesAreNotWorldReadable) {
  const DeviceTree devices(folder, 02770);
  DeviceEntry entry;
  entry.id = "card";
  entry.devicePath = "/run/x.sock";
  ASSERT_TRUE(devices.Publish(entry));
  EXPECT_EQ(ModeOf(folder / "card") & 0007, 0u);
  EXPECT_EQ(devices.Find("card")->devicePath, "/run/x.sock");
  // The test never makes the folder itself, so publishing into a missing folder must create it
  // with the exact mode, setgid bit included.
  EXPECT_EQ(ModeOf(folder) & 07777, 02770u);
}

}  // namespace
}  // namespace tessaly::platform
