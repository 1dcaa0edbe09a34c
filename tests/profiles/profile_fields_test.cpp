/*
 * Pins the table that describes each stored profile value: its name, its place in the writing
 * order, whether it is secret, and how it is encoded from and decoded into a StationProfile.
 * Lookups by name, by enum value and by key slot lead into that one table. The expected lists are
 * written out in full, so a changed name, order or default must be changed here too.
 */
#include "profiles/profile_fields.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <utility>
#include <vector>

namespace tessaly::profiles {
namespace {

// The stored values of a new profile, names and texts in writing order.
const std::vector<std::pair<std::string, std::string>> kFreshValues = {
    {"SSID", ""},
    {"Channel", "6"},
    {"NetworkType", "1"},
    {"PreambleType", "2"},
    {"ACPowerCam", "0"},
    {"PSMode", "0"},
    {"TXPower", "0"},
    {"UseRts", "0"},
    {"RtsThresh", "2347"},
    {"UseFrag", "0"},
    {"FragThresh", "0"},
    {"AuthenType", "0"},
    {"Encryption", "1"},
    {"LeapEnabled", "0"},
    {"LeapUserName", ""},
    {"LeapPassword", ""},
    {"WPAPSK", ""},
    {"WEPKeyUse", "1"},
    {"WEPKey1Type", "0"},
    {"WEPKey2Type", "0"},
    {"WEPKey3Type", "0"},
    {"WEPKey4Type", "0"},
    {"WEPKey1", ""},
    {"WEPKey2", ""},
    {"WEPKey3", ""},
    {"WEPKey4", ""},
    {"Use8021X", "0"},
    {"AuthenProtocol", "0"},
    {"TunnelProtocol", "3"},
    {"ID", ""},
    {"Password", ""},
    {"TunnelID", ""},
    {"TunnelPassword", ""},
    {"SessionResumption", "0"},
    {"PasswordMode", "1"},
    {"UseClientCert", "0"},
    {"UseServerCert", "0"},
    {"ClientCertLen", "0"},
    {"ClientCertData", ""},
    {"ServerCertLen", "0"},
    {"ServerCertData", ""},
    {"ServerName", ""},
    {"NameRule", "0"},
    {"IntermediateCert", "0"},
};

TEST(ProfileFields, FreshValuesAreANewProfilesInWritingOrder) {
  std::vector<std::pair<std::string, std::string>> fresh;
  // The argument 6 comes back as the Channel text. Names and texts are collected as pairs in a
  // vector, so the order counts as well as the content.
  for (const platform::RegValue& value : FreshProfileValues(6)) {
    EXPECT_EQ(value.type, platform::RegType::Sz) << value.name;  // the driver installation writes clear text
    fresh.emplace_back(value.name, value.AsText());
  }
  EXPECT_EQ(fresh, kFreshValues);
  ASSERT_EQ(ProfileFields().size(), kProfileValueCount);
}

TEST(ProfileFields, SecretsAreExactlyTheEightPasswordsAndKeys) {
  // A set ignores the order but fails on a missing secret as well as on an additional one.
  std::set<std::string> secrets;
  for (const ProfileField& field : ProfileFields()) {
    if (field.IsSecret()) secrets.emplace(field.name);
  }
  EXPECT_EQ(secrets, (std::set<std::string>{"LeapPassword", "WPAPSK", "WEPKey1", "WEPKey2", "WEPKey3", "WEPKey4",
                                            "Password", "TunnelPassword"}));
}

TEST(ProfileFields, LookupByNameAndBySlot) {
  // Names are found in any letter case. Slots count from 0 while the names count from 1, so slot 2
  // is WEPKey3 and slot 3 is WEPKey4Type.
  const ProfileField* field = FindProfileField("wepkey3");
  ASSERT_NE(field, nullptr);
  EXPECT_EQ(field->value, ProfileValue::WepKey3);
  EXPECT_EQ(WepKeyValue(2), ProfileValue::WepKey3);
  EXPECT_EQ(WepKeyTypeValue(3), ProfileValue::WepKey4Type);
  EXPECT_EQ(ValueName(ProfileValue::Use8021x), "Use8021X");
  EXPECT_EQ(FindProfileField("WirelessMode"), nullptr);  // adapter-wide, not a profile's
  EXPECT_EQ(FindProfileField(""), nullptr);
}

TEST(ProfileFields, ThresholdsCarryTheirLimitsAndOffValues) {
  StationProfile profile;
  profile.useRts = 0;
  profile.rtsThreshold = 100;
  profile.useFrag = 0;
  profile.fragThreshold = 900;
  // With the switches at 0 the fields are ignored: 100 is written as 2347 and 900 as 0.
  EXPECT_EQ(FieldOf(ProfileValue::RtsThresh).encode(profile), "2347");
  EXPECT_EQ(FieldOf(ProfileValue::FragThresh).encode(profile), "0");

  profile.useRts = 1;
  profile.useFrag = 1;
  const ProfileField& rts = FieldOf(ProfileValue::RtsThresh);
  const ProfileField& frag = FieldOf(ProfileValue::FragThresh);
  // Decoding clamps to the limits of the field: 5000 comes down to 2347 and 100 goes up to 256.
  rts.decode(rts, profile, "5000");
  frag.decode(frag, profile, "100");
  EXPECT_EQ(profile.rtsThreshold, 2347u);
  EXPECT_EQ(profile.fragThreshold, 256u);
  rts.decode(rts, profile, "x12");  // no number: the field keeps its value
  EXPECT_EQ(profile.rtsThreshold, 2347u);
}

}  // namespace
}  // namespace tessaly::profiles
