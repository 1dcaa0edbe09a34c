#include "wifi/peer_access.h"

#include <grp.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>

#include "platform/socket_transport.h"
#include "support/test_root.h"

namespace tessaly::wifi {
namespace {

TEST(WifiPeerAccess, RootAndNetdevOnly) {
  constexpr gid_t kNetdev = 108;
  struct Case {
    PeerIdentity peer;
    std::optional<gid_t> netdev;
    bool admitted;
  };
  const Case cases[] = {
      {{0, 0, {}}, kNetdev, true},
      {{0, 0, {}}, std::nullopt, true},
      {{1000, kNetdev, {}}, kNetdev, true},
      {{1000, 1000, {24, kNetdev}}, kNetdev, true},
      {{1000, 1000, {24, 27}}, kNetdev, false},
      {{1000, 1000, {kNetdev}}, std::nullopt, false},
      {{65534, 65534, {}}, kNetdev, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Admits(c.peer, c.netdev), c.admitted) << c.peer.uid << "/" << c.peer.gid;
  }
}

// Root is admitted from its credentials alone; anyone else costs one group
// lookup for the bridge's whole life, and a /proc read only when the
// primary group does not already decide.
TEST(WifiPeerAccess, RootSkipsTheLookupsAndTheGroupIsLookedUpOnce) {
  constexpr gid_t kNetdev = 108;
  struct Case {
    const char* name;
    uid_t uid;
    gid_t gid;
    std::vector<gid_t> supplementary;
    bool admitted;
    int groupReads;
  };
  const Case cases[] = {
      {"root", 0, 0, {}, true, 0},
      {"netdev as primary group", 1000, kNetdev, {}, true, 0},
      {"netdev as supplementary group", 1000, 1000, {24, kNetdev}, true, 1},
      {"neither", 1000, 1000, {24, 27}, false, 1},
  };
  for (const Case& c : cases) {
    int groupLookups = 0;
    int groupReads = 0;
    CachedGroup netdev([&] {
      ++groupLookups;
      return std::optional<gid_t>(kNetdev);
    });
    const PeerLookups lookups{[&](pid_t) {
                                ++groupReads;
                                return c.supplementary;
                              },
                              &netdev};
    PeerIdentity judged;
    for (int connection = 0; connection < 3; ++connection) {
      EXPECT_EQ(AdmitPeer(c.uid, c.gid, 4242, lookups, judged), c.admitted) << c.name;
    }
    EXPECT_EQ(judged.uid, c.uid) << c.name;
    EXPECT_EQ(groupLookups, c.uid == 0 ? 0 : 1) << c.name;
    EXPECT_EQ(groupReads, 3 * c.groupReads) << c.name;
  }
}

TEST(WifiPeerAccess, NoNetdevGroupAdmitsRootOnly) {
  CachedGroup none([] { return std::optional<gid_t>(); });
  PeerIdentity judged;
  EXPECT_TRUE(AdmitPeer(0, 0, 1, {nullptr, &none}, judged));
  EXPECT_FALSE(AdmitPeer(1000, 1000, 1, {[](pid_t) { return std::vector<gid_t>{108}; }, &none}, judged));
}

// A server guarded by the check answers root and drops a client that runs
// as nobody, before reading anything it sent.
TEST(WifiPeerAccess, SocketRefusesOtherUsersByPeerCredentials) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to run a client as another user";
  tessaly::testing::TestRoot root;
  const std::string path = (root / "wifid.sock").string();
  platform::SocketServer server;
  int handled = 0;
  ASSERT_TRUE(server.Start(
      path,
      [&](const platform::RequestFrame&) {
        ++handled;
        return platform::AnswerFrame{true, 0, {}};
      },
      AdmitConnection));
  ASSERT_TRUE(RestrictSocketFile(path));
  struct stat info {};
  ASSERT_EQ(::stat(path.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0660u);
  EXPECT_EQ(info.st_uid, 0u);

  platform::SocketTransport transport;
  auto asRoot = transport.Open(path);
  ASSERT_TRUE(asRoot);
  std::vector<std::uint8_t> buffer(4);
  std::uint32_t returned = 0;
  EXPECT_TRUE(asRoot->Request(0x00010114, buffer, returned));
  EXPECT_EQ(handled, 1);

  // The socket file's mode would stop nobody already; open it up so that
  // only the peer check stands in the way.
  ASSERT_EQ(::chmod(path.c_str(), 0666), 0);
  ASSERT_EQ(::chmod(root.path().c_str(), 0755), 0);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    if (::setgroups(0, nullptr) != 0 || ::setgid(65534) != 0 || ::setuid(65534) != 0) _exit(3);
    platform::SocketTransport theirs;
    auto connection = theirs.Open(path);
    if (!connection) _exit(2);
    std::vector<std::uint8_t> b(4);
    std::uint32_t r = 0;
    _exit(connection->Request(0x00010114, b, r) ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 1);  // connected, but the request was dropped unanswered
  EXPECT_EQ(handled, 1);
}

// The socket's path lies in a folder others may write: what is found there
// instead of our socket (a link, a file) keeps its owner and mode.
TEST(WifiPeerAccess, RestrictingTheSocketFollowsNoLink) {
  tessaly::testing::TestRoot root;
  const std::string victim = (root / "victim").string();
  { std::ofstream(victim) << "precious"; }
  ASSERT_EQ(::chmod(victim.c_str(), 0604), 0);
  const std::string link = (root / "wifid.sock").string();
  ASSERT_EQ(::symlink(victim.c_str(), link.c_str()), 0);
  EXPECT_FALSE(RestrictSocketFile(link));
  EXPECT_FALSE(RestrictSocketFile(victim));  // not a socket
  struct stat info {};
  ASSERT_EQ(::stat(victim.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0604u);
}

}  // namespace
}  // namespace tessaly::wifi
