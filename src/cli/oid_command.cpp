#include <cstdio>

#include "cli/commands.h"

namespace tessaly::cli {
int RunOidCommand(const Args&) {
  std::fprintf(stderr, "tessalyctl oid: not available yet\n");
  return 2;
}
}  // namespace tessaly::cli
