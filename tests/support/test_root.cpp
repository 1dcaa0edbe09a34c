/*
 * Swaps TESSALY_ROOT for a new folder and puts it back on destruction. The variable is
 * process-wide, so roots that overlap must end in reverse order.
 */
#include "support/test_root.h"

#include <cstdlib>
#include <system_error>

namespace tessaly::testing {

TestRoot::TestRoot() {
  std::string pattern = (std::filesystem::temp_directory_path() / "tessaly-test-XXXXXX").string();
  if (char* made = ::mkdtemp(pattern.data())) path_ = made;
  if (const char* old = std::getenv("TESSALY_ROOT")) {
    // Kept as a copy, since the setenv below may invalidate the pointer from getenv.
    previous_ = old;
    hadPrevious_ = true;
  }
  ::setenv("TESSALY_ROOT", path_.c_str(), 1);
}

TestRoot::~TestRoot() {
  if (hadPrevious_) {
    ::setenv("TESSALY_ROOT", previous_.c_str(), 1);
  } else {
    ::unsetenv("TESSALY_ROOT");
  }
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

}  // namespace tessaly::testing
