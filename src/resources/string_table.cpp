#include "resources/string_table.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdlib>

namespace tessaly::resources {
namespace {

struct StringRow {
  int id;
  const char* english;
  const char* chinese;  // UTF-8
};

// Kept sorted by number so lookups can bisect; add rows in their place.
constexpr StringRow kStrings[] = {
    {1, "Driver Version :", "驅動程式版本 :"},
    {2, "Date :", "日期 :"},
    {3, "Phy_Address :", "實體位址 :"},
    {4, "ZvConfig Version :", "ZvConfig 版本 :"},
    {5, "Extra Info :", "額外資訊 :"},
    {6, "Link Quality :", "連線品質 :"},
    {7, "Rx (Kbps)", "接收 (Kbps)"},
    {9, "Throughput :", "傳輸量 :"},
    {10, "Tx (Kbps)", "傳送 (Kbps)"},
    {11, "Link Speed :", "連線速度 :"},
    {12, "Status :", "狀態 :"},
    {26, "Transmit Statistics", "傳送統計"},
    {27, "Frames Transmitted Successfully ", "成功傳送的訊框 "},
    {28, "Frames Transmitted Successfully  Without Retry", "未經重試即成功傳送的訊框"},
    {29, "Frames Transmitted Successfully After Retry(s)", "經重試後成功傳送的訊框"},
    {30, "Frames Fail To Receive ACK After All Retries", "重試後仍未收到 ACK 的訊框"},
    {31, "RTS Frames Successfully Receive CTS", "成功收到 CTS 的 RTS 訊框"},
    {32, "RTS Frames Fail To Receive CTS", "未收到 CTS 的 RTS 訊框"},
    {33, "Receive Statistics", "接收統計"},
    {34, "Frames Received Successfully ", "成功接收的訊框 "},
    {35, "Frames Received With CRC Error", "CRC 錯誤的接收訊框"},
    {36, "Frames Dropped Due To Out-of-Resource", "因資源不足而捨棄的訊框"},
    {37, "Duplicate Frames Received", "接收到的重複訊框"},
    {38, "Reset Counter", "重設計數器"},
    {50, "Good", "良好"},
    {51, "Normal", "普通"},
    {52, "Weak", "微弱"},
    {55, "Signal Strength :", "訊號強度 :"},
    {56, "IP Address :", "IP 位址 :"},
    {57, "Sub Mask :", "子網路遮罩 :"},
    {58, "Default Gateway :", "預設閘道 :"},
    {59, "Tx (Mbps)", "傳送 (Mbps)"},
    {60, "Rx (Mbps)", "接收 (Mbps)"},
    {61, "Channel :", "頻道 :"},
    {102, "Configuration Utility - KW4400", "設定公用程式 - KW4400"},
    {104, "Disconnected", "已中斷連線"},
    {105, "RF OFF", "無線電已關閉"},
    {107, "Unknown", "未知"},
    {113, "TKIP", "TKIP"},
    {114, "AES", "AES"},
    {116, "WPA", "WPA"},
    {117, "WPA-PSK", "WPA-PSK"},
    {118, "WPA-NONE", "WPA-NONE"},
    {120, "Ad hoc", "點對點"},
    {121, "Infrastructure", "基礎架構"},
    {122, "Auto", "自動"},
    {123, "None", "無"},
    {124, "WEP", "WEP"},
    {146, "Open", "開放式"},
    {147, "Shared", "共用金鑰"},
    {173, "dBm", "dBm"},
    {176, "NIC or driver not ready", "網路卡或驅動程式尚未就緒"},
    {179, " ", " "},
    {180, "Profile", "設定檔"},
    {181, "Link Status", "連線狀態"},
    {182, "Site Survey", "站台搜尋"},
    {183, "Statistics", "統計資料"},
    {184, "About", "關於"},
    {188, "Advanced", "進階"},
    {190, "Please enter profile name", "請輸入設定檔名稱"},
    {191, "Please enter SSID", "請輸入 SSID"},
    {193, "Duplicate profile name", "設定檔名稱重複"},
    {197, "WEP key requires 5 or 13 characters.(Note: 1 character is 2 hex)",
     "WEP 金鑰需要 5 或 13 個字元。(註：1 個字元等於 2 個十六進位數字)"},
    {199, "Wireless LAN Card\nStatus : Good (%s)", "無線網路卡\n狀態 : 良好 (%s)"},
    {200, "Wireless LAN Card\nDisconnected", "無線網路卡\n已中斷連線"},
    {201, "Wireless LAN Card\nstatus : Normal (%s)", "無線網路卡\n狀態 : 普通 (%s)"},
    {202, "Wireless LAN Card\nNot exist", "無線網路卡\n不存在"},
    {203, "Wireless LAN Card\nStatus : Weak (%s)", "無線網路卡\n狀態 : 微弱 (%s)"},
    {231, "EEPROM Version :", "EEPROM 版本 :"},
    {232, "Tessaly Wireless LAN Card Configuration Utility is already running",
     "Tessaly 無線網路卡設定公用程式已在執行中"},
    {236, "Invalid WPA Pre-Shared key. WPA-PSK used field should use 8-63 ASCII characters or 64 Hex characters.",
     "WPA 預先共用金鑰無效。WPA-PSK 欄位應使用 8-63 個 ASCII 字元或 64 個十六進位字元。"},
    {248, "Warming  : Internal Code", "警告 : 內部代碼"},
    {251, "Noise Level :", "雜訊強度 :"},
    {281, "Identity required in authentication setting!", "驗證設定中必須輸入身分識別！"},
    {282, "Tunneled identity and password required for TTLS or PEAP authentication!",
     "TTLS 或 PEAP 驗證必須輸入通道身分識別與密碼！"},
    {283, "Tunneled identity required for PEAP authentication!", "PEAP 驗證必須輸入通道身分識別！"},
    {284, "Password required for MD5 authentication!", "MD5 驗證必須輸入密碼！"},
    {285, "Please select a client certificate to use!", "請選擇要使用的用戶端憑證！"},
    {290, "Strong", "強"},
    {291, "Normal", "普通"},
    {292, "Low", "低"},
    {297, "Link is Up", "連線已建立"},
    {298, "Link is Down", "連線已中斷"},
    {299, "Hardware radio off", "硬體無線電已關閉"},
    {300, "Software radio off", "軟體無線電已關閉"},
    {301, "Open authentication fail", "開放式驗證失敗"},
    {302, "Shared authentication fail", "共用金鑰驗證失敗"},
    {303, "Association failed", "連結失敗"},
    {304, "Deauthencation because MIC failure", "因 MIC 錯誤而解除驗證"},
    {305, "Deauthencation on 4-way handshake timeout", "因四向交握逾時而解除驗證"},
    {306, "Deauthencation on group key handshake timeout", "因群組金鑰交握逾時而解除驗證"},
    {307, "EAP succeed", "EAP 驗證成功"},
    {308, "LEAP", "LEAP"},
    {309, "ID and Password required for LEAP!", "LEAP 必須輸入 ID 與密碼！"},
    {310, "- Use 802.1X", "- 使用 802.1X"},
    {311, "WEP Error", "WEP 錯誤"},
    {313, "Wireless LAN Card\nStatus : WEP Error", "無線網路卡\n狀態 : WEP 錯誤"},
    {320, "WEP key requires 10 or 26 Hex characters.", "WEP 金鑰需要 10 或 26 個十六進位字元。"},
    {325, "WPA2", "WPA2"},
    {326, "WPA2-PSK", "WPA2-PSK"},
};

constexpr bool StrictlySorted() {
  for (std::size_t i = 1; i < std::size(kStrings); ++i) {
    if (kStrings[i - 1].id >= kStrings[i].id) return false;
  }
  return true;
}
static_assert(StrictlySorted(), "string table rows must be sorted by number, without duplicates");

std::string Lowered(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

}  // namespace

std::string LoadString(int id, Language language) {
  const auto* end = std::end(kStrings);
  const auto* row =
      std::lower_bound(std::begin(kStrings), end, id, [](const StringRow& r, int wanted) { return r.id < wanted; });
  if (row == end || row->id != id) return {};
  return language == Language::TraditionalChinese ? row->chinese : row->english;
}

Language LanguageFromLocale(std::string_view locale) {
  // "zh_TW.UTF-8", "zh-HK", "zh_Hant_TW"...: the language part and its region
  // or script decide; encoding and modifier do not.
  const std::string lower = Lowered(locale.substr(0, locale.find_first_of(".@")));
  if (lower.size() < 5 || lower.compare(0, 2, "zh") != 0 || (lower[2] != '_' && lower[2] != '-')) {
    return Language::English;
  }
  const std::string rest = lower.substr(3);
  for (const char* traditional : {"tw", "hk", "mo", "hant"}) {
    if (rest.compare(0, std::string_view(traditional).size(), traditional) == 0) return Language::TraditionalChinese;
  }
  return Language::English;
}

Language CurrentLanguage() {
  for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    const char* value = std::getenv(name);
    if (value != nullptr && value[0] != '\0') return LanguageFromLocale(value);
  }
  return Language::English;
}

}  // namespace tessaly::resources
