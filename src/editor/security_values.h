#pragma once
// The security part of a profile as the editor moves it between the store
// and its Authentication and Security page: which fields it is, and the
// conversions the page applies on adding and saving.
#include <cstdint>

#include "profiles/profile_fields.h"

namespace tessaly::editor {

// Copies "AuthenType" to "Use8021X" and every 802.1X value.
void CopySecurityValues(const profiles::StationProfile& from, profiles::StationProfile& to);

// "AuthenType" as saved for the network type: in ad hoc WPA-PSK becomes
// WPA-None and WPA becomes Open; in infrastructure WPA-None becomes WPA-PSK.
std::uint32_t AuthenticationForNetworkType(std::uint32_t authenType, std::uint32_t networkType);

// The encryption list position a new profile starts with: the second entry
// (WEP, or AES for the WPA kinds) for WEP and AES, else the first.
int EncryptionPositionForAdd(std::uint32_t encryptionStatus);

// The stored "Encryption" of an encryption list position: TKIP or AES for
// the WPA kinds, None or WEP otherwise.
std::uint32_t EncryptionOfPosition(std::uint32_t authenType, int position);

// The CCX and CCKM flags of the adapter's "CCX2Control": bit 0, and bit 1
// only while bit 0 is set.
struct CcxFlags {
  bool ccx = false;
  bool cckm = false;
};
CcxFlags CcxFlagsOf(std::uint32_t ccx2Control);

}  // namespace tessaly::editor
