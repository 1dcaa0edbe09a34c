// tessalyctl maps the libraries it loads on first use only for a command
// that needs them: libcrypto for one that handles a secret, the supplicant's
// for one that may hand it something or show its 802.1X mark. The loader's
// own account of the files it opens (LD_DEBUG=files) names a library then
// and only then.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "support/sim_card_fixture.h"
#include "support/sim_programs.h"

namespace tessaly {
namespace {

using testing::RunResult;
using testing::RunTessalyctl;

struct LoadingCase {
  const char* label;
  std::vector<std::string> args;
  bool loads;  // whether the command maps the library in question
};

class LibraryLoading : public testing::SimCardFixture {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(StartCard());
    const RunResult added = RunTessalyctl({"profile", "add", "Home", "--ssid", "OfficeWPA2", "--auth", "wpa2-psk",
                                           "--encryption", "aes", "--psk", "home secret"});
    ASSERT_EQ(added.exitCode, 0) << added.err;
  }
  void TearDown() override { ::unsetenv("LD_DEBUG"); }

  // Whether the loader opened `library` (the start of its file name as the
  // loader prints it) while tessalyctl ran `args`.
  static bool Loads(const std::vector<std::string>& args, const std::string& library) {
    ::setenv("LD_DEBUG", "files", 1);
    const RunResult run = RunTessalyctl(args);
    ::unsetenv("LD_DEBUG");
    EXPECT_EQ(run.exitCode, 0) << run.err;
    return run.err.find(library) != std::string::npos;
  }
  static bool LoadsCrypto(const std::vector<std::string>& args) { return Loads(args, "file=libcrypto.so"); }
  static bool LoadsSupplicant(const std::vector<std::string>& args) { return Loads(args, "libtessaly-supplicant.so"); }
};

TEST_F(LibraryLoading, OnlyCommandsThatHandleASecretLoadLibcrypto) {
  const LoadingCase cases[] = {
      {"help", {"--help"}, false},
      {"status", {"status"}, false},
      {"scan", {"scan"}, false},
      {"profile list, a profile with a secret stored", {"profile", "list"}, false},
      {"profile show, which tells a set secret from an empty one", {"profile", "show", "Home"}, true},
      {"passphrase", {"passphrase", "OfficeWPA2", "a passphrase"}, true},
  };
  for (const LoadingCase& c : cases) {
    SCOPED_TRACE(c.label);
    EXPECT_EQ(LoadsCrypto(c.args), c.loads);
  }
}

TEST_F(LibraryLoading, OnlyCommandsThatMayUseTheSupplicantLoadItsLibrary) {
  const LoadingCase withoutDot1x[] = {
      {"status", {"status"}, false},
      {"scan", {"scan"}, false},
      {"profile list, no profile with the 802.1X mark", {"profile", "list"}, false},
      {"profile show", {"profile", "show", "Home"}, false},
      {"connect, which hands the supplicant the network", {"connect", "Lobby"}, true},
  };
  for (const LoadingCase& c : withoutDot1x) {
    SCOPED_TRACE(c.label);
    EXPECT_EQ(LoadsSupplicant(c.args), c.loads);
  }
  // The mark shows only while the supplicant is available: the list asks.
  const RunResult added =
      RunTessalyctl({"profile", "add", "Corp", "--ssid", "CorpNet", "--auth", "wpa2", "--encryption", "aes", "--eap",
                     "peap", "--identity", "alice", "--tunnel-identity", "alice", "--tunnel-password", "secret"});
  ASSERT_EQ(added.exitCode, 0) << added.err;
  EXPECT_TRUE(LoadsSupplicant({"profile", "list"}));
}

}  // namespace
}  // namespace tessaly
