#pragma once
// The utility's string table: every user-visible text by its number, in
// English and Traditional Chinese.
#include <string>
#include <string_view>

namespace tessaly::resources {

// A number in the string table.
using StringId = int;

// The numbers of every text in the table, by what the text says or is for.
namespace str {
inline constexpr StringId kDriverVersionLabel = 1;
inline constexpr StringId kDateLabel = 2;
inline constexpr StringId kPhysicalAddressLabel = 3;
inline constexpr StringId kUtilityVersionLabel = 4;
inline constexpr StringId kExtraInfoLabel = 5;
inline constexpr StringId kLinkQualityLabel = 6;
inline constexpr StringId kRxKbps = 7;
inline constexpr StringId kThroughputLabel = 9;
inline constexpr StringId kTxKbps = 10;
inline constexpr StringId kLinkSpeedLabel = 11;
inline constexpr StringId kStatusLabel = 12;
inline constexpr StringId kRescan = 13;
inline constexpr StringId kConnect = 14;
inline constexpr StringId kAddToProfile = 15;
inline constexpr StringId kColumnSsid = 16;
inline constexpr StringId kColumnBssid = 17;
inline constexpr StringId kColumnSignal = 18;
inline constexpr StringId kColumnChannel = 19;
inline constexpr StringId kColumnEncryption = 20;
inline constexpr StringId kColumnAuthentication = 21;
inline constexpr StringId kColumnNetworkType = 22;
inline constexpr StringId kTransmitStatistics = 26;
inline constexpr StringId kFramesTransmitted = 27;
inline constexpr StringId kFramesTransmittedWithoutRetry = 28;
inline constexpr StringId kFramesTransmittedAfterRetry = 29;
inline constexpr StringId kFramesFailedAck = 30;
inline constexpr StringId kRtsFramesReceivedCts = 31;
inline constexpr StringId kRtsFramesFailedCts = 32;
inline constexpr StringId kReceiveStatistics = 33;
inline constexpr StringId kFramesReceived = 34;
inline constexpr StringId kFramesReceivedCrcError = 35;
inline constexpr StringId kFramesDroppedOutOfResource = 36;
inline constexpr StringId kDuplicateFramesReceived = 37;
inline constexpr StringId kResetCounter = 38;
inline constexpr StringId kLevelGood = 50;
inline constexpr StringId kLevelNormal = 51;
inline constexpr StringId kLevelWeak = 52;
inline constexpr StringId kRescanning = 53;
inline constexpr StringId kSignalStrengthLabel = 55;
inline constexpr StringId kIpAddressLabel = 56;
inline constexpr StringId kSubnetMaskLabel = 57;
inline constexpr StringId kDefaultGatewayLabel = 58;
inline constexpr StringId kTxMbps = 59;
inline constexpr StringId kRxMbps = 60;
inline constexpr StringId kChannelLabel = 61;
inline constexpr StringId kMainSheetCaption = 102;
inline constexpr StringId kDisconnected = 104;
inline constexpr StringId kRfOff = 105;
inline constexpr StringId kConnecting = 106;
inline constexpr StringId kUnknown = 107;
inline constexpr StringId kNoSelectedItem = 109;
inline constexpr StringId kTkip = 113;
inline constexpr StringId kAes = 114;
inline constexpr StringId kWpa = 116;
inline constexpr StringId kWpaPsk = 117;
inline constexpr StringId kWpaNone = 118;
inline constexpr StringId kConnected = 119;
inline constexpr StringId kAdHoc = 120;
inline constexpr StringId kInfrastructure = 121;
inline constexpr StringId kAuto = 122;
inline constexpr StringId kNone = 123;
inline constexpr StringId kWep = 124;
inline constexpr StringId kPleaseEnterSsid = 131;
inline constexpr StringId kDialogOk = 132;
inline constexpr StringId kDialogCancel = 133;
inline constexpr StringId kOpen = 146;
inline constexpr StringId kShared = 147;
inline constexpr StringId kDbm = 173;
inline constexpr StringId kCardNotReady = 176;
inline constexpr StringId kBlank = 179;
inline constexpr StringId kProfilePageCaption = 180;
inline constexpr StringId kLinkStatusPageCaption = 181;
inline constexpr StringId kSiteSurveyPageCaption = 182;
inline constexpr StringId kStatisticsPageCaption = 183;
inline constexpr StringId kAboutPageCaption = 184;
inline constexpr StringId kAdvancedPageCaption = 188;
inline constexpr StringId kEnterProfileName = 190;
inline constexpr StringId kEnterSsid = 191;
inline constexpr StringId kDuplicateProfileName = 193;
inline constexpr StringId kWepKeyAsciiLength = 197;
inline constexpr StringId kTooltipGood = 199;
inline constexpr StringId kTooltipDisconnected = 200;
inline constexpr StringId kTooltipNormal = 201;
inline constexpr StringId kTooltipNotExist = 202;
inline constexpr StringId kTooltipWeak = 203;
inline constexpr StringId kEepromVersionLabel = 231;
inline constexpr StringId kAlreadyRunning = 232;
inline constexpr StringId kInvalidPreSharedKey = 236;
inline constexpr StringId kInternalCodeLabel = 248;
inline constexpr StringId kNoiseLevelLabel = 251;
inline constexpr StringId kIdentityRequired = 281;
inline constexpr StringId kTunnelIdentityAndPasswordRequired = 282;
inline constexpr StringId kTunnelIdentityRequired = 283;
inline constexpr StringId kMd5PasswordRequired = 284;
inline constexpr StringId kSelectClientCertificate = 285;
inline constexpr StringId kNoiseStrong = 290;
inline constexpr StringId kNoiseNormal = 291;
inline constexpr StringId kNoiseLow = 292;
inline constexpr StringId kExtraInfoLinkUp = 297;
inline constexpr StringId kExtraInfoLinkDown = 298;
inline constexpr StringId kExtraInfoHardwareRadioOff = 299;
inline constexpr StringId kExtraInfoSoftwareRadioOff = 300;
inline constexpr StringId kExtraInfoOpenAuthFailed = 301;
inline constexpr StringId kExtraInfoSharedAuthFailed = 302;
inline constexpr StringId kExtraInfoAssociationFailed = 303;
inline constexpr StringId kExtraInfoMicFailure = 304;
inline constexpr StringId kExtraInfoFourWayTimeout = 305;
inline constexpr StringId kExtraInfoGroupKeyTimeout = 306;
inline constexpr StringId kExtraInfoEapSucceeded = 307;
inline constexpr StringId kLeap = 308;
inline constexpr StringId kLeapIdAndPasswordRequired = 309;
inline constexpr StringId kUse8021x = 310;
inline constexpr StringId kWepError = 311;
inline constexpr StringId kTooltipWepError = 313;
inline constexpr StringId kWepKeyHexLength = 320;
inline constexpr StringId kWpa2 = 325;
inline constexpr StringId kWpa2Psk = 326;
}  // namespace str

enum class Language { English = 1033, TraditionalChinese = 1028 };

// The text of string `id` in `language`; empty for an unknown number.
std::string LoadString(StringId id, Language language);

// zh_TW, zh_HK, zh_MO and zh_Hant locales read Traditional Chinese; every
// other locale reads English.
Language LanguageFromLocale(std::string_view locale);

// The user's language from LC_ALL, LC_MESSAGES, then LANG (first one set).
Language CurrentLanguage();

}  // namespace tessaly::resources
