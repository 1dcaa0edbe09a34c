// Feeds arbitrary bytes to the scan-result decoding as the driver's buffer:
// the walk, every entry's row and its security class.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "survey/bss_list.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // A heap buffer of exactly the driver's size, so reads past it are caught.
  std::vector<std::uint8_t> buffer(tessaly::survey::kBssListBufferSize, 0);
  std::copy_n(data, std::min(size, buffer.size()), buffer.begin());
  for (tessaly::Bytes entry : tessaly::survey::WalkBssList(buffer)) {
    const tessaly::survey::BssRow row = tessaly::survey::DescribeEntry(entry, tessaly::resources::Language::English);
    tessaly::survey::ClassifyAuthentication(row.authentication);
  }
  return 0;
}
