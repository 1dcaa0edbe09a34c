#pragma once
// The modal security dialog as the site survey sees it: started with the
// network type and the two list positions a scanned network suggests, it
// ends with Cancel (nothing) or with the form's values, which go straight
// into a connection and are never stored. The window implements the runner;
// tests use a fake.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "profiles/profile_fields.h"

namespace tessaly::editor {

// Positions in the security form's authentication list.
enum AuthPosition : int {
  kAuthOpen = 0,
  kAuthShared = 1,
  kAuthLeapOrWpaNone = 2,  // LEAP in infrastructure, WPA-None in ad hoc
  kAuthWpa = 3,
  kAuthWpaPsk = 4,
  kAuthWpa2 = 5,
  kAuthWpa2Psk = 6,
};
// Positions in its encryption list.
enum EncryptionPosition : int {
  kEncryptionFirst = 0,   // None, or TKIP for the WPA kinds
  kEncryptionSecond = 1,  // WEP, or AES for the WPA kinds
};

struct SecurityDialogStart {
  std::uint32_t networkType = 1;  // 0 ad hoc, 1 infrastructure
  int authPosition = 0;           // index in the authentication list
  int encryptionPosition = 0;     // index in the encryption list
  std::string networkName = {};   // the SSID as the list shows it (or as typed for a hidden network)
};

struct SecurityDialogResult {
  std::uint32_t networkType = 1;
  int authPosition = 0;
  int encryptionPosition = 0;
  int leapCipher = 0;  // 0 WEP, 1 TKIP
  bool ccx = false;    // bits 0 and 1 of the adapter's "CCX2Control"
  bool cckm = false;
  // The form's other values in their profile form: use8021x and the 802.1X
  // values, wpaPsk, leapUserName and leapPassword, wepKeyUse (default key
  // index + 1). Secrets: the caller wipes them once the request is built.
  profiles::StationProfile values;
  // Each WEP slot as bytes (at most 13; empty when the slot is empty or the
  // keys are not in use).
  std::array<std::vector<std::uint8_t>, 4> keyBytes;
};

class SecurityDialogRunner {
 public:
  virtual ~SecurityDialogRunner() = default;
  // Runs the dialog modally; nothing on Cancel.
  virtual std::optional<SecurityDialogResult> Run(const SecurityDialogStart& start) = 0;
};

}  // namespace tessaly::editor
