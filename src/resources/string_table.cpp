/*
 * Looks up user-visible texts by number and decides which of the two languages to show. The rows
 * are constants ordered by number, the order is proved while compiling, and LoadString relies on
 * that proof to bisect the table. The language is an argument of each lookup and not stored state;
 * callers usually get it from CurrentLanguage, which passes the user's locale through
 * LanguageFromLocale. Nothing here is written at run time, so lookups need no setup and no
 * locking.
 */
#include "resources/string_table.h"

#include <algorithm>
#include <array>

#include "platform/user_locale.h"

namespace tessaly::resources {
namespace {

// Both pointers refer to string literals, which live as long as the program, so a row owns
// nothing. The two texts of a row must hold the same %s slots, since a caller fills the slot
// without knowing which language it received.
struct StringRow {
  int id;
  const char* english;
  const char* chinese;  // UTF-8
};

// Kept sorted by number so lookups can bisect; add rows in their place.
constexpr StringRow kStrings[] = {
    {str::kDriverVersionLabel, "Driver Version :", "驅動程式版本 :"},
    {str::kDateLabel, "Date :", "日期 :"},
    {str::kPhysicalAddressLabel, "Phy_Address :", "實體位址 :"},
    {str::kUtilityVersionLabel, "ZvConfig Version :", "ZvConfig 版本 :"},
    {str::kExtraInfoLabel, "Extra Info :", "額外資訊 :"},
    {str::kLinkQualityLabel, "Link Quality :", "連線品質 :"},
    {str::kRxKbps, "Rx (Kbps)", "接收 (Kbps)"},
    {str::kThroughputLabel, "Throughput :", "傳輸量 :"},
    {str::kTxKbps, "Tx (Kbps)", "傳送 (Kbps)"},
    {str::kLinkSpeedLabel, "Link Speed :", "連線速度 :"},
    {str::kStatusLabel, "Status :", "狀態 :"},
    {str::kRescan, "Rescan", "重新掃描"},
    {str::kConnect, "Connect", "連線"},
    {str::kAddToProfile, "Add to Profile", "加入設定檔"},
    {str::kColumnSsid, "SSID", "SSID"},
    {str::kColumnBssid, "BSSID", "BSSID"},
    {str::kColumnSignal, "Signal", "訊號"},
    {str::kColumnChannel, "Channel", "頻道"},
    {str::kColumnEncryption, "Encryption", "加密"},
    {str::kColumnAuthentication, "Authentication", "驗證"},
    {str::kColumnNetworkType, "Network Type", "網路類型"},
    {str::kTransmitStatistics, "Transmit Statistics", "傳送統計"},
    {str::kFramesTransmitted, "Frames Transmitted Successfully ", "成功傳送的訊框 "},
    {str::kFramesTransmittedWithoutRetry, "Frames Transmitted Successfully  Without Retry", "未經重試即成功傳送的訊框"},
    {str::kFramesTransmittedAfterRetry, "Frames Transmitted Successfully After Retry(s)", "經重試後成功傳送的訊框"},
    {str::kFramesFailedAck, "Frames Fail To Receive ACK After All Retries", "重試後仍未收到 ACK 的訊框"},
    {str::kRtsFramesReceivedCts, "RTS Frames Successfully Receive CTS", "成功收到 CTS 的 RTS 訊框"},
    {str::kRtsFramesFailedCts, "RTS Frames Fail To Receive CTS", "未收到 CTS 的 RTS 訊框"},
    {str::kReceiveStatistics, "Receive Statistics", "接收統計"},
    {str::kFramesReceived, "Frames Received Successfully ", "成功接收的訊框 "},
    {str::kFramesReceivedCrcError, "Frames Received With CRC Error", "CRC 錯誤的接收訊框"},
    {str::kFramesDroppedOutOfResource, "Frames Dropped Due To Out-of-Resource", "因資源不足而捨棄的訊框"},
    {str::kDuplicateFramesReceived, "Duplicate Frames Received", "接收到的重複訊框"},
    {str::kResetCounter, "Reset Counter", "重設計數器"},
    {str::kLevelGood, "Good", "良好"},
    {str::kLevelNormal, "Normal", "普通"},
    {str::kLevelWeak, "Weak", "微弱"},
    {str::kRescanning, "Rescanning", "重新掃描中"},
    {str::kSignalStrengthLabel, "Signal Strength :", "訊號強度 :"},
    {str::kIpAddressLabel, "IP Address :", "IP 位址 :"},
    {str::kSubnetMaskLabel, "Sub Mask :", "子網路遮罩 :"},
    {str::kDefaultGatewayLabel, "Default Gateway :", "預設閘道 :"},
    {str::kTxMbps, "Tx (Mbps)", "傳送 (Mbps)"},
    {str::kRxMbps, "Rx (Mbps)", "接收 (Mbps)"},
    {str::kChannelLabel, "Channel :", "頻道 :"},
    {str::kMainSheetCaption, "Configuration Utility - KW4400", "設定公用程式 - KW4400"},
    {str::kDisconnected, "Disconnected", "已中斷連線"},
    {str::kRfOff, "RF OFF", "無線電已關閉"},
    {str::kConnecting, "Connecting", "連線中"},
    {str::kUnknown, "Unknown", "未知"},
    {str::kNoSelectedItem, "No selected item", "未選取任何項目"},
    {str::kTkip, "TKIP", "TKIP"},
    {str::kAes, "AES", "AES"},
    {str::kWpa, "WPA", "WPA"},
    {str::kWpaPsk, "WPA-PSK", "WPA-PSK"},
    {str::kWpaNone, "WPA-NONE", "WPA-NONE"},
    {str::kConnected, "Connected", "已連線"},
    {str::kAdHoc, "Ad hoc", "點對點"},
    {str::kInfrastructure, "Infrastructure", "基礎架構"},
    {str::kAuto, "Auto", "自動"},
    {str::kNone, "None", "無"},
    {str::kWep, "WEP", "WEP"},
    {str::kPleaseEnterSsid, "Please enter SSID", "請輸入 SSID"},
    {str::kDialogOk, "OK", "確定"},
    {str::kDialogCancel, "Cancel", "取消"},
    {str::kOpen, "Open", "開放式"},
    {str::kShared, "Shared", "共用金鑰"},
    {str::kDbm, "dBm", "dBm"},
    {str::kCardNotReady, "NIC or driver not ready", "網路卡或驅動程式尚未就緒"},
    {str::kBlank, " ", " "},
    {str::kProfilePageCaption, "Profile", "設定檔"},
    {str::kLinkStatusPageCaption, "Link Status", "連線狀態"},
    {str::kSiteSurveyPageCaption, "Site Survey", "站台搜尋"},
    {str::kStatisticsPageCaption, "Statistics", "統計資料"},
    {str::kAboutPageCaption, "About", "關於"},
    {str::kAdvancedPageCaption, "Advanced", "進階"},
    {str::kEnterProfileName, "Please enter profile name", "請輸入設定檔名稱"},
    {str::kEnterSsid, "Please enter SSID", "請輸入 SSID"},
    {str::kDuplicateProfileName, "Duplicate profile name", "設定檔名稱重複"},
    {str::kWepKeyAsciiLength, "WEP key requires 5 or 13 characters.(Note: 1 character is 2 hex)",
     "WEP 金鑰需要 5 或 13 個字元。(註：1 個字元等於 2 個十六進位數字)"},
    {str::kTooltipGood, "Wireless LAN Card\nStatus : Good (%s)", "無線網路卡\n狀態 : 良好 (%s)"},
    {str::kTooltipDisconnected, "Wireless LAN Card\nDisconnected", "無線網路卡\n已中斷連線"},
    {str::kTooltipNormal, "Wireless LAN Card\nstatus : Normal (%s)", "無線網路卡\n狀態 : 普通 (%s)"},
    {str::kTooltipNotExist, "Wireless LAN Card\nNot exist", "無線網路卡\n不存在"},
    {str::kTooltipWeak, "Wireless LAN Card\nStatus : Weak (%s)", "無線網路卡\n狀態 : 微弱 (%s)"},
    {str::kEepromVersionLabel, "EEPROM Version :", "EEPROM 版本 :"},
    {str::kAlreadyRunning, "Tessaly Wireless LAN Card Configuration Utility is already running",
     "Tessaly 無線網路卡設定公用程式已在執行中"},
    {str::kInvalidPreSharedKey,
     "Invalid WPA Pre-Shared key. WPA-PSK used field should use 8-63 ASCII characters or 64 Hex characters.",
     "WPA 預先共用金鑰無效。WPA-PSK 欄位應使用 8-63 個 ASCII 字元或 64 個十六進位字元。"},
    {str::kInternalCodeLabel, "Warming  : Internal Code", "警告 : 內部代碼"},
    {str::kNoiseLevelLabel, "Noise Level :", "雜訊強度 :"},
    {str::kIdentityRequired, "Identity required in authentication setting!", "驗證設定中必須輸入身分識別！"},
    {str::kTunnelIdentityAndPasswordRequired,
     "Tunneled identity and password required for TTLS or PEAP authentication!",
     "TTLS 或 PEAP 驗證必須輸入通道身分識別與密碼！"},
    {str::kTunnelIdentityRequired, "Tunneled identity required for PEAP authentication!",
     "PEAP 驗證必須輸入通道身分識別！"},
    {str::kMd5PasswordRequired, "Password required for MD5 authentication!", "MD5 驗證必須輸入密碼！"},
    {str::kSelectClientCertificate, "Please select a client certificate to use!", "請選擇要使用的用戶端憑證！"},
    {str::kNoiseStrong, "Strong", "強"},
    {str::kNoiseNormal, "Normal", "普通"},
    {str::kNoiseLow, "Low", "低"},
    {str::kExtraInfoLinkUp, "Link is Up", "連線已建立"},
    {str::kExtraInfoLinkDown, "Link is Down", "連線已中斷"},
    {str::kExtraInfoHardwareRadioOff, "Hardware radio off", "硬體無線電已關閉"},
    {str::kExtraInfoSoftwareRadioOff, "Software radio off", "軟體無線電已關閉"},
    {str::kExtraInfoOpenAuthFailed, "Open authentication fail", "開放式驗證失敗"},
    {str::kExtraInfoSharedAuthFailed, "Shared authentication fail", "共用金鑰驗證失敗"},
    {str::kExtraInfoAssociationFailed, "Association failed", "連結失敗"},
    {str::kExtraInfoMicFailure, "Deauthencation because MIC failure", "因 MIC 錯誤而解除驗證"},
    {str::kExtraInfoFourWayTimeout, "Deauthencation on 4-way handshake timeout", "因四向交握逾時而解除驗證"},
    {str::kExtraInfoGroupKeyTimeout, "Deauthencation on group key handshake timeout", "因群組金鑰交握逾時而解除驗證"},
    {str::kExtraInfoEapSucceeded, "EAP succeed", "EAP 驗證成功"},
    {str::kLeap, "LEAP", "LEAP"},
    {str::kLeapIdAndPasswordRequired, "ID and Password required for LEAP!", "LEAP 必須輸入 ID 與密碼！"},
    {str::kUse8021x, "- Use 802.1X", "- 使用 802.1X"},
    {str::kWepError, "WEP Error", "WEP 錯誤"},
    {str::kTooltipWepError, "Wireless LAN Card\nStatus : WEP Error", "無線網路卡\n狀態 : WEP 錯誤"},
    {str::kWepKeyHexLength, "WEP key requires 10 or 26 Hex characters.", "WEP 金鑰需要 10 或 26 個十六進位字元。"},
    {str::kWpa2, "WPA2", "WPA2"},
    {str::kWpa2Psk, "WPA2-PSK", "WPA2-PSK"},
};

// Compares each row with the one before it, starting at the second. Gaps are fine and repeats are
// not: numbers 7, 9, 10 pass, while 7, 9, 9 fails at the last pair. It is constexpr so that the
// assertion below can run it during compilation.
constexpr bool StrictlySorted() {
  for (std::size_t i = 1; i < std::size(kStrings); ++i) {
    // The test is "greater or equal", not "greater", so that a duplicate number is refused as well
    // as a misplaced one.
    if (kStrings[i - 1].id >= kStrings[i].id) return false;
  }
  return true;
}
// Stops the build when a row is out of place. Without it a misplaced row could be skipped by the
// binary search, and LoadString would return an empty text with no other sign. Of two rows with
// one number, the second would never be found.
static_assert(StrictlySorted(), "string table rows must be sorted by number, without duplicates");

}  // namespace

// Finds the row by binary search and returns a copy of its text, so the caller owns the result.
// Number 9 lands on its own row. Number 8, which has none, lands on the row for 9 and is turned
// down by the check on the id. Number 1000 runs past the last row. The latter two both give an
// empty string. Slots such as the %s in kTooltipGood are returned unfilled.
std::string LoadString(StringId id, Language language) {
  const auto* end = std::end(kStrings);
  // Yields the first row whose number is not below the wanted one, which is not yet proof of a
  // match. The comparison takes a row on the left and a plain number on the right, so no dummy
  // StringRow has to be built for the search.
  const auto* row =
      std::lower_bound(std::begin(kStrings), end, id, [](const StringRow& r, int wanted) { return r.id < wanted; });
  // The end test must come first: when the number is above all rows there is no row to read an id
  // from.
  if (row == end || row->id != id) return {};
  // English is the fallback for any value other than TraditionalChinese, so a language added to
  // the enum would read English until this choice is extended.
  return language == Language::TraditionalChinese ? row->chinese : row->english;
}

// Kept apart from CurrentLanguage so that a locale name from any source can be mapped without
// touching the user's environment. The platform helper decides what counts as Traditional Chinese;
// everything it declines becomes English.
Language LanguageFromLocale(std::string_view locale) {
  return platform::IsTraditionalChineseLocale(locale) ? Language::TraditionalChinese : Language::English;
}

// Keeps no copy of the answer and asks for the locale on each call. Code that needs one language
// throughout a window or a message should call it once and pass the value on.
Language CurrentLanguage() {
  return LanguageFromLocale(platform::UserLocale());
}

}  // namespace tessaly::resources
