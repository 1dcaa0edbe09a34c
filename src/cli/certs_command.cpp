// tessalyctl certs list: the certificates an 802.1X profile can name, one
// tab-separated line each, as the certificate selection shows them.
#include <cstdio>
#include <optional>
#include <string>

#include "cli/cli_text.h"
#include "cli/commands.h"
#include "cli/output_format.h"
#include "dot1x/certificates.h"

namespace tessaly::cli {
namespace {

// The cells of each AddRow call below follow this order; a column moved here must move there too.
constexpr Column kColumns[] = {{"thumbprint"}, {"issued-to"}, {"issued-by"}, {"expires"}, {"friendly-name"}};

void PrintUsage() {
  std::printf(
      "Usage: tessalyctl certs list [my|root] [--json] [--fields F,...]\n"
      "Prints the personal certificates (my, the default) or the trusted roots (root),\n"
      "one line each, tab-separated: thumbprint (SHA-1, hex), issued-to, issued-by,\n"
      "expires (the date), friendly-name. A missing value is empty.\n"
      "  --fields F,...  only these fields, in this order (on a terminal a header row names them)\n"
      "  --json          a JSON array, one object per certificate; a missing value is null\n"
      "Personal certificates are the files in $TESSALY_ROOT/certs/my/; trusted roots\n"
      "those in $TESSALY_ROOT/certs/root/, or in /etc/ssl/certs when that folder is absent.\n"
      "Exit status: 0 ok, 2 bad arguments.\n");
}

// A missing value has two faces: empty text in the tab-separated output and null in JSON.
Cell Optional(const std::optional<std::string>& value) {
  return value ? Cell(*value) : Cell("", nullptr);
}

}  // namespace

int RunCertsCommand(const Args& args) {
  if (WantsHelp(args) || (!args.empty() && args[0] == "list" && SubcommandWantsHelp(args))) {
    PrintUsage();
    return kExitOk;
  }
  Args rest = args;
  OutputOptions output;
  // The options are taken out before the words are counted, so "list --json root" leaves just
  // "list root".
  if (auto error = TakeOutputOptions(rest, OutputShape::kListing, output)) {
    return ReportUsageError("certs list", *error);
  }
  // With three or more words storeName falls back to "my", but list is false then and the command
  // is refused all the same.
  const bool list = !rest.empty() && rest[0] == "list" && rest.size() <= 2;
  const std::string storeName = rest.size() == 2 ? rest[1] : "my";
  if (!list || (storeName != "my" && storeName != "root")) {
    return ReportUsageError("certs", "expected 'list [my|root]'");
  }
  Table table(kColumns, output);
  // Checked before the store is read, so a bad field list is reported as a usage error with no
  // output.
  if (table.problem()) return ReportUsageError("certs list", *table.problem());
  const auto store = storeName == "my" ? dot1x::CertStore::Personal : dot1x::CertStore::TrustedRoot;
  // An empty store adds no rows and still ends with exit status 0.
  for (const dot1x::CertDescription& cert : dot1x::ListCertStore(store)) {
    table.AddRow({dot1x::ThumbprintHex(cert.thumbprint), Optional(cert.subjectName), Optional(cert.issuerName),
                  Optional(cert.expiry), dot1x::FriendlyNameDisplay(cert)});
  }
  // The terminal test decides on the header row, so piped output holds only certificates.
  PrintRendered(table.Render(StdoutIsTerminal()));
  return kExitOk;
}

}  // namespace tessaly::cli
