// tessalyctl certs list as a whole process: one line per certificate, with
// texts from a certificate escaped like any other outside text.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dot1x/certificates.h"
#include "support/process.h"
#include "support/sim_programs.h"
#include "support/test_certs.h"
#include "support/test_root.h"

namespace tessaly {
namespace {

using testing::RunResult;
using testing::RunTessalyctl;
using testing::SplitLines;

// Stores a root certificate, a client certificate issued by it and a damaged file, then compares
// the complete output. The names hold a tab, a backslash and an escape character, which come out
// as \x09, \x5C and \x1B. The backslash is escaped too, or a name containing the text \x09 would
// look like one with a tab.
TEST(CliCerts, ListPrintsEachStoresCertificatesOnOneEscapedLine) {
  testing::TestRoot root;
  const testing::Key caKey = testing::NewKey(), clientKey = testing::NewKey();
  const testing::Cert ca = testing::MakeCert(caKey.get(), "Lab\tCA");
  const auto caDer = testing::WritePem(root / "certs/root/ca.pem", ca.get(), "Lab\x1b[31m");
  const testing::Cert client = testing::MakeCert(clientKey.get(), "Desk\\1", ca.get(), caKey.get(), 2);
  const auto clientDer = testing::WritePkcs12(root / "certs/my/desk.p12", client.get(), clientKey.get(), "Desk", "");
  // The damaged file must be passed over: the listing still exits with 0 and prints the client's
  // line alone.
  testing::WriteBytes(root / "certs/my/broken.pem", "-----BEGIN CERTIFICATE-----\nnot base64\n");

  // The first column is the SHA-1 thumbprint of the DER bytes, computed here from what the writers
  // returned.
  const std::string clientPrint = dot1x::ThumbprintHex(testing::Sha1(clientDer));
  const std::string caPrint = dot1x::ThumbprintHex(testing::Sha1(caDer));
  struct Row {
    std::vector<std::string> args;
    std::string line;
  };
  // Without a store name the command lists "my", so the first two rows are equal. The root names
  // itself as issuer.
  const Row rows[] = {
      {{"certs", "list"}, clientPrint + "\tDesk\\x5C1\tLab\\x09CA\t2030-12-31\tDesk"},
      {{"certs", "list", "my"}, clientPrint + "\tDesk\\x5C1\tLab\\x09CA\t2030-12-31\tDesk"},
      {{"certs", "list", "root"}, caPrint + "\tLab\\x09CA\tLab\\x09CA\t2030-12-31\tLab\\x1B[31m"},
  };
  for (const Row& row : rows) {
    const RunResult r = RunTessalyctl(row.args);
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(SplitLines(r.out), std::vector<std::string>{row.line}) << row.args.back();
  }
  for (const std::vector<std::string>& bad : std::vector<std::vector<std::string>>{
           {"certs"}, {"certs", "show"}, {"certs", "list", "ca"}, {"certs", "list", "my", "x"}}) {
    EXPECT_EQ(RunTessalyctl(bad).exitCode, 2) << bad.size();
  }
  const RunResult help = RunTessalyctl({"certs", "--help"});
  EXPECT_EQ(help.exitCode, 0);
  EXPECT_NE(help.out.find("Usage: tessalyctl certs list [my|root]"), std::string::npos);
}

}  // namespace
}  // namespace tessaly
