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

constexpr std::array kOneTimePasswordControls{
    DialogText{kUnaddressedLabel, "Tunnel Identity", "通道身分識別"},
    DialogText{1135, "", ""},
    DialogText{1153, "Tunnel Password", "通道密碼"},
    DialogText{1136, "", ""},
    DialogText{1, "OK", "確定"},
};

constexpr std::array kTemplates{
    DialogTemplate{kSelectCardDialog, {0, "Select wireless lan card", "選擇無線網路卡"}, kSelectCardControls},
    DialogTemplate{kOneTimePasswordDialog,
                   {0, "Peap Setting - One Time Password", "PEAP 設定 - 一次性密碼"},
                   kOneTimePasswordControls},
};

}  // namespace

const DialogTemplate* FindDialogTemplate(int id) {
  for (const DialogTemplate& dialog : kTemplates) {
    if (dialog.id == id) return &dialog;
  }
  return nullptr;
}

std::string FixedMessageText(FixedMessage message, Language language) {
  const bool chinese = language == Language::TraditionalChinese;
  switch (message) {
    case FixedMessage::MustInputIdentity:
      return chinese ? "必須輸入身分識別" : "Must input Identity";
    case FixedMessage::MustInputPassword:
      return chinese ? "必須輸入密碼" : "Must input Password";
    // The same conversions in both languages: the caller formats either with the same arguments.
    case FixedMessage::InternalCodeFormat:
      return "     %s  0x%08x .\n ";
    case FixedMessage::EepromMismatch:
      return chinese ? "資訊 : EEPROM 版本不符。\n " : "Information : EEPROM version doesn't match.\n ";
    case FixedMessage::SecretsUnrevealable:
      return chinese ? "目前設定所儲存的密碼與金鑰無法以目前的保護金鑰解開，因此設定未送至網卡。"
                       "請刪除此設定檔，並重新輸入金鑰與密碼後再新增。"
                     : "The passwords and keys stored with the configuration in force cannot be revealed with the "
                       "current protection key, so the configuration was not sent to the card. Delete the profile "
                       "and add it again with its keys and passwords.";
    case FixedMessage::TooManyCharacters:
      return chinese ? "請輸入不超過 %1 個字元。" : "Please enter no more than %1 characters.";
    case FixedMessage::RegOpenKeyFailed:
      return "RegOpenKeyEx '%s' failed\n";
    case FixedMessage::ProfileNotStored:
      return chinese ? "無法儲存設定檔，沒有任何變更。請檢查系統根目錄中的登錄檔與保護金鑰後再試一次。"
                     : "The profile could not be stored; nothing was changed. Check the registry and the "
                       "protection key under the system root, then try again.";
  }
  return {};
}

}  // namespace tessaly::resources
