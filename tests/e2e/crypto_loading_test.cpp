// tessalyctl maps libcrypto only for a command that handles a secret: the
// loader's own account of the files it opens (LD_DEBUG=files) names the
// library then and only then.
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
  bool loadsCrypto;
};

class CryptoLoading : public testing::SimCardFixture {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(StartCard());
    const RunResult added = RunTessalyctl({"profile", "add", "Home", "--ssid", "OfficeWPA2", "--auth", "wpa2-psk",
                                           "--encryption", "aes", "--psk", "home secret"});
    ASSERT_EQ(added.exitCode, 0) << added.err;
  }
  void TearDown() override { ::unsetenv("LD_DEBUG"); }

  // Whether the loader opened libcrypto while tessalyctl ran `args`.
  static bool LoadsCrypto(const std::vector<std::string>& args) {
    ::setenv("LD_DEBUG", "files", 1);
    const RunResult run = RunTessalyctl(args);
    ::unsetenv("LD_DEBUG");
    EXPECT_EQ(run.exitCode, 0) << run.err;
    return run.err.find("file=libcrypto.so") != std::string::npos;
  }
};

TEST_F(CryptoLoading, OnlyCommandsThatHandleASecretLoadLibcrypto) {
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
    EXPECT_EQ(LoadsCrypto(c.args), c.loadsCrypto);
  }
}

}  // namespace
}  // namespace tessaly
