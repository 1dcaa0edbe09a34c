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

// The Advanced page's labels that the code leaves as the template has them.
constexpr std::array kAdvancedControls{
    DialogText{1117, "Fast Roaming at", "快速漫遊於"},
    DialogText{1219, "dBm", "dBm"},
    DialogText{1224, "Limit", "上限"},
    DialogText{1225, "milliseconds (0-2000)", "毫秒 (0-2000)"},
};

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

constexpr std::array kTemplates{
    DialogTemplate{kSelectCardDialog, {0, "Select wireless lan card", "選擇無線網路卡"}, kSelectCardControls},
    DialogTemplate{kOneTimePasswordDialog,
                   {0, "Peap Setting - One Time Password", "PEAP 設定 - 一次性密碼"},
                   kOneTimePasswordControls},
    DialogTemplate{kAdvancedDialog, {0, "Advanced", "進階"}, kAdvancedControls},
};

}  // namespace

const DialogTemplate* FindDialogTemplate(int id) {
  for (const DialogTemplate& dialog : kTemplates) {
    if (dialog.id == id) return &dialog;
  }
  return nullptr;
}

std::span<const DialogText> CountryRegionListTexts() {
  return kCountryRegionItems;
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
    case FixedMessage::IntegerBetween:
      return chinese ? "請輸入介於 %1 與 %2 之間的整數。" : "Please enter an integer between %1 and %2.";
  }
  return {};
}

}  // namespace tessaly::resources
