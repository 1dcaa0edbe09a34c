/*
 * Holds bilingual dialog texts as compile-time arrays and hands them out by dialog, control or
 * message number. Labels are grouped per dialog in kTemplates, and FindDialogTemplate returns a
 * pointer into it; list entries lie in one flat table that TemplateListItems filters into fresh
 * strings. Longer messages are chosen in FixedMessageText, which leaves their placeholders for the
 * caller to fill. Nothing here changes at run time, so calls need no order, and the pointers and
 * spans handed out stay valid for the whole program.
 */
#include "resources/dialog_texts.h"

#include <array>

namespace tessaly::resources {
namespace {

// "Infoamation" and "Manufactory" are the dialog's own spellings.
constexpr std::array kSelectCardControls{
    DialogText{kUnaddressedLabel, "Select wireless lan card", "選擇無線網路卡"},
    DialogText{kUnaddressedLabel, "Friendly Name : ", "易記名稱 : "},
    DialogText{1094, "", ""},
    DialogText{kUnaddressedLabel, "Device Description : ", "裝置描述 : "},
    DialogText{1095, "", ""},
    DialogText{kUnaddressedLabel, "Hardware ID : ", "硬體識別碼 : "},
    DialogText{1097, "", ""},
    DialogText{kUnaddressedLabel, "Location Infoamation : ", "位置資訊 : "},
    DialogText{1098, "", ""},
    DialogText{kUnaddressedLabel, "Manufactory : ", "製造商 : "},
    DialogText{1099, "", ""},
    DialogText{1, "OK", "確定"},
};

// Each row spells out DialogText because std::array deduces both its element type and its length
// from the rows. The first label has no address and can be found only by its place, while the
// other four rows can be matched by control id.
constexpr std::array kOneTimePasswordControls{
    DialogText{kUnaddressedLabel, "Tunnel Identity", "通道身分識別"},
    DialogText{1135, "", ""},
    DialogText{1153, "Tunnel Password", "通道密碼"},
    DialogText{1136, "", ""},
    DialogText{1, "OK", "確定"},
};

// The Advanced page's labels that the code leaves as the template has them.
constexpr std::array kAdvancedControls{
    DialogText{1117, "Fast Roaming at", "快速漫遊於"},
    DialogText{1219, "dBm", "dBm"},
    DialogText{1224, "Limit", "上限"},
    DialogText{1225, "milliseconds (0-2000)", "毫秒 (0-2000)"},
};

// All eight rows carry control id 1000, the list itself, so an entry is known only by its
// position. Position and the number written in the text agree (index 5 is "5: MKK, CH14");
// inserting or moving a row would break that match. The array is not part of kTemplates and is
// reached through CountryRegionListTexts.
constexpr std::array kCountryRegionItems{
    DialogText{1000, "0: FCC, CH1-11", "0: FCC, 頻道 1-11"},
    DialogText{1000, "1: IC (Canada), CH1-11", "1: IC (加拿大), 頻道 1-11"},
    DialogText{1000, "2: ETSI, CH1-13", "2: ETSI, 頻道 1-13"},
    DialogText{1000, "3: SPAIN, CH10-11", "3: 西班牙, 頻道 10-11"},
    DialogText{1000, "4: FRANCE, CH10-13", "4: 法國, 頻道 10-13"},
    DialogText{1000, "5: MKK, CH14", "5: MKK, 頻道 14"},
    DialogText{1000, "6: MKK1(TELEC), CH1-14", "6: MKK1(TELEC), 頻道 1-14"},
    DialogText{1000, "7: ISRAEL, CH3-9", "7: 以色列, 頻道 3-9"},
};

// The security form's labels and LEAP cipher radios; the rest of its texts
// come from the string table at run time.
constexpr std::array kAuthSecuControls{
    DialogText{1157, "Identity", "身分識別"},
    DialogText{1158, "Password", "密碼"},
    DialogText{1219, "WEP", "WEP"},
    DialogText{1067, "TKIP", "TKIP"},
};

// Control ids are unique only within a dialog: 1224 is "Soft Token" here but "Limit" in
// kAdvancedControls. A text must therefore be looked up by dialog first and control second.
constexpr std::array kDot1xAuthControls{
    DialogText{1226, "Password Mode", "密碼模式"},
    DialogText{1224, "Soft Token", "軟體權杖"},
    DialogText{1228, "Static Password", "靜態密碼"},
    DialogText{1154, "Session Resumption", "工作階段恢復"},
};

// The spans point at the arrays above, so those need static storage. Both authentication dialogs
// (132 and 194) share kAuthSecuControls, and an edit to it shows in both. Keep one row per id,
// because the lookup stops at the first match.
constexpr std::array kTemplates{
    DialogTemplate{kAuthSecuPage, {0, "Authentication and Security", "驗證與安全性"}, kAuthSecuControls},
    DialogTemplate{kAuthSecuDialog, {0, "Authentication and Security", "驗證與安全性"}, kAuthSecuControls},
    DialogTemplate{kDot1xAuthPage, {0, "Certification", "憑證"}, kDot1xAuthControls},
    DialogTemplate{kSelectCardDialog, {0, "Select wireless lan card", "選擇無線網路卡"}, kSelectCardControls},
    DialogTemplate{kOneTimePasswordDialog,
                   {0, "Peap Setting - One Time Password", "PEAP 設定 - 一次性密碼"},
                   kOneTimePasswordControls},
    DialogTemplate{kAdvancedDialog, {0, "Advanced", "進階"}, kAdvancedControls},
};

// One row is one entry of a drop-down list. Dialog, control and variant together say which list it
// belongs to, and the order of the rows is the order of the entries.
struct ListItemText {
  int dialog;
  int control;
  int variant;
  const char* english;
  const char* chinese;  // UTF-8
};

// A wildcard on the row's side only. A caller that passes -1 gets the wildcard rows and none of
// those tied to a method.
constexpr int kAnyVariant = -1;
// Outer method codes, which equal the positions of PEAP (0) and TTLS (2) in the rows of list 1144
// below. Reordering those rows would break that agreement.
constexpr int kPeap = 0;
constexpr int kTtls = 2;

// Rows exist for list 1137 under variants 0 and 2 only, so for TLS (1) or Md5-Challenge (3) the
// inner method list comes back empty.
constexpr ListItemText kListItems[] = {
    {kDot1xAuthPage, 1144, kAnyVariant, "PEAP", "PEAP"},
    {kDot1xAuthPage, 1144, kAnyVariant, "TLS/Smart Card", "TLS/智慧卡"},
    {kDot1xAuthPage, 1144, kAnyVariant, "TTLS", "TTLS"},
    {kDot1xAuthPage, 1144, kAnyVariant, "Md5-Challenge", "Md5-Challenge"},
    {kDot1xAuthPage, 1137, kPeap, "EAP-MSCHAP v2", "EAP-MSCHAP v2"},
    {kDot1xAuthPage, 1137, kPeap, "EAP-TLS/Smart card", "EAP-TLS/智慧卡"},
    {kDot1xAuthPage, 1137, kPeap, "Generic Token Card", "通用權杖卡"},
    {kDot1xAuthPage, 1137, kTtls, "CHAP", "CHAP"},
    {kDot1xAuthPage, 1137, kTtls, "MS-CHAP", "MS-CHAP"},
    {kDot1xAuthPage, 1137, kTtls, "MS-CHAP-V2", "MS-CHAP-V2"},
    {kDot1xAuthPage, 1137, kTtls, "PAP", "PAP"},
    {kDot1xAuthPage, 1137, kTtls, "EAP-MD5", "EAP-MD5"},
    {kDot1xAuthPage, 1227, kAnyVariant, "Disabled", "停用"},
    {kDot1xAuthPage, 1227, kAnyVariant, "Reauthenticate", "重新驗證"},
    {kDot1xAuthPage, 1227, kAnyVariant, "Roaming", "漫遊"},
    {kDot1xAuthPage, 1227, kAnyVariant, "SameSsid", "相同 SSID"},
    {kDot1xAuthPage, 1227, kAnyVariant, "Always", "永遠"},
};

}  // namespace

// Scans the whole table and keeps matches in table order. For dialog 199, control 1137 and variant
// 2 the result is CHAP, MS-CHAP, MS-CHAP-V2, PAP, EAP-MD5. An unknown dialog or control gives an
// empty vector, not an error.
std::vector<std::string> TemplateListItems(int dialogId, int controlId, int variant, Language language) {
  std::vector<std::string> items;
  for (const ListItemText& item : kListItems) {
    if (item.dialog != dialogId || item.control != controlId) continue;
    // A wildcard row passes whatever the caller's variant is, so list 1144 yields the same four
    // entries for each value.
    if (item.variant != kAnyVariant && item.variant != variant) continue;
    items.emplace_back(language == Language::TraditionalChinese ? item.chinese : item.english);
  }
  return items;
}

// The result points into kTemplates: the caller must not free it and must test for nullptr before
// use.
const DialogTemplate* FindDialogTemplate(int id) {
  for (const DialogTemplate& dialog : kTemplates) {
    if (dialog.id == id) return &dialog;
  }
  return nullptr;
}

// No language is applied here; the caller picks one for each entry with DialogText::Text.
std::span<const DialogText> CountryRegionListTexts() {
  return kCountryRegionItems;
}

// Returns the text with its placeholders untouched. Two styles are in use, printf conversions (%s,
// %08x) and numbered markers (%1, %2), so the caller must fill each message in the style it was
// written in. A translation has to keep the same placeholders as its English text.
std::string FixedMessageText(FixedMessage message, Language language) {
  const bool chinese = language == Language::TraditionalChinese;
  // There is no default case, so a compiler that checks switches over enums can warn when a new
  // enumerator has no text.
  switch (message) {
    case FixedMessage::MustInputIdentity:
      return chinese ? "必須輸入身分識別" : "Must input Identity";
    case FixedMessage::MustInputPassword:
      return chinese ? "必須輸入密碼" : "Must input Password";
    // The same conversions in both languages: the caller formats either with the same arguments.
    case FixedMessage::InternalCodeFormat:
      // The zero-padded conversion always gives at least eight digits: code 1 prints as
      // 0x00000001. The text ends with a line break and a space, so whatever is appended, such as
      // EepromMismatch, starts on a new line.
      return "     %s  0x%08x .\n ";
    case FixedMessage::EepromMismatch:
      return chinese ? "資訊 : EEPROM 版本不符。\n " : "Information : EEPROM version doesn't match.\n ";
    case FixedMessage::SecretsUnrevealable:
      return chinese ? "目前設定所儲存的密碼與金鑰無法以目前的保護金鑰解開，因此設定未送至網卡。"
                       "請刪除此設定檔，並重新輸入金鑰與密碼後再新增。"
                     : "The passwords and keys stored with the configuration in force cannot be revealed with the "
                       "current protection key, so the configuration was not sent to the card. Delete the profile "
                       "and add it again with its keys and passwords.";
    case FixedMessage::IntegerBetween:
      return chinese ? "請輸入介於 %1 與 %2 之間的整數。" : "Please enter an integer between %1 and %2.";
    case FixedMessage::TooManyCharacters:
      return chinese ? "請輸入不超過 %1 個字元。" : "Please enter no more than %1 characters.";
    case FixedMessage::TooManyBytes:
      // The limit is in bytes because the length of an SSID is defined in bytes: "Café中" has five
      // characters but takes 3 + 2 + 3 = 8 bytes.
      return chinese ? "請輸入不超過 %1 個位元組（重音字母佔 2 個位元組，中文字佔 3 個）。"
                     : "Please enter no more than %1 bytes (an accented letter takes 2, a Chinese character 3).";
    case FixedMessage::RegOpenKeyFailed:
      return "RegOpenKeyEx '%s' failed\n";
    case FixedMessage::ProfileNotStored:
      return chinese ? "無法儲存設定檔，沒有任何變更。請檢查系統根目錄中的登錄檔與保護金鑰後再試一次。"
                     : "The profile could not be stored; nothing was changed. Check the registry and the "
                       "protection key under the system root, then try again.";
    case FixedMessage::NeedsAdministrator:
      return chinese ? "新增與編輯設定檔（設定檔頁面與「加入設定檔」）需要系統管理員權限：請以 root 身分執行，"
                       "或將您的帳號加入 netdev 群組（sudo adduser 您的帳號 netdev），然後重新登入。"
                     : "Adding and editing profiles (the Profile page and Add to Profile) needs administrator "
                       "rights: run as root, or add your account to the netdev group (sudo adduser YOUR-NAME "
                       "netdev) and log in again.";
    case FixedMessage::ProfileGone:
      return chinese ? "設定檔「%s」已不存在（可能已在別處刪除），未儲存任何變更。"
                     : "The profile '%s' no longer exists (it was deleted elsewhere); nothing was stored.";
    case FixedMessage::ProfileSecretsUnreadable:
      // The two languages use the markers in opposite order: Chinese names the profile (%1) first,
      // English the values (%2). Numbered markers allow this, whereas plain %s conversions would
      // swap the arguments in one of them.
      return chinese ? "設定檔「%1」所儲存的 %2 無法以目前的保護金鑰解開，因此不能編輯此設定檔："
                       "儲存時會以空白值取代它們。請放回原本的保護金鑰，或刪除此設定檔，"
                       "並重新輸入金鑰與密碼後再新增。"
                     : "The stored values %2 of the profile \"%1\" cannot be revealed with the current protection "
                       "key, so the profile cannot be edited: storing it would replace them with empty values. Put "
                       "the right protection key back, or delete the profile and add it again with its keys and "
                       "passwords.";
    case FixedMessage::ProfileChangedMeanwhile:
      return chinese ? "編輯期間，此設定檔已在他處被變更或刪除，沒有任何變更。請重新開啟設定檔後再試一次。"
                     : "The profile was changed or deleted elsewhere while it was being edited; nothing was "
                       "stored. Open it again and repeat the change.";
  }
  // Each enumerator returns above, so only a value cast from some other number gets here and
  // yields an empty string.
  return {};
}

}  // namespace tessaly::resources
