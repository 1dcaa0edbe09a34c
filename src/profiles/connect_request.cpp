#include "profiles/connect_request.h"

namespace tessaly::profiles {

bool UsesWpaEnterprise(const ConnectRequest& request) {
  return request.authenType == AuthenticationMode::Wpa || request.authenType == AuthenticationMode::Wpa2;
}

bool UsesDot1x(const ConnectRequest& request) {
  const bool openOrShared =
      request.authenType == AuthenticationMode::Open || request.authenType == AuthenticationMode::Shared;
  return UsesWpaEnterprise(request) || (openOrShared && request.use8021x != 0);
}

bool UsesPreSharedKey(const ConnectRequest& request) {
  return request.authenType == AuthenticationMode::WpaPsk || request.authenType == AuthenticationMode::Wpa2Psk;
}

bool UsesWpaNoneKey(const ConnectRequest& request) {
  return request.authenType == AuthenticationMode::WpaNone;
}

bool UsesStaticWep(const ConnectRequest& request) {
  if (UsesWpaNoneKey(request)) return false;
  return request.authenType == AuthenticationMode::Shared || request.encryption == EncryptionStatus::WepEnabled;
}

ConnectRequest CopyConnectRequest(const ConnectRequest& request) {
  ConnectRequest copy = request;
  // A block the rules say the request does not own is not carried over, so
  // the copy never sends a key the original would not have sent.
  if (!UsesWpaNoneKey(request)) copy.wpaNoneKey.reset();
  if (!UsesStaticWep(request)) {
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
