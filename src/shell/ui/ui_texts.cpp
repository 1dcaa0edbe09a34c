/*
 * Supplies dialog texts as QStrings in English or Traditional Chinese. Text scans a compile-time
 * table for the id and picks a language column, while Str hands its id to the resource string
 * table. Neither keeps state, so calls need no order.
 */
#include "shell/ui/ui_texts.h"

namespace tessaly::ui {
namespace {

struct Entry {
  UiText id;
  const char* english;
  const char* chinese;  // UTF-8
};

// The English texts are the dialogs' own, spelling included.
constexpr Entry kTexts[] = {
    {UiText::kOk, "OK", "確定"},
    {UiText::kHelp, "Help", "說明"},
    {UiText::kSelectCardCaption, "Select wireless lan card", "選擇無線網路卡"},
    {UiText::kSelectCardPrompt, "Select wireless lan card", "選擇無線網路卡"},
    {UiText::kFriendlyName, "Friendly Name : ", "易記名稱 : "},
    {UiText::kDeviceDescription, "Device Description : ", "裝置描述 : "},
    {UiText::kHardwareId, "Hardware ID : ", "硬體識別碼 : "},
    {UiText::kLocation, "Location Infoamation : ", "位置資訊 : "},
    {UiText::kManufacturer, "Manufactory : ", "製造商 : "},
    {UiText::kOtpCaption, "Peap Setting - One Time Password", "PEAP 設定 - 單次密碼"},
    {UiText::kTunnelIdentity, "Tunnel Identity", "通道識別"},
    {UiText::kTunnelPassword, "Tunnel Password", "通道密碼"},
    {UiText::kMustInputIdentity, "Must input Identity", "必須輸入識別"},
    {UiText::kMustInputPassword, "Must input Password", "必須輸入密碼"},
    {UiText::kHelpMissing, "The help document cannot be opened:\n%1", "無法開啟說明文件:\n%1"},
    {UiText::kNoTrayHost,
     "No system tray is available on this desktop; the configuration window is opened instead, and closing "
     "it ends the utility.",
     "此桌面沒有系統匣；改為開啟設定視窗，關閉它即結束公用程式。"},
};

}  // namespace

QString Text(UiText id, resources::Language language) {
  for (const Entry& entry : kTexts) {
    if (entry.id == id) {
      // Every language but TraditionalChinese gets the English column. A %1 stays in the result
      // for the caller to fill with arg().
      return QString::fromUtf8(language == resources::Language::TraditionalChinese ? entry.chinese
                                                                                     : entry.english);
    }
  }
  // An id without a row gives a null QString and no error, so a new UiText value needs its row in
  // kTexts.
  return {};
}

QString Str(int stringId, resources::Language language) {
  // fromStdString decodes the bytes as UTF-8.
  return QString::fromStdString(resources::LoadString(stringId, language));
}

}  // namespace tessaly::ui
