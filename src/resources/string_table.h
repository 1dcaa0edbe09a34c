/*
 * Gives each user-visible text a stable number and declares the functions that turn a number and a
 * language into words. Callers name a constant from str, obtain a Language, usually from
 * CurrentLanguage, and pass both to LoadString. Texts with a slot then need their value put in
 * before they are shown. The constants are inline, so many source files can include them and still
 * share one definition.
 */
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
// Numbers rise down the list, with gaps (7 is followed by 9). StringId is a plain int, so the
// compiler accepts any integer where one is expected, and a wrong number shows up only at run time
// as an empty text. A new constant also needs a row in the table, placed by its number.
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
inline constexpr StringId kChannelText = 19;
inline constexpr StringId kColumnEncryption = 20;
inline constexpr StringId kColumnAuthentication = 21;
inline constexpr StringId kColumnNetworkType = 22;
inline constexpr StringId kTransmitStatistics = 26;
// This text and the one for kFramesReceived end in a space in both languages, which matters to
// code that compares or joins them.
inline constexpr StringId kFramesTransmitted = 27;
inline constexpr StringId kFramesTransmittedWithoutRetry = 28;
inline constexpr StringId kFramesTransmittedAfterRetry = 29;
// Counts only frames given up after the last retry. A frame that was repeated and then
// acknowledged belongs under kFramesTransmittedAfterRetry instead.
inline constexpr StringId kFramesFailedAck = 30;
inline constexpr StringId kRtsFramesReceivedCts = 31;
inline constexpr StringId kRtsFramesFailedCts = 32;
inline constexpr StringId kReceiveStatistics = 33;
inline constexpr StringId kFramesReceived = 34;
inline constexpr StringId kFramesReceivedCrcError = 35;
inline constexpr StringId kFramesDroppedOutOfResource = 36;
inline constexpr StringId kDuplicateFramesReceived = 37;
inline constexpr StringId kResetCounter = 38;
inline constexpr StringId kProfileNameColumn = 39;
inline constexpr StringId kSsidColumn = 40;
inline constexpr StringId kChannelColumn = 41;
inline constexpr StringId kAuthenticationColumn = 42;
inline constexpr StringId kEncryptionColumn = 43;
inline constexpr StringId kNetworkTypeColumn = 44;
inline constexpr StringId kAddButton = 46;
inline constexpr StringId kDeleteButton = 47;
inline constexpr StringId kEditButton = 48;
inline constexpr StringId kActivateButton = 49;
inline constexpr StringId kLevelGood = 50;
inline constexpr StringId kLevelNormal = 51;
inline constexpr StringId kLevelWeak = 52;
inline constexpr StringId kRescanning = 53;
inline constexpr StringId kSignalStrengthLabel = 55;
inline constexpr StringId kIpAddressLabel = 56;
inline constexpr StringId kSubnetMaskLabel = 57;
inline constexpr StringId kDefaultGatewayLabel = 58;
// The unit is part of the label, so a caller that moves from Kbps to Mbps has to change the label
// together with the figure. The order is reversed against the Kbps pair (Rx is 7, Tx is 10), so no
// fixed offset leads from one pair to the other.
inline constexpr StringId kTxMbps = 59;
inline constexpr StringId kRxMbps = 60;
inline constexpr StringId kChannelLabel = 61;
inline constexpr StringId kMainSheetCaption = 102;
inline constexpr StringId kProfileList = 103;
inline constexpr StringId kDisconnected = 104;
inline constexpr StringId kRfOff = 105;
inline constexpr StringId kConnecting = 106;
inline constexpr StringId kUnknown = 107;
inline constexpr StringId kNoSelectedItem = 109;
inline constexpr StringId kTurnOnRf = 111;
inline constexpr StringId kTurnOffRf = 112;
// The cipher and WPA names from here to kWpaNone read the same in both languages, because protocol
// names are not translated. The network types kAdHoc and kInfrastructure further down are
// translated.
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
inline constexpr StringId kOkButton = 132;
inline constexpr StringId kCancelButton = 133;
inline constexpr StringId kAuthenticationTypeLabel = 138;
inline constexpr StringId kEncryptionLabel = 139;
inline constexpr StringId kPreSharedKeyLabel = 140;
inline constexpr StringId kWepKeyGroup = 141;
inline constexpr StringId kKey1 = 142;
inline constexpr StringId kKey2 = 143;
inline constexpr StringId kKey3 = 144;
inline constexpr StringId kKey4 = 145;
// The adjective, as in open authentication: the Chinese text, 開放式, does not fit a command that
// opens something. Its partner kShared likewise reads "shared key" in Chinese although the English
// says only "Shared".
inline constexpr StringId kOpen = 146;
inline constexpr StringId kShared = 147;
inline constexpr StringId kHex = 148;
inline constexpr StringId kAscii = 149;
inline constexpr StringId kCamMode = 155;
inline constexpr StringId kPsmMode = 156;
inline constexpr StringId kPsmGroup = 157;
inline constexpr StringId kCamOnAcPower = 159;
inline constexpr StringId kPreambleLabel = 161;
inline constexpr StringId kNetworkTypeLabel = 162;
inline constexpr StringId kTxPowerLabel = 163;
inline constexpr StringId kRtsThresholdLabel = 164;
inline constexpr StringId kFragmentThresholdLabel = 165;
inline constexpr StringId kAutoPreamble = 166;
inline constexpr StringId kLongPreamble = 171;
inline constexpr StringId kDbm = 173;
inline constexpr StringId kCardNotReady = 176;
inline constexpr StringId kProfileInUse = 177;
// The text is a single space, not an empty string, so it can be told apart from the empty result
// that LoadString gives for an unknown number.
inline constexpr StringId kBlank = 179;
inline constexpr StringId kProfilePageCaption = 180;
inline constexpr StringId kLinkStatusPageCaption = 181;
inline constexpr StringId kSiteSurveyPageCaption = 182;
inline constexpr StringId kStatisticsPageCaption = 183;
inline constexpr StringId kAboutPageCaption = 184;
inline constexpr StringId kAddProfileCaption = 185;
inline constexpr StringId kConfigurationCaption = 186;
inline constexpr StringId kAuthSecurityCaption = 187;
inline constexpr StringId kAdvancedPageCaption = 188;
inline constexpr StringId kDefaultProfilePrefix = 189;
inline constexpr StringId kEnterProfileName = 190;
// Reads the same as kPleaseEnterSsid (131) in both languages but has its own row, so a change of
// wording has to be made twice to keep the two alike.
inline constexpr StringId kEnterSsid = 191;
inline constexpr StringId kCreateAnotherProfile = 192;
inline constexpr StringId kDuplicateProfileName = 193;
// States the same two key sizes as kWepKeyHexLength, counted in characters: one character is one
// byte or two hex digits, so 5 and 13 characters match 10 and 26 digits. These are the 40-bit and
// 104-bit WEP keys, and the two messages must stay in step.
inline constexpr StringId kWepKeyAsciiLength = 197;
// Has a line break and one %s inside brackets, as do kTooltipNormal and kTooltipWeak, so these
// three must be filled before display. The tooltips for a lost link, a missing card and a WEP
// error have no slot and can be shown as they are.
inline constexpr StringId kTooltipGood = 199;
inline constexpr StringId kTooltipDisconnected = 200;
inline constexpr StringId kTooltipNormal = 201;
inline constexpr StringId kTooltipNotExist = 202;
inline constexpr StringId kTooltipWeak = 203;
inline constexpr StringId kLowestPower = 204;
inline constexpr StringId kBgProtectionLabel = 205;
inline constexpr StringId kTxRateLabel = 206;
inline constexpr StringId kMode11bOnly = 208;
inline constexpr StringId kMode11bgMix = 209;
inline constexpr StringId kTxBurst = 210;
inline constexpr StringId kApply = 212;
inline constexpr StringId kOn = 213;
inline constexpr StringId kOff = 214;
inline constexpr StringId kRate1Mbps = 215;
inline constexpr StringId kRate2Mbps = 216;
inline constexpr StringId kRate5Point5Mbps = 217;
inline constexpr StringId kRate11Mbps = 218;
inline constexpr StringId kRate6Mbps = 219;
inline constexpr StringId kRate9Mbps = 220;
inline constexpr StringId kRate12Mbps = 221;
inline constexpr StringId kRate18Mbps = 222;
inline constexpr StringId kRate24Mbps = 223;
inline constexpr StringId kRate36Mbps = 224;
inline constexpr StringId kRate48Mbps = 225;
inline constexpr StringId kRate54Mbps = 226;
inline constexpr StringId kMode11aOnly = 227;
inline constexpr StringId kMode11abgMix = 228;
inline constexpr StringId kEepromVersionLabel = 231;
inline constexpr StringId kAlreadyRunning = 232;
// The two forms never overlap in length: a passphrase has 8 to 63 characters, while 64 hex digits
// spell out the 256-bit key itself. Length alone therefore tells which form was typed.
inline constexpr StringId kInvalidPreSharedKey = 236;
inline constexpr StringId kChannelByWirelessMode = 237;
inline constexpr StringId kMode11gOnly = 247;
// Serves as the %s argument of FixedMessage::InternalCodeFormat, which prints the code right after
// it. The label must hold no conversion of its own, since it is an argument and not a format.
inline constexpr StringId kInternalCodeLabel = 248;
inline constexpr StringId kAdhocModeLabel = 249;
inline constexpr StringId kWirelessModeLabel = 250;
inline constexpr StringId kNoiseLevelLabel = 251;
inline constexpr StringId kIdentity = 252;
inline constexpr StringId kPassword = 253;
inline constexpr StringId kIssuedTo = 255;
inline constexpr StringId kIssuedBy = 256;
inline constexpr StringId kExpiredOn = 257;
inline constexpr StringId kFriendlyName = 258;
inline constexpr StringId kMoreButton = 259;
inline constexpr StringId kTunneledAuthentication = 260;
inline constexpr StringId kUseCertificateChain = 262;
inline constexpr StringId kCertificateIssuerLabel = 264;
inline constexpr StringId kAllowIntermediateCerts = 265;
inline constexpr StringId kServerNameLabel = 266;
inline constexpr StringId kServerNameExact = 267;
inline constexpr StringId kDomainNameSuffix = 268;
inline constexpr StringId kUse8021xButton = 270;
inline constexpr StringId kDisable8021xButton = 271;
inline constexpr StringId kDot1xSettingButton = 272;
inline constexpr StringId kDot1xAuthenticationType = 273;
inline constexpr StringId kUseClientCertificate = 274;
inline constexpr StringId kTunnelIdentity = 275;
inline constexpr StringId kTunnelPassword = 276;
inline constexpr StringId kTunnelProtocol = 277;
inline constexpr StringId kCaServerCaption = 278;
inline constexpr StringId kCertificationCaption = 279;
inline constexpr StringId kCertificateSelection = 280;
// The messages from here to kSelectClientCertificate differ by what the chosen method lacks.
// Number 282 asks TTLS or PEAP for both identity and password, 283 asks PEAP for the identity
// alone, and 284 is for MD5. Because the texts name the method, the caller must choose by method
// and not only by the empty field.
inline constexpr StringId kIdentityRequired = 281;
inline constexpr StringId kTunnelIdentityAndPasswordRequired = 282;
inline constexpr StringId kTunnelIdentityRequired = 283;
inline constexpr StringId kMd5PasswordRequired = 284;
inline constexpr StringId kSelectClientCertificate = 285;
inline constexpr StringId kServerIdentityRequired = 286;
inline constexpr StringId kInvalidDomainName = 287;
inline constexpr StringId kDot1xSheetCaption = 289;
inline constexpr StringId kNoiseStrong = 290;
// Says the same as kLevelNormal in both languages under a number of its own, so the noise scale
// can be reworded without touching the signal levels.
inline constexpr StringId kNoiseNormal = 291;
inline constexpr StringId kNoiseLow = 292;
inline constexpr StringId kPower100 = 293;
inline constexpr StringId kPower75 = 294;
inline constexpr StringId kPower50 = 295;
inline constexpr StringId kPower25 = 296;
// The outcomes run without a gap up to kExtraInfoEapSucceeded (307), and 308 is already taken, so
// another outcome needs a number elsewhere. The order is no scale of severity: success stands at
// both ends, with the failures between.
inline constexpr StringId kExtraInfoLinkUp = 297;
inline constexpr StringId kExtraInfoLinkDown = 298;
inline constexpr StringId kExtraInfoHardwareRadioOff = 299;
inline constexpr StringId kExtraInfoSoftwareRadioOff = 300;
inline constexpr StringId kExtraInfoOpenAuthFailed = 301;
inline constexpr StringId kExtraInfoSharedAuthFailed = 302;
inline constexpr StringId kExtraInfoAssociationFailed = 303;
inline constexpr StringId kExtraInfoMicFailure = 304;
// In the 4-way handshake both sides prove that they hold the same master key. With WPA-PSK a
// mistyped passphrase therefore commonly ends in this timeout rather than in an explicit refusal.
// The group key handshake of the next text depends on this one having succeeded.
inline constexpr StringId kExtraInfoFourWayTimeout = 305;
inline constexpr StringId kExtraInfoGroupKeyTimeout = 306;
inline constexpr StringId kExtraInfoEapSucceeded = 307;
inline constexpr StringId kLeap = 308;
inline constexpr StringId kLeapIdAndPasswordRequired = 309;
// The text opens with a hyphen, so it reads as the tail of another text. It brings no space before
// the hyphen, and code that joins the two has to add one.
inline constexpr StringId kUse8021x = 310;
inline constexpr StringId kWepError = 311;
inline constexpr StringId kTooltipWepError = 313;
inline constexpr StringId kEditProfileCaption = 314;
inline constexpr StringId kCcx20 = 316;
inline constexpr StringId kLeapCckm = 317;
inline constexpr StringId kRadioMeasurements = 318;
inline constexpr StringId kNonServingMeasurements = 319;
inline constexpr StringId kWepKeyHexLength = 320;
inline constexpr StringId kEnableQos = 322;
inline constexpr StringId kPower10 = 323;
inline constexpr StringId kCountryRegionGroup = 324;
// The WPA2 names sit far from kWpa, kWpaPsk and kWpaNone (116 to 118), so a test by number range
// over those misses them.
inline constexpr StringId kWpa2 = 325;
inline constexpr StringId kWpa2Psk = 326;
inline constexpr StringId kShowCharacters = 340;
// Why a connection failed, and the tray's notifications.
inline constexpr StringId kPasswordRejected = 360;
inline constexpr StringId kIdentityRejected = 361;
inline constexpr StringId kCertificateRejected = 362;
inline constexpr StringId kNetworkRejectedPassword = 363;
inline constexpr StringId kNetworkRejectedIdentity = 364;
inline constexpr StringId kNetworkRejectedCertificate = 365;
// An SSID is up to 32 bytes chosen by the network and may itself contain a percent sign. Once the
// name is in place, the finished notice must not be used as a format string again.
inline constexpr StringId kCannotConnectTo = 366;  // %s: the SSID
inline constexpr StringId kCheckAndConnectAgain = 367;
inline constexpr StringId kNoticeConnectedTo = 368;       // %s: the SSID
inline constexpr StringId kNoticeDisconnectedFrom = 369;  // %s: the SSID
inline constexpr StringId kAuthenticationFailed = 370;
inline constexpr StringId kShowNotifications = 371;
}  // namespace str

// The values are the Windows language identifiers for US English (0x0409) and Taiwan Chinese
// (0x0404). The lookups test only for TraditionalChinese and treat everything else as English, so
// a third language would need each of those choices extended as well as a new text column.
enum class Language { English = 1033, TraditionalChinese = 1028 };

// The text of string `id` in `language`; empty for an unknown number.
std::string LoadString(StringId id, Language language);

// `format` with `text` put in place of its first "%s", as plain text: a "%"
// in `text` (an SSID from the air) stays a "%".
std::string FillSlot(std::string_view format, std::string_view text);

// Two sentences one after the other: a space between them in English, none
// in Chinese.
std::string JoinSentences(const std::string& first, const std::string& second, Language language);

// zh_TW, zh_HK, zh_MO and zh_Hant locales read Traditional Chinese; every
// other locale reads English.
Language LanguageFromLocale(std::string_view locale);

// The user's language from LC_ALL, LC_MESSAGES, then LANG (first one set).
Language CurrentLanguage();

}  // namespace tessaly::resources
