// tessalyctl certs list: the certificates an 802.1X profile can name, one
// tab-separated line each, as the certificate selection shows them.
#include <cstdio>
#include <optional>
#include <string>

#include "cli/cli_text.h"
#include "cli/commands.h"
#include "dot1x/certificates.h"

namespace tessaly::cli {
namespace {

void PrintUsage(std::FILE* out) {
  std::fprintf(out,
               "Usage: tessalyctl certs list [my|root]\n"
               "Prints the personal certificates (my, the default) or the trusted roots (root),\n"
               "one line each, tab-separated: SHA-1 thumbprint (hex), issued to, issued by,\n"
               "expires on, friendly name. A missing value is empty.\n"
               "Personal certificates are the files in $TESSALY_ROOT/certs/my/; trusted roots\n"
               "those in $TESSALY_ROOT/certs/root/, or in /etc/ssl/certs when that folder is absent.\n"
               "Exit status: 0 ok, 2 bad arguments.\n");
}

std::string Field(const std::optional<std::string>& value) {
  return PrintableText(value.value_or(std::string()));
}

}  // namespace

int RunCertsCommand(const Args& args) {
  if (WantsHelp(args)) {
    PrintUsage(stdout);
    return kExitOk;
  }
  const bool list = !args.empty() && args[0] == "list" && args.size() <= 2;
  const std::string storeName = args.size() == 2 ? args[1] : "my";
  if (!list || (storeName != "my" && storeName != "root")) {
    std::fprintf(stderr, "tessalyctl certs: expected 'list [my|root]'\n");
    PrintUsage(stderr);
    return kExitUsage;
  }
  const auto store = storeName == "my" ? dot1x::CertStore::Personal : dot1x::CertStore::TrustedRoot;
  for (const dot1x::CertDescription& cert : dot1x::ListCertStore(store)) {
    std::printf("%s\t%s\t%s\t%s\t%s\n", dot1x::ThumbprintHex(cert.thumbprint).c_str(), Field(cert.subjectName).c_str(),
                Field(cert.issuerName).c_str(), Field(cert.expiry).c_str(),
                PrintableText(dot1x::FriendlyNameDisplay(cert)).c_str());
  }
  return kExitOk;
}

}  // namespace tessaly::cli
