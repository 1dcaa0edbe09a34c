/*
 * Checks that libcrypto can be loaded at run time with its calls resolved, that a failed load
 * comes back as a text, and that a process maps the library only when an action needs it. The
 * first two tests load within this process. The last one starts a separate program for each action
 * and compares its printed report.
 */
#include "platform/crypto_library.h"

#include <gtest/gtest.h>

#include <string>

#include "support/process.h"
#include "support/test_certs.h"
#include "support/test_root.h"

namespace tessaly::platform {
namespace {

TEST(CryptoLibrary, TheLibraryTheHeadersNameHasEveryCall) {
  const CryptoLoad load = LoadCryptoLibrary(kCryptoLibraryName);
  ASSERT_TRUE(load.calls) << load.problem;
  EXPECT_EQ(load.problem, "");
  EXPECT_NE(load.calls->EVP_EncryptInit_ex, nullptr);
  EXPECT_NE(load.calls->i2d_X509, nullptr);
  ASSERT_NE(Crypto(), nullptr);
  // The same library the tests link: the same function.
  EXPECT_EQ(Crypto()->RAND_bytes, &::RAND_bytes);
}

TEST(CryptoLibrary, AMissingLibraryOrCallIsAProblemNotACrash) {
  const struct {
    const char* name;
    const char* library;
    const char* problem;
  } cases[] = {
      {"no such library", "libtessaly-no-such-crypto.so.3",
       "OpenSSL's libtessaly-no-such-crypto.so.3 cannot be loaded ("},
      {"a library without the calls", "libm.so.6", "OpenSSL's libm.so.6 has no ASN1_STRING_to_UTF8"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const CryptoLoad load = LoadCryptoLibrary(c.library);
    EXPECT_FALSE(load.calls);
    // Searching backwards from position 0 makes this a starts-with test, so the reason that
    // follows the opening bracket may vary.
    EXPECT_EQ(load.problem.rfind(c.problem, 0), 0u) << load.problem;
  }
}

// A program linked as the shipped ones maps libcrypto only once it handles
// a secret or a certificate.
TEST(CryptoLibrary, IsMappedOnlyWhenASecretOrCertificateIsHandled) {
  const struct {
    const char* action;
    bool loads;
  } cases[] = {
      {"nothing", false}, {"check-key", false}, {"list-empty-cert-folder", false}, {"protect", true}, {"derive", true},
      {"digest", true},   {"list-certs", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.action);
    testing::TestRoot root;
    const auto key = testing::NewKey();
    const auto cert = testing::MakeCert(key.get(), "On Demand");
    // This action reports ok only for exactly one certificate, while list-empty-cert-folder needs
    // none, so no other case gets the file.
    if (std::string(c.action) == "list-certs") testing::WritePem(root / "one.pem", cert.get());
    // This test links libcrypto itself, so only a separate process can show the library as absent.
    const testing::RunResult run = testing::RunProgram({CRYPTO_ON_DEMAND_BIN, c.action, root.path().string()});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const std::string after = c.loads ? "after: present\n" : "after: absent\n";
    // The program exits with 0 even when its action fails, so the result line is what proves
    // success.
    EXPECT_EQ(run.out, "before: absent\nresult: ok\n" + after);
    EXPECT_EQ(run.err, "");
  }
}

}  // namespace
}  // namespace tessaly::platform
