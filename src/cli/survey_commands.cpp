#include <cstdio>

#include "cli/commands.h"

namespace tessaly::cli {
int RunDecodeBssCommand(const Args&) {
  std::fprintf(stderr, "tessalyctl decode-bss: not available yet\n");
  return 2;
}
int RunPassphraseCommand(const Args&) {
  std::fprintf(stderr, "tessalyctl passphrase: not available yet\n");
  return 2;
}
}  // namespace tessaly::cli
