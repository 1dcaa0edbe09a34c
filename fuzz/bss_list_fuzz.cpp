// Feeds arbitrary bytes to the scan-result decoding as the driver's buffer:
// the walk, every entry's row and its security class.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "scanlist/bss_list.h"
#include "scanlist/survey_rows.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // A heap buffer of exactly the driver's size, so reads past it are caught.
  std::vector<std::uint8_t> buffer(tessaly::scanlist::kBssListBufferSize, 0);
  std::copy_n(data, std::min(size, buffer.size()), buffer.begin());
  for (tessaly::Bytes bytes : tessaly::scanlist::WalkBssList(buffer)) {
    const tessaly::scanlist::BssEntry entry = tessaly::scanlist::DecodeEntry(bytes);
    const tessaly::scanlist::BssRow row =
        tessaly::scanlist::DescribeEntry(entry, tessaly::resources::Language::English);
    // The class from the facts and the one read back from the text agree.
    if (tessaly::scanlist::SecurityClassOf(entry.security) !=
        tessaly::scanlist::ClassifyAuthentication(row.authentication)) {
      __builtin_trap();
    }
  }
  return 0;
}
