#pragma once
// The card's activation sequence (infrastructure mode, authentication mode,
// encryption status, WEP keys, then SSID or BSSID) as one wpa_supplicant
// network block, and the credentials the supplicant library hands over
// later (a pairwise master key, or 802.1X identities and password) as the
// block's key fields. Pure mappings; the bridge sends the result.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "cardline/port_credentials_codec.h"
#include "cardside/card_settings.h"

namespace tessaly::wifi {

// What the activation sequence has set so far: the card's settings.
using ActivationSettings = cardside::CardSettings;

enum class BlockKind { Open, Wep, WpaPsk, WpaEap, Unsupported };

struct NetworkBlock {
  BlockKind kind = BlockKind::Open;
  // SET_NETWORK field and value, in the order they are sent.
  std::vector<std::pair<std::string, std::string>> fields;
  // Selected at once, or only once the supplicant library has handed over
  // the key (WPA-PSK) or the 802.1X credentials.
  bool needsCredentials() const { return kind == BlockKind::WpaPsk || kind == BlockKind::WpaEap; }
};

// The block for joining `ssid` (empty: any network) and, when given, one
// access point. WPA-None is Unsupported: current supplicants dropped it.
NetworkBlock PlanNetworkBlock(const ActivationSettings& settings, const std::string& ssid,
                              const std::optional<std::array<std::uint8_t, 6>>& bssid);

// What keeps 802.1X credentials from working once handed to the supplicant.
enum class CarryProblem {
  None,
  // MD5, and inside PEAP or TTLS anything but MS-CHAP v2, need the password
  // itself, which never travels (only its digest and NT hash do).
  Method,
  // TLS proves itself with a client certificate, and none was named.
  ClientCertificate,
};
CarryProblem CarryProblemOf(const cardline::PortCredentials& given);

// Where the bridge wrote the client certificate (with its chain) and its
// private key for the supplicant; empty when the credentials name none.
struct ClientCertFiles {
  std::string certificate;
  std::string privateKey;
};

// The key fields for credentials the supplicant library handed over; empty
// when they do not fit the block (a PMK for an 802.1X block, say). Inner
// methods other than MS-CHAP v2 carry only the identities (CarryProblemOf
// tells such credentials apart first). `caFile` holds the trusted roots a
// server check asks for; a check without one gives no fields, so the block
// never joins an unchecked server. A named client certificate without its
// files gives none either.
std::vector<std::pair<std::string, std::string>> CredentialFields(BlockKind kind,
                                                                  const cardline::PortCredentials& given,
                                                                  const std::string& caFile,
                                                                  const ClientCertFiles& client = {});

}  // namespace tessaly::wifi
