#include "profiles/connect_request.h"

namespace tessaly::profiles {

bool OwnsWpaNoneKey(const ConnectRequest& request) {
  return request.authenType == static_cast<std::int32_t>(driver::kAuthWpaNone);
}

bool OwnsWepKeys(const ConnectRequest& request) {
  if (OwnsWpaNoneKey(request)) return false;
  return request.authenType == static_cast<std::int32_t>(driver::kAuthShared) ||
         request.encryption == driver::kEncWepEnabled;
}

ConnectRequest CopyConnectRequest(const ConnectRequest& request) {
  ConnectRequest copy = request;
  // A block the rules say the request does not own is not carried over, so
  // the copy never sends a key the original would not have sent.
  if (!OwnsWpaNoneKey(request)) copy.wpaNoneKey.reset();
  if (!OwnsWepKeys(request)) {
    for (auto& key : copy.wepKeys) key.reset();
  }
  return copy;
}

std::int32_t TxPowerPercent(std::uint32_t txPower) {
  switch (txPower) {
    case 1:
      return 100;
    case 2:
      return 75;
    case 3:
      return 50;
    case 4:
      return 25;
    case 5:
      return 10;
    case 6:
      return 6;
    default:
      return -1;  // 0 and unknown choices: full power, automatic
  }
}

}  // namespace tessaly::profiles
