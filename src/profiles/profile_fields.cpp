/*
 * Converts a StationProfile to and from its stored registry texts through one constant table with
 * a row for each stored value. A row pairs a registry name with an encoder and a decoder, stamped
 * out from templates over pointers to members, so readers and writers can loop over rows without
 * knowing the fields. Encoding leaves the profile unchanged. Decoding writes one field but may
 * consult another decoded earlier, so rows must be decoded front to back into the same profile,
 * with LimitThumbprintLengths run afterwards. The lookups at the end index or search the same
 * table.
 */
#include "profiles/profile_fields.h"

#include <algorithm>
#include <optional>

#include "platform/ascii_case.h"
#include "platform/hex_text.h"
#include "platform/stored_number.h"
#include "security/key_rules.h"

namespace tessaly::profiles {

namespace {

using Number = std::uint32_t StationProfile::*;
using Text = std::string StationProfile::*;
using Bytes = std::vector<std::uint8_t> StationProfile::*;

// Fills the max of number rows that have no range of their own; DecodeNumber ignores the row, so
// nothing is clamped to it.
constexpr std::uint32_t kNoMax = UINT32_MAX;

// Stored numbers are read by their leading digits; a text that does not
// start with one is no value, so the field keeps what it had.
std::optional<std::uint32_t> StoredNumber(std::string_view text) {
  // Absent is distinct from 0: the decoders test the optional and not the number, so a stored "0"
  // does overwrite the field.
  return platform::ReadNumberOrAbsent(text);
}

// The member is a template argument, so each instantiation has the plain signature that
// ProfileField::encode needs and can sit in a constexpr table.
template <Number M>
std::string EncodeNumber(const StationProfile& p) {
  return std::to_string(p.*M);
}
// Applies no range: a stored channel of 200 enters the profile as 200.
template <Number M>
void DecodeNumber(const ProfileField&, StationProfile& p, std::string_view text) {
  if (auto number = StoredNumber(text)) p.*M = *number;
}

template <Text M>
std::string EncodeText(const StationProfile& p) {
  return p.*M;
}
// Unlike the number decoder, this replaces the field whatever the text is, so an empty stored text
// clears what the profile held.
template <Text M>
void DecodeText(const ProfileField&, StationProfile& p, std::string_view text) {
  p.*M = std::string(text);
}

// A threshold is stored as `Off` while its switch is off, and counts on
// loading only while its switch read as on.
template <Number Switch, Number M, std::uint32_t Off>
std::string EncodeThreshold(const StationProfile& p) {
  // With useFrag 0 and fragThreshold 500, "0" is written and the 500 is not stored. With the
  // switch on, the number is written as it stands, without clamping.
  return std::to_string(p.*Switch != 0 ? p.*M : Off);
}
template <Number Switch, Number M>
void DecodeThreshold(const ProfileField& field, StationProfile& p, std::string_view text) {
  // Needs the switch row decoded first. While the switch is 0 the field keeps its earlier value,
  // so the Off text written above is not taken for a real threshold.
  if (p.*Switch == 0) return;
  // For the fragmentation row, "100" becomes 256 and "3000" becomes 2346.
  if (auto number = StoredNumber(text)) p.*M = std::clamp(*number, field.min, field.max);
}

template <std::size_t Slot>
std::string EncodeWepKeyType(const StationProfile& p) {
  return std::to_string(p.wepKeyType[Slot]);
}
template <std::size_t Slot>
void DecodeWepKeyType(const ProfileField&, StationProfile& p, std::string_view text) {
  if (auto number = StoredNumber(text)) p.wepKeyType[Slot] = *number;
}

// A form number other than the ASCII one counts as hex, so an unknown stored type passes the key
// text through unconverted.
bool IsAsciiForm(std::uint32_t form) {
  return form == static_cast<std::uint32_t>(security::kWepFormAscii);
}

// Whatever the entry form, the stored key is hex digits.
template <std::size_t Slot>
std::string EncodeWepKey(const StationProfile& p) {
  // The ASCII key "abcde" is stored as "6162636465"; a hex key is already in stored form and is
  // returned unchanged.
  return IsAsciiForm(p.wepKeyType[Slot]) ? security::AsciiKeyToStoredHex(p.wepKey[Slot]) : p.wepKey[Slot];
}
// The slot's type must be decoded before its key: the stored text "6162636465" becomes "abcde"
// under the ASCII form but stays ten digits under the hex form. Changing the type later does not
// convert a key already held.
template <std::size_t Slot>
void DecodeWepKey(const ProfileField&, StationProfile& p, std::string_view text) {
  // Only 10 or 26 stored digits have characters; anything else is empty.
  p.wepKey[Slot] =
      IsAsciiForm(p.wepKeyType[Slot]) ? security::StoredHexToAsciiKey(text).value_or(std::string()) : std::string(text);
}

// A thumbprint is as many bytes as its length value says, two lowercase hex
// digits each, never more than the text holds; a text that is not hex digits
// is no thumbprint.
template <Number Length, Bytes M>
std::string EncodeThumbprint(const StationProfile& p) {
  // The byte count is part of the minimum because first() must not be asked for more elements than
  // the span has. A length of 20 with no bytes gives an empty text.
  const std::vector<std::uint8_t>& bytes = p.*M;
  return platform::LowerHex(
      std::span(bytes).first(std::min<std::size_t>({p.*Length, kMaxThumbprintBytes, bytes.size()})));
}
template <Number Length, Bytes M>
void DecodeThumbprint(const ProfileField&, StationProfile& p, std::string_view text) {
  // Two digits make one byte, so a length of 20 with 24 digits yields 12 bytes. The length field
  // still says 20 then, until LimitThumbprintLengths cuts it.
  const std::size_t count =
      platform::IsHexText(text) ? std::min<std::size_t>({p.*Length, text.size() / 2, kMaxThumbprintBytes}) : 0;
  p.*M = security::DecodeHexBytes(text, count);
}

template <Number M>
constexpr ProfileField NumberField(ProfileValue value, std::string_view name) {
  return {value, name, ValueKind::Number, 0, kNoMax, &EncodeNumber<M>, &DecodeNumber<M>};
}
template <Text M>
constexpr ProfileField TextField(ProfileValue value, std::string_view name) {
  return {value, name, ValueKind::Text, 0, 0, &EncodeText<M>, &DecodeText<M>};
}
// Differs from TextField in its kind alone: the encoder returns the secret in clear, and whoever
// stores it must look at the kind and protect it.
template <Text M>
constexpr ProfileField SecretField(ProfileValue value, std::string_view name) {
  return {value, name, ValueKind::Secret, 0, 0, &EncodeText<M>, &DecodeText<M>};
}
// The extra last initializer replaces the default text limit of 127 bytes.
template <Text M>
constexpr ProfileField LongTextField(ProfileValue value, std::string_view name) {
  return {value, name, ValueKind::Text, 0, 0, &EncodeText<M>, &DecodeText<M>, kMaxLongTextBytes};
}
template <Text M>
constexpr ProfileField LongSecretField(ProfileValue value, std::string_view name) {
  return {value, name, ValueKind::Secret, 0, 0, &EncodeText<M>, &DecodeText<M>, kMaxLongTextBytes};
}
// The switch has to be the same member for both directions, and its own row must stand earlier in
// the table.
template <Number Switch, Number M, std::uint32_t Off>
constexpr ProfileField ThresholdField(ProfileValue value, std::string_view name, std::uint32_t min, std::uint32_t max) {
  return {value, name, ValueKind::Number, min, max, &EncodeThreshold<Switch, M, Off>, &DecodeThreshold<Switch, M>};
}
template <std::size_t Slot>
constexpr ProfileField WepKeyTypeField(ProfileValue value, std::string_view name) {
  return {value, name, ValueKind::Number, 0, kNoMax, &EncodeWepKeyType<Slot>, &DecodeWepKeyType<Slot>};
}
template <std::size_t Slot>
constexpr ProfileField WepKeyField(ProfileValue value, std::string_view name) {
  return {value, name, ValueKind::Secret, 0, 0, &EncodeWepKey<Slot>, &DecodeWepKey<Slot>};
}
// The row for Length must come before this one, since the decoder reads the length from the
// profile.
template <Number Length, Bytes M>
constexpr ProfileField ThumbprintField(ProfileValue value, std::string_view name) {
  return {value, name, ValueKind::Text, 0, 0, &EncodeThumbprint<Length, M>, &DecodeThumbprint<Length, M>};
}

using V = ProfileValue;
using P = StationProfile;

// The position of a row is its ProfileValue, which FieldOf relies on, and it is also the decoding
// order. A new value needs an enumerator, a row at the same position and a larger
// kProfileValueCount.
constexpr std::array<ProfileField, kProfileValueCount> kFields = {
    TextField<&P::ssid>(V::Ssid, "SSID"),
    NumberField<&P::channel>(V::Channel, "Channel"),
    NumberField<&P::networkType>(V::NetworkType, "NetworkType"),
    NumberField<&P::preambleType>(V::PreambleType, "PreambleType"),
    NumberField<&P::acPowerCam>(V::AcPowerCam, "ACPowerCam"),
    NumberField<&P::psMode>(V::PsMode, "PSMode"),
    NumberField<&P::txPower>(V::TxPower, "TXPower"),
    NumberField<&P::useRts>(V::UseRts, "UseRts"),
    ThresholdField<&P::useRts, &P::rtsThreshold, kRtsThresholdMax>(V::RtsThresh, "RtsThresh", 0, kRtsThresholdMax),
    NumberField<&P::useFrag>(V::UseFrag, "UseFrag"),
    ThresholdField<&P::useFrag, &P::fragThreshold, 0>(V::FragThresh, "FragThresh", kFragThresholdMin,
                                                      kFragThresholdMax),
    NumberField<&P::authenType>(V::AuthenType, "AuthenType"),
    NumberField<&P::encryption>(V::Encryption, "Encryption"),
    NumberField<&P::leapEnabled>(V::LeapEnabled, "LeapEnabled"),
    LongTextField<&P::leapUserName>(V::LeapUserName, "LeapUserName"),
    LongSecretField<&P::leapPassword>(V::LeapPassword, "LeapPassword"),
    SecretField<&P::wpaPsk>(V::WpaPsk, "WPAPSK"),
    NumberField<&P::wepKeyUse>(V::WepKeyUse, "WEPKeyUse"),
    WepKeyTypeField<0>(V::WepKey1Type, "WEPKey1Type"),
    WepKeyTypeField<1>(V::WepKey2Type, "WEPKey2Type"),
    WepKeyTypeField<2>(V::WepKey3Type, "WEPKey3Type"),
    WepKeyTypeField<3>(V::WepKey4Type, "WEPKey4Type"),
    WepKeyField<0>(V::WepKey1, "WEPKey1"),
    WepKeyField<1>(V::WepKey2, "WEPKey2"),
    WepKeyField<2>(V::WepKey3, "WEPKey3"),
    WepKeyField<3>(V::WepKey4, "WEPKey4"),
    NumberField<&P::use8021x>(V::Use8021x, "Use8021X"),
    NumberField<&P::authenProtocol>(V::AuthenProtocol, "AuthenProtocol"),
    NumberField<&P::tunnelProtocol>(V::TunnelProtocol, "TunnelProtocol"),
    TextField<&P::identity>(V::Id, "ID"),
    SecretField<&P::password>(V::Password, "Password"),
    TextField<&P::tunnelIdentity>(V::TunnelId, "TunnelID"),
    SecretField<&P::tunnelPassword>(V::TunnelPassword, "TunnelPassword"),
    NumberField<&P::sessionResumption>(V::SessionResumption, "SessionResumption"),
    NumberField<&P::passwordMode>(V::PasswordMode, "PasswordMode"),
    NumberField<&P::useClientCert>(V::UseClientCert, "UseClientCert"),
    NumberField<&P::useServerCert>(V::UseServerCert, "UseServerCert"),
    NumberField<&P::clientCertLen>(V::ClientCertLen, "ClientCertLen"),
    ThumbprintField<&P::clientCertLen, &P::clientCertData>(V::ClientCertData, "ClientCertData"),
    NumberField<&P::serverCertLen>(V::ServerCertLen, "ServerCertLen"),
    ThumbprintField<&P::serverCertLen, &P::serverCertData>(V::ServerCertData, "ServerCertData"),
    LongTextField<&P::serverName>(V::ServerName, "ServerName"),
    NumberField<&P::nameRule>(V::NameRule, "NameRule"),
    NumberField<&P::intermediateCert>(V::IntermediateCert, "IntermediateCert"),
};

// Also catches a missing row: the array would be filled up with a zeroed last row, whose value 0
// does not match its index 43.
constexpr bool RowsFollowTheEnum() {
  for (std::size_t i = 0; i < kFields.size(); ++i) {
    if (static_cast<std::size_t>(kFields[i].value) != i) return false;
  }
  return true;
}
static_assert(RowsFollowTheEnum(), "profile field rows must be in ProfileValue order");

}  // namespace

bool SameRegistryName(std::string_view a, std::string_view b) {
  return platform::EqualsIgnoringCase(a, b);
}

// The span refers to a constant of static storage, so it and pointers to its rows stay valid for
// the whole run.
std::span<const ProfileField> ProfileFields() {
  return kFields;
}

const ProfileField& FieldOf(ProfileValue value) {
  // The index is not checked; the value must be one of the enumerators.
  return kFields[static_cast<std::size_t>(value)];
}

std::string_view ValueName(ProfileValue value) {
  return FieldOf(value).name;
}

// Searches row by row and returns a pointer into the table, which the caller must not free; an
// unknown name gives null.
const ProfileField* FindProfileField(std::string_view name) {
  for (const ProfileField& field : kFields) {
    if (SameRegistryName(field.name, name)) return &field;
  }
  return nullptr;
}

// Counts on the four key enumerators being consecutive: slot 2 gives WepKey3. The slot is not
// checked, and 4 would already name Use8021x.
ProfileValue WepKeyValue(std::size_t slot) {
  return static_cast<ProfileValue>(static_cast<std::size_t>(ProfileValue::WepKey1) + slot);
}

// Needs the four type enumerators to stay consecutive too; slot 0 gives WepKey1Type.
ProfileValue WepKeyTypeValue(std::size_t slot) {
  return static_cast<ProfileValue>(static_cast<std::size_t>(ProfileValue::WepKey1Type) + slot);
}

// Lengths are only ever lowered: 20 with 12 bytes becomes 12, while 8 with 20 bytes stays 8. Run
// it after both the length and data rows are decoded, as earlier it would cut the length to the
// bytes held before.
void LimitThumbprintLengths(StationProfile& profile) {
  profile.clientCertLen = std::min<std::uint32_t>(profile.clientCertLen, profile.clientCertData.size());
  profile.serverCertLen = std::min<std::uint32_t>(profile.serverCertLen, profile.serverCertData.size());
}

// Runs the defaults of StationProfile through the same encoders as any other profile. Both
// threshold switches start at 0, so RtsThresh comes out as "2347" and FragThresh as "0". Secret
// rows are emitted as text like the rest, and the profile's name has no row.
std::vector<platform::RegValue> FreshProfileValues(std::uint32_t firstChannel) {
  StationProfile fresh;
  fresh.channel = firstChannel;
  std::vector<platform::RegValue> values;
  values.reserve(kFields.size());
  for (const ProfileField& field : kFields)
    values.push_back(platform::RegValue::Text(std::string(field.name), field.encode(fresh)));
  return values;
}

}  // namespace tessaly::profiles
