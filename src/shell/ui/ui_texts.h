#pragma once
// Texts that belong to dialog templates rather than to the string table
// (button captions, dialog captions and labels), in both languages.
#include <QString>

#include "resources/string_table.h"

namespace tessaly::ui {

enum class UiText {
  kOk,
  kHelp,
  kSelectCardCaption,
  kSelectCardPrompt,
  kFriendlyName,
  kDeviceDescription,
  kHardwareId,
  kLocation,
  kManufacturer,
  kOtpCaption,
  kTunnelIdentity,
  kTunnelPassword,
  kMustInputIdentity,
  kMustInputPassword,
  kHelpMissing,  // one %1: the document's path
  kNoTrayHost,
};

QString Text(UiText id, resources::Language language);

// A string-table text as a QString.
QString Str(int stringId, resources::Language language);

}  // namespace tessaly::ui
