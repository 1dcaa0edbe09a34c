#pragma once
// What the simulated-supplicant tests share, whether the card runs in this
// process or behind its socket: the steps of an activation that matter to
// the handshake, the tray's polling, and requests for the world's HomeWPA
// and CorpNet networks.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "dot1x/supplicant_session.h"
#include "driver/oid_catalog.h"
#include "platform/byte_order.h"
#include "profiles/connect_request.h"
#include "supplicant/card_supplicant.h"

namespace tessaly::testing {

class NoPrompt : public dot1x::OneTimePasswordPrompt {
 public:
  dot1x::OneTimePasswordAnswer Ask(std::string_view) override { return {}; }
};

// Sends one set (the OID's query form) to the card; true when it took it.
using CardSet = std::function<bool(std::uint32_t oid, std::span<const std::uint8_t> payload)>;

// The activation as the command queue sends it, without the parts that do
// not matter to the handshake; with `join` false it stops before the SSID.
inline void StartSimActivation(dot1x::SupplicantSession& session, const CardSet& set,
                               const profiles::ConnectRequest& request, bool join = true) {
  const auto setU32 = [&set](std::uint32_t oid, std::uint32_t value) {
    std::vector<std::uint8_t> payload(4);
    WriteU32Le(payload, 0, value);
    EXPECT_TRUE(set(oid, payload)) << "OID " << oid;
  };
  session.StopAuthentication();
  setU32(driver::OID_802_11_INFRASTRUCTURE_MODE, driver::kNetworkInfrastructure);
  setU32(driver::OID_802_11_AUTHENTICATION_MODE, static_cast<std::uint32_t>(profiles::CodeValue(request.authenType)));
  setU32(driver::OID_802_11_ENCRYPTION_STATUS, profiles::CodeValue(request.encryption));
  session.Set8021xValues();
  if (profiles::UsesPreSharedKey(request)) {
    session.StartPskSession(request);
  } else {
    session.Start8021xSession(request);
  }
  if (!join) return;
  const auto ssid = driver::EncodeSsid(request.ssid);
  EXPECT_TRUE(set(driver::OID_802_11_SSID, ssid)) << "SSID";
}

// Polls as the tray does every 2 s until the library reports an outcome.
inline std::int32_t PollUntilSettled(dot1x::SupplicantSession& session) {
  for (int poll = 0; poll < 5; ++poll) {
    const dot1x::PollOutcome outcome = session.PollSupplicant();
    if (!outcome.credentialsRequest && outcome.statusNumber != supplicant::kStatusAuthenticating) {
      return outcome.statusNumber;
    }
  }
  return supplicant::kStatusAuthenticating;
}

inline profiles::ConnectRequest HomeWpaRequest(const std::string& key) {
  profiles::ConnectRequest request;
  request.ssid = driver::SsidFromText("HomeWPA");
  request.authenType = profiles::AuthenticationMode::WpaPsk;
  request.encryption = profiles::EncryptionStatus::TkipEnabled;
  request.wpaPsk = key;
  request.preSharedKeyLength = static_cast<std::uint32_t>(key.size());
  return request;
}

inline profiles::ConnectRequest CorpNetPeapRequest(const std::string& tunnelId, const std::string& tunnelPassword) {
  profiles::ConnectRequest request;
  request.ssid = driver::SsidFromText("CorpNet");
  request.authenType = profiles::AuthenticationMode::Wpa2;
  request.encryption = profiles::EncryptionStatus::AesEnabled;
  request.authenProtocol = profiles::Dot1xMethod::Peap;
  request.tunnelProtocol = profiles::TunnelMethod::MsChapV2;
  request.id = "alice";
  request.tunnelId = tunnelId;
  request.tunnelPassword = tunnelPassword;
  request.passwordMode = profiles::PasswordMode::StaticPassword;
  return request;
}

}  // namespace tessaly::testing
