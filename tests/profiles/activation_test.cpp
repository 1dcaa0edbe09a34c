/*
 * Stores settings under an adapter key, builds connect requests from them, and checks both the
 * requests and what reaches a fake card. BuildRequest only turns the stored values into a request;
 * ApplyAdapterConfiguration also queues it, and the queue sends it through the OID channel to the
 * fake transport. The card state is shared by the activation, the queue and the WEP check, so a
 * test can steer a build through it and read back what the build changed. Stored values stay in
 * place between builds, so a later step in a test changes a few of them and inherits the rest.
 */
#include "profiles/configuration_activation.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "driver/card_state.h"
#include "driver/oid_catalog.h"
#include "driver/oid_channel.h"
#include "platform/data_protection.h"
#include "platform/manual_clock.h"
#include "platform/registry.h"
#include "security/key_rules.h"
#include "shell/command_queue.h"
#include "shell/wep_error_check.h"
#include "support/fake_authentication.h"
#include "support/fake_card_transport.h"
#include "support/test_root.h"

namespace tessaly::profiles {
namespace {

using namespace tessaly::driver;
using platform::RegRoot;
using platform::RegValue;

constexpr const char* kAdapterKey = "System\\CurrentControlSet\\Control\\Class\\{4D36E972}\\0001";

using Rates = std::array<std::uint8_t, kDesiredRatesSize>;

// Members are constructed in the order declared, and several take earlier ones as arguments: root
// supplies the file paths, the channel needs the transport and clock, the queue needs the WEP
// check, and the activation needs the queue. Moving one above something it uses would hand over an
// object that does not exist yet. Destruction runs the other way, so the registry goes before the
// root that holds its file.
class ActivationTest : public ::testing::Test {
 protected:
  // A fatal failure here makes gtest skip the test body, so tests can use the registry pointer
  // without checking it again.
  void SetUp() override {
    ASSERT_TRUE(registry);
    ASSERT_TRUE(registry->CreateKey(RegRoot::LocalMachine, kAdapterKey));
    card.adapterKeyPath = kAdapterKey;
    card.driverVersion = 0x0501;
    channel.SetDevicePath("card");
  }

  // Numbers are stored as text too. A failed ASSERT leaves only this helper; the calling test
  // carries on.
  void Put(const std::string& name, const std::string& text) {
    ASSERT_TRUE(registry->SetText(RegRoot::LocalMachine, kAdapterKey, name, text));
  }
  // Protects with the same object the activation is given, so the activation can reveal what is
  // stored here.
  void PutSecret(const std::string& name, const std::string& text) {
    const auto blob = protection.Protect(text);
    ASSERT_TRUE(blob);
    ASSERT_TRUE(registry->SetValue(RegRoot::LocalMachine, kAdapterKey, RegValue::Binary(name, *blob)));
  }
  std::unique_ptr<ConnectRequest> Build(bool applyAdapterSettings = false, ActivationResult* result = nullptr) {
    return activation.BuildRequest(applyAdapterSettings, result);
  }

  tessaly::testing::TestRoot root;
  std::unique_ptr<platform::Registry> registry = platform::OpenRegistry(root / "registry.db");
  platform::DataProtection protection{root / "protect.key"};
  tessaly::testing::FakeCardTransport transport;
  platform::ManualClock clock;
  OidChannel channel{transport, clock};
  CardState card;
  tessaly::testing::FakeAuthentication auth;
  shell::WepErrorCheck wepCheck{channel, card, clock};
  shell::CommandQueue queue{channel, card, auth, wepCheck, clock, *registry};
  // Read through the lambda below each time the activation asks, so a test can change it after the
  // fixture is built.
  bool supplicantAvailable = false;
  ConfigurationActivation activation{*registry, protection, channel,
                                     card,      queue,      [this] { return supplicantAvailable; }};
};

TEST_F(ActivationTest, MissingAdapterKeySendsNothing) {
  card.adapterKeyPath = "System\\Nowhere";
  EXPECT_EQ(activation.ApplyAdapterConfiguration(true), ActivationResult::kNoAdapterKey);
  // The missing key shows in the result alone; the profile still counts as activated.
  EXPECT_TRUE(activation.ProfileActivated());
  EXPECT_TRUE(transport.sets.empty());
  EXPECT_EQ(queue.Size(), 0u);
  EXPECT_EQ(queue.LastActivation(), nullptr);
}

// A secret the configuration needs that is stored protected but cannot be
// revealed (lost or replaced key) stops the activation: nothing is sent. A
// secret that was never stored, or one the configuration does not use, does not.
TEST_F(ActivationTest, NeededSecretThatCannotBeRevealedSendsNothing) {
  // A second key file in the same root. Its blobs are well formed, but the fixture's protection
  // cannot reveal them.
  const platform::DataProtection lostKey(root / "lost.key");
  struct Case {
    const char* label;
    std::vector<std::pair<std::string, std::string>> texts;
    const char* lostSecret;  // stored under the lost key; nullptr: none
    bool supplicant;
    ActivationResult result;
  };
  // Each row gives the text values, then the one secret that is lost. In the first row WEPKey1 is
  // overwritten with a good key by the loop, so WEPKey2 alone stops the build. TunnelPassword is
  // needed when the supplicant is there and ignored when it is not, and a lost WEPKey1 does not
  // matter to an open network with encryption 1.
  const Case cases[] = {
      {"WEP key", {{"Encryption", "0"}, {"WEPKey1", ""}}, "WEPKey2", false, ActivationResult::kSecretsUnrevealable},
      {"shared WEP",
       {{"AuthenType", "1"}, {"Encryption", "1"}},
       "WEPKey1",
       false,
       ActivationResult::kSecretsUnrevealable},
      {"WPA2-PSK", {{"AuthenType", "7"}, {"Encryption", "6"}}, "WPAPSK", false, ActivationResult::kSecretsUnrevealable},
      {"WPA-None",
       {{"AuthenType", "5"}, {"NetworkType", "0"}},
       "WPAPSK",
       false,
       ActivationResult::kSecretsUnrevealable},
      {"LEAP", {{"LeapEnabled", "1"}}, "LeapPassword", false, ActivationResult::kSecretsUnrevealable},
      {"802.1X",
       {{"AuthenType", "6"}, {"Encryption", "6"}},
       "TunnelPassword",
       true,
       ActivationResult::kSecretsUnrevealable},
      {"802.1X without supplicant", {{"AuthenType", "6"}}, "TunnelPassword", false, ActivationResult::kEnqueued},
      {"open with unused WEP key", {{"Encryption", "1"}}, "WEPKey1", false, ActivationResult::kEnqueued},
      {"WPA2-PSK never stored", {{"AuthenType", "7"}}, nullptr, false, ActivationResult::kEnqueued},
  };
  for (const Case& c : cases) {
    // The whole key is dropped between cases, since a lost secret left over from one row could
    // stop the next.
    ASSERT_TRUE(registry->DeleteKeyTree(RegRoot::LocalMachine, kAdapterKey));
    ASSERT_TRUE(registry->CreateKey(RegRoot::LocalMachine, kAdapterKey));
    queue.Clear();
    transport.sets.clear();
    // The label doubles as the SSID, which lets the end of the loop tell this case's activation
    // from an earlier one.
    Put("SSID", c.label);
    for (const auto& [name, text] : c.texts) Put(name, text);
    PutSecret("WEPKey1", "0123456789");  // revealable: not what stops it
    // Written after the good WEPKey1 above, so a row that loses WEPKey1 replaces it.
    if (c.lostSecret) {
      ASSERT_TRUE(registry->SetValue(RegRoot::LocalMachine, kAdapterKey,
                                     RegValue::Binary(c.lostSecret, *lostKey.Protect("lost secret"))));
    }
    supplicantAvailable = c.supplicant;

    // No row expects this value, so a build that leaves the result unset fails the check.
    ActivationResult built = ActivationResult::kNoAdapterKey;
    EXPECT_EQ(Build(false, &built) != nullptr, c.result == ActivationResult::kEnqueued) << c.label;
    EXPECT_EQ(built, c.result) << c.label;
    EXPECT_EQ(activation.ApplyAdapterConfiguration(false), c.result) << c.label;
    EXPECT_EQ(transport.sets.empty(), c.result != ActivationResult::kEnqueued) << c.label;
    const bool sentThis = queue.LastActivation() && SsidText(queue.LastActivation()->ssid) == c.label;
    EXPECT_EQ(sentThis, c.result == ActivationResult::kEnqueued) << c.label;
  }
}

TEST_F(ActivationTest, ApplyEnqueuesAndRunsTheRequest) {
  Put("SSID", "Office");
  Put("NetworkType", "1");
  // Cleared first, so that a true afterwards must come from the apply.
  activation.SetProfileActivated(false);
  activation.ApplyAdapterConfiguration(false);
  EXPECT_TRUE(activation.ProfileActivated());
  // The queue was empty, so the request reaches the card within the call, without moving the
  // clock.
  ASSERT_NE(transport.LastSet(OID_802_11_SSID), nullptr);
  EXPECT_EQ(SsidText(DecodeSsid(transport.LastSet(OID_802_11_SSID)->payload)), "Office");
  ASSERT_NE(queue.LastActivation(), nullptr);
  EXPECT_EQ(queue.LastActivation()->applyAdapterSettings, 0);
}

TEST_F(ActivationTest, ApplyWaitsBehindAPendingScan) {
  Put("SSID", "Later");
  // Nothing completes the scan here, so it stays at the head and the activation lines up second:
  // two entries, and no set from the activation yet.
  queue.RequestScan();
  transport.sets.clear();
  activation.ApplyAdapterConfiguration(false);
  EXPECT_TRUE(transport.sets.empty());
  EXPECT_EQ(queue.Size(), 2u);
}

TEST_F(ActivationTest, BasicFieldsAndTheirDefaults) {
  Put("SSID", std::string(40, 's'));  // cut to 32
  Put("NetworkType", "1");
  Put("PreambleType", "1");
  Put("RtsThresh", "500");   // without UseRts: 2347
  Put("FragThresh", "800");  // without UseFrag: 0
  // Not accepted as an authentication type; the request falls back to Open.
  Put("AuthenType", "9");
  Put("Encryption", "1");
  Put("TXPower", "6");
  Put("PSMode", "1");
  Put("ACPowerCam", "1");
  auto request = Build();
  ASSERT_TRUE(request);
  EXPECT_EQ(request->ssid.length, 32u);
  EXPECT_EQ(request->useBssid, 0u);
  EXPECT_EQ(request->networkType, NetworkType::Infrastructure);
  EXPECT_EQ(request->preambleType, Preamble::Automatic);
  EXPECT_EQ(request->rtsThresh, 2347u);
  EXPECT_EQ(request->fragThresh, 0u);
  EXPECT_EQ(request->authenType, AuthenticationMode::Open);
  EXPECT_EQ(request->txPower, 6u);
  EXPECT_EQ(request->psMode, PowerMode::FastPowerSave);
  EXPECT_EQ(request->acPowerCam, 1u);
  EXPECT_EQ(request->disassociateFirst, 0u);

  // The two flags let through what was in the key all along: 500 replaces 2347, and 800 replaces
  // 0.
  Put("UseRts", "1");
  Put("UseFrag", "1");
  Put("PSMode", "3");
  // With PSMode 3 and this version the request says constantly awake and acPowerCam 0, although
  // ACPowerCam is still stored as 1.
  card.driverVersion = 0x0500;
  request = Build();
  EXPECT_EQ(request->rtsThresh, 500u);
  EXPECT_EQ(request->fragThresh, 800u);
  EXPECT_EQ(request->psMode, PowerMode::ConstantlyAwake);
  EXPECT_EQ(request->acPowerCam, 0u);
}

TEST_F(ActivationTest, MalformedValuesNeverBreakTheRequest) {
  Put("NetworkType", "1x");            // leading digits
  Put("TXPower", "abc");               // no digits: 0
  Put("RtsThresh", "99999999999999");  // saturates
  Put("UseRts", "1");
  Put("SSID", std::string(200, 'z'));  // unreadable: field left alone
  // These five bytes read as an empty passphrase and the request is still built. Compare the
  // WPA2-PSK row of the lost-key test, where a well-formed blob under another key refuses the
  // build.
  ASSERT_TRUE(registry->SetValue(RegRoot::LocalMachine, kAdapterKey,
                                 RegValue::Binary("WPAPSK", {1, 2, 3, 4, 5})));  // cannot be revealed
  Put("AuthenType", "4");
  auto request = Build();
  ASSERT_TRUE(request);
  EXPECT_EQ(request->networkType, NetworkType::Infrastructure);
  EXPECT_EQ(request->txPower, 0u);
  EXPECT_EQ(request->rtsThresh, 0xFFFFFFFFu);
  EXPECT_EQ(request->ssid.length, 0u);
  EXPECT_EQ(request->wpaPsk, "");
  EXPECT_EQ(request->preSharedKeyLength, 0u);
}

TEST_F(ActivationTest, AdHocChannelBecomesItsFrequency) {
  Put("NetworkType", "0");
  Put("PSMode", "1");
  // Channel 1 is 2412 MHz, so 2412000 kHz; 161 is 5000 + 5 * 161 = 5805 MHz; 14 stands apart from
  // the 5 MHz steps at 2484 MHz. 0 and 15 are not channels and give 0.
  for (const auto& [channelText, khz] :
       {std::pair<std::string, std::uint32_t>{"14", 2484000}, {"1", 2412000}, {"161", 5805000}, {"0", 0}, {"15", 0}}) {
    Put("Channel", channelText);
    auto request = Build();
    EXPECT_EQ(request->channelFrequencyKhz, khz) << channelText;
    EXPECT_EQ(request->psMode, PowerMode::ConstantlyAwake);  // infrastructure only
  }
}

TEST_F(ActivationTest, LeapEncryptionRule) {
  struct Case {
    std::string encryption;
    std::uint32_t ccx;
    std::uint32_t sent;
    bool cckm;
  };
  // Of the stored encryptions, 4 is the one that is sent, and then with CCX2Control 1; with 0 it
  // becomes 0, as 6, 0 and 1 do in their rows. CCKM is off for the control values 0 and 1 and on
  // for 2 and 3.
  const std::vector<Case> cases = {
      {"6", 1, 0, false}, {"4", 1, 4, false}, {"4", 0, 0, false}, {"0", 3, 0, true}, {"1", 2, 0, true},
  };
  Put("LeapEnabled", "1");
  Put("LeapUserName", "alice");
  PutSecret("LeapPassword", "wonderland");
  // Stored as 1, yet each request below must carry 0, because LEAP takes the place of 802.1X.
  Put("Use8021X", "1");
  for (const auto& c : cases) {
    Put("Encryption", c.encryption);
    // A DWORD, where the other numbers are text: the build has to read both forms.
    ASSERT_TRUE(registry->SetDword(RegRoot::LocalMachine, kAdapterKey, "CCX2Control", c.ccx));
    auto request = Build();
    EXPECT_EQ(CodeValue(request->encryption), c.sent) << c.encryption << " ccx " << c.ccx;
    EXPECT_TRUE(request->leap.enabled);
    EXPECT_EQ(request->leap.cckm, c.cckm);
    EXPECT_EQ(request->leap.userName, "alice");
    EXPECT_EQ(request->leap.password, "wonderland");
    EXPECT_EQ(request->use8021x, 0u);
    EXPECT_EQ(request->ccx2Control, c.ccx);
  }
  // Without LEAP the stored encryption stands, CCKM stays off and the stored
  // credentials do not travel to the driver.
  Put("LeapEnabled", "0");
  Put("Encryption", "6");
  auto request = Build();
  EXPECT_EQ(request->encryption, EncryptionStatus::AesEnabled);
  EXPECT_FALSE(request->leap.cckm);
  EXPECT_EQ(request->leap.userName, "");
  EXPECT_EQ(request->leap.password, "");
  // The name and password are still in the key, so an all-zero block shows that the build held
  // them back.
  EXPECT_EQ(security::EncodeLeapConfigBlock(request->leap), (std::array<std::uint8_t, security::kLeapBlockSize>{}));
}

TEST_F(ActivationTest, RateSetsByWirelessModeAndTransRate) {
  struct Case {
    const char* mode;
    const char* transRate;  // nullptr: absent
    bool supports11a;
    std::int32_t currentMode;
    Rates rates;
  };
  // Rates are in units of 500 kbit/s: 22 is 11 Mbit/s and 108 is 54. TransRate counts from 1
  // upwards through the rates of the mode. Mode 2 starts 12, 18, 24, so 3 sends 24 alone; mode 1
  // has 2, 4, 11, 22, so 4 sends 22 alone. A position the mode does not have (0, 7 in mode 1, 9 in
  // mode 2, 13 in mode 3) or an absent value sends the mode's full set, highest rate first.
  const std::vector<Case> cases = {
      {"1", "7", false, 1, {22, 11, 4, 2, 0, 0, 0, 0}},
      {"1", "4", false, 1, {22, 0, 0, 0, 0, 0, 0, 0}},
      {"1", nullptr, false, 1, {22, 11, 4, 2, 0, 0, 0, 0}},
      {"2", "0", true, 2, {108, 96, 72, 48, 36, 24, 18, 12}},
      {"2", "3", true, 2, {24, 0, 0, 0, 0, 0, 0, 0}},
      {"2", "9", true, 2, {108, 96, 72, 48, 36, 24, 18, 12}},
      {"2", "3", false, 0, {11, 0, 0, 0, 0, 0, 0, 0}},  // no 5 GHz: mode 0
      {"0", "12", false, 0, {108, 0, 0, 0, 0, 0, 0, 0}},
      {"3", "13", true, 3, {108, 96, 72, 48, 22, 11, 4, 2}},
      {nullptr, nullptr, false, 0, {108, 96, 72, 48, 22, 11, 4, 2}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string("mode ") + (c.mode ? c.mode : "-") + " rate " + (c.transRate ? c.transRate : "-"));
    // Put cannot express an absent value, so both are deleted before each row; otherwise a nullptr
    // would inherit the previous row's text.
    registry->DeleteValue(RegRoot::LocalMachine, kAdapterKey, "WirelessMode");
    registry->DeleteValue(RegRoot::LocalMachine, kAdapterKey, "TransRate");
    if (c.mode) Put("WirelessMode", c.mode);
    if (c.transRate) Put("TransRate", c.transRate);
    card.supports11a = c.supports11a;
    // No row expects mode 7, so a build that fails to write the mode back to the card state is
    // caught. The mode written is the one in effect: a stored 2 without 5 GHz support comes back
    // as 0.
    card.currentWirelessMode = 7;
    auto request = Build(true);
    EXPECT_EQ(request->rates, c.rates);
    EXPECT_EQ(card.currentWirelessMode, c.currentMode);
    EXPECT_EQ(request->applyAdapterSettings, 1);
  }
}

TEST_F(ActivationTest, AdvancedRecordComesFromTheCardThenTheAdapterKey) {
  AdvancedConfigRecord fromCard;
  fromCard.txBurst = 0;
  fromCard.turboRate = 1;
  fromCard.bgProtection = 2;
  fromCard.shortSlot = 1;
  fromCard.hardwareRadio = 1;
  // The test stores nothing in the key for reserved, internalError or hardwareRadio. Finding them
  // in the sent record shows that it starts from the card's answer and is not built afresh.
  fromCard.reserved = 0x1234;
  fromCard.internalError = 0x80;
  const auto encoded = EncodeAdvancedConfig(fromCard);
  transport.Answer(OID_CARD_ADVANCED_CONFIG, {encoded.begin(), encoded.end()});
  // The card says 0, so a 1 in the sent record shows that the key's value wins.
  Put("TXBurst", "1");
  Put("AdhocOfdm", "1");
  Put("CountryRegion", "5");
  Put("WirelessMode", "0");

  auto request = Build(true);
  auto sent = DecodeAdvancedConfig(request->advancedConfig);
  EXPECT_EQ(sent.txBurst, 1u);
  EXPECT_EQ(sent.turboRate, 1u);
  EXPECT_EQ(sent.bgProtection, 2u);  // absent: the card's value
  EXPECT_EQ(sent.shortSlot, 1u);
  EXPECT_EQ(sent.adhocOfdm, 1u);
  EXPECT_EQ(sent.hardwareRadio, 1u);
  EXPECT_EQ(sent.reserved, 0x1234u);
  EXPECT_EQ(sent.internalError, 0x80u);
  EXPECT_EQ(request->countryRegion, 5u);

  // With a value in the key, the card's 2 no longer counts.
  Put("BGProtection", "1");
  EXPECT_EQ(DecodeAdvancedConfig(Build(true)->advancedConfig).bgProtection, 1u);
  Put("WirelessMode", "1");  // B only: protection written as 0
  EXPECT_EQ(DecodeAdvancedConfig(Build(true)->advancedConfig).bgProtection, 0u);

  transport.answers.clear();  // a failed query leaves zeros under the key's values
  sent = DecodeAdvancedConfig(Build(true)->advancedConfig);
  EXPECT_EQ(sent.txBurst, 1u);
  EXPECT_EQ(sent.turboRate, 0u);
  EXPECT_EQ(sent.reserved, 0u);
}

TEST_F(ActivationTest, WithoutTheFlagAdapterWideFieldsStayZero) {
  Put("WirelessMode", "1");
  Put("TransRate", "3");
  Put("CountryRegion", "5");
  Put("TXBurst", "1");
  // Differs from the stored mode 1, so a build that touched the card state without the flag would
  // show.
  card.currentWirelessMode = 3;
  auto request = Build(false);
  EXPECT_EQ(request->applyAdapterSettings, 0);
  EXPECT_EQ(request->rates, Rates{});
  EXPECT_EQ(request->advancedConfig, (std::array<std::uint8_t, kAdvancedConfigRecordSize>{}));
  EXPECT_EQ(request->countryRegion, 0u);
  EXPECT_EQ(card.currentWirelessMode, 3);
  // Without the flag the card is not even asked for its advanced record.
  for (std::uint32_t oid : transport.queries) EXPECT_NE(oid, OID_CARD_ADVANCED_CONFIG);
}

TEST_F(ActivationTest, Dot1xSettingsOnlyWhileTheSupplicantIsAvailable) {
  Put("AuthenType", "6");
  // AuthenType 6 brings in the 802.1X settings by itself, even with this at 0.
  Put("Use8021X", "0");
  Put("AuthenProtocol", "1");
  Put("TunnelProtocol", "6");
  Put("ID", "bob");
  PutSecret("Password", "pw");
  Put("TunnelID", "tunnel-bob");
  PutSecret("TunnelPassword", "tpw");
  Put("SessionResumption", "4");
  Put("PasswordMode", "0");
  Put("UseClientCert", "1");
  Put("ClientCertLen", "30");  // the text holds only 20 bytes
  Put("ClientCertData", "0001372684c5a2445c5f6e353b650e0f10111213");
  Put("UseServerCert", "0");
  // Length and text agree on two bytes, so a length of 0 in the request can come only from
  // UseServerCert being 0.
  Put("ServerCertLen", "2");
  Put("ServerCertData", "abcd");
  Put("ServerName", "radius.example");
  Put("NameRule", "1");
  Put("IntermediateCert", "1");

  auto request = Build();
  EXPECT_EQ(request->id, "");
  // The default of a field that was not read; the stored 1 would give Tls, as it does once the
  // supplicant is available.
  EXPECT_EQ(request->authenProtocol, Dot1xMethod::Peap);
  EXPECT_EQ(request->clientCertLen, 0u);

  supplicantAvailable = true;
  request = Build();
  EXPECT_EQ(request->authenProtocol, Dot1xMethod::Tls);
  EXPECT_EQ(request->tunnelProtocol, TunnelMethod::GenericTokenCard);
  EXPECT_EQ(request->id, "bob");
  EXPECT_EQ(request->password, "pw");
  EXPECT_EQ(request->tunnelId, "tunnel-bob");
  EXPECT_EQ(request->tunnelPassword, "tpw");
  EXPECT_EQ(request->sessionResumption, SessionResumption::Always);
  EXPECT_EQ(request->passwordMode, PasswordMode::SoftToken);
  EXPECT_EQ(request->useClientCert, 1u);
  // The 40 hex digits hold 20 bytes, 00 to 13, so the stored length of 30 is cut to 20. Index 19
  // is the last byte copied, and the rest of the array stays zero.
  EXPECT_EQ(request->clientCertLen, 20u);
  EXPECT_EQ(request->clientCertData[19], 0x13);
  EXPECT_EQ(request->clientCertData[20], 0);
  EXPECT_EQ(request->serverCertLen, 0u);  // not in use: not read
  EXPECT_EQ(request->serverName, "radius.example");
  EXPECT_EQ(request->nameRule, 1u);
  EXPECT_EQ(request->intermediateCert, 1u);

  // Open with 802.1X reads them too; open without it does not.
  Put("AuthenType", "0");
  Put("Use8021X", "1");
  EXPECT_EQ(Build()->id, "bob");
  Put("Use8021X", "0");
  EXPECT_EQ(Build()->id, "");
}

TEST_F(ActivationTest, WepKeyRecordsForSharedOrWepWithoutLeap) {
  Put("AuthenType", "1");
  Put("Encryption", "0");
  // Counts from 1, while the index in the record counts from 0: 3 selects wepKeys[2], whose index
  // bytes are 2, 0, 0, 0x80.
  Put("WEPKeyUse", "3");
  PutSecret("WEPKey1", "0102030405");
  PutSecret("WEPKey2", "");
  PutSecret("WEPKey3", "01372684c5a2445c5f6e353b65");
  Put("WEPKey4", "a1a2a3a4a5");  // clear text from an older installation
  auto request = Build();
  // The stored text is hex, so ten digits make a 5-byte key. The record is 32 bytes of header, the
  // key and 7 zero bytes: 32 + 5 + 7 = 44. The 13-byte key further down gives 32 + 13 + 7 = 52.
  ASSERT_TRUE(request->wepKeys[0]);
  // Length, index, key size; BSSID and alignment; RSC; the key; the record is
  // Length bytes long.
  EXPECT_EQ(*request->wepKeys[0], (std::vector<std::uint8_t>{44,   0,    0,    0,    0,    0,    0, 0, 5, 0, 0, 0,  //
                                                             0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,                    //
                                                             0,    0,    0,    0,    0,    0,                       //
                                                             0,    0,    0,    0,    0,    0,    0, 0,              //
                                                             1,    2,    3,    4,    5,    0,    0, 0, 0, 0, 0, 0}));
  // An empty secret gives no record, and the keys after it keep their own slots and index numbers.
  EXPECT_FALSE(request->wepKeys[1]);
  ASSERT_TRUE(request->wepKeys[2]);
  // The transmit key: bit 31 of the index.
  EXPECT_EQ(*request->wepKeys[2],
            (std::vector<std::uint8_t>{52,   0,    0,    0,    2,    0,    0, 0x80, 13, 0,  0,  0,  //
                                       0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,                          //
                                       0,    0,    0,    0,    0,    0,                             //
                                       0,    0,    0,    0,    0,    0,    0, 0,                    //
                                       1,    2,    3,    4,    5,    6,    7, 8,    9,  10, 11, 12,
                                       13,   0,    0,    0,    0,    0,    0, 0}));
  ASSERT_TRUE(request->wepKeys[3]);
  EXPECT_EQ(request->wepKeys[3]->size(), 44u);
  EXPECT_FALSE(request->wpaNoneKey);

  // Shared authentication and all the keys are still stored; LEAP alone must suppress the records.
  Put("LeapEnabled", "1");
  request = Build();
  for (const auto& key : request->wepKeys) EXPECT_FALSE(key);

  Put("LeapEnabled", "0");
  // Open authentication with encryption 4 uses no WEP, so the stored keys stay out of the request
  // even with LEAP off.
  Put("AuthenType", "0");
  Put("Encryption", "4");
  request = Build();
  for (const auto& key : request->wepKeys) EXPECT_FALSE(key);
}

TEST_F(ActivationTest, PreSharedKeyAndWpaNoneKey) {
  Put("SSID", "cell");
  PutSecret("WPAPSK", "correct horse");
  Put("AuthenType", "7");
  auto request = Build();
  EXPECT_EQ(request->wpaPsk, "correct horse");
  // The number of characters in the passphrase, space included.
  EXPECT_EQ(request->preSharedKeyLength, 13u);
  EXPECT_FALSE(request->wpaNoneKey);

  // With this type the passphrase itself does not travel: wpaPsk stays empty and the request
  // carries a finished key record instead.
  Put("AuthenType", "5");
  request = Build();
  EXPECT_EQ(request->wpaPsk, "");
  ASSERT_TRUE(request->wpaNoneKey);
  // 71 bytes: transmit key 0 of 32 bytes, derived from the passphrase and the
  // SSID (PBKDF2-HMAC-SHA1, 4096 rounds).
  const std::vector<std::uint8_t> expected = {
      71,   0,    0,    0,    0,    0,    0,    0x80, 32,   0,    0,    0,    0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
      0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0x3A, 0x81, 0x47, 0x6C,
      0x51, 0x5A, 0x15, 0x26, 0x23, 0x3D, 0x08, 0xFE, 0xC1, 0x77, 0x98, 0x43, 0xAE, 0xFA, 0x78, 0x4A, 0xDE, 0x87,
      0x15, 0x19, 0x2D, 0x40, 0x6A, 0xCC, 0xDF, 0x9A, 0x94, 0x02, 0,    0,    0,    0,    0,    0,    0};
  // Same layout as the WEP records: 32 header bytes, the 32-byte key and 7 zero bytes make 71. The
  // SSID goes into the derivation, so changing "cell" above changes the key bytes.
  EXPECT_EQ(*request->wpaNoneKey, expected);

  PutSecret("WPAPSK", std::string(65, 'a'));  // longer than the field: not a key
  Put("AuthenType", "4");
  EXPECT_EQ(Build()->preSharedKeyLength, 0u);
  // Deriving a key from an empty text would give a valid-looking record that no other station
  // shares, so none may be made.
  Put("AuthenType", "5");
  EXPECT_FALSE(Build()->wpaNoneKey);  // not a key from an empty passphrase either
}

TEST_F(ActivationTest, WholeActivationReachesTheCard) {
  Put("SSID", "Office");
  Put("NetworkType", "1");
  Put("AuthenType", "0");
  Put("Encryption", "0");
  Put("WEPKeyUse", "1");
  PutSecret("WEPKey1", "0102030405");
  Put("WirelessMode", "1");
  card.regionSettable = false;
  activation.ApplyAdapterConfiguration(true);
  // One stored key is added, and the three empty slots are removed, so keys from an earlier
  // connection do not remain on the card.
  EXPECT_EQ(transport.CountSets(OID_802_11_ADD_KEY), 1u);
  EXPECT_EQ(transport.CountSets(OID_802_11_REMOVE_KEY), 3u);
  // The rates are sent because the apply was called with true; mode 1 without a TransRate gives
  // the full set.
  ASSERT_NE(transport.LastSet(OID_802_11_DESIRED_RATES), nullptr);
  EXPECT_EQ(transport.LastSet(OID_802_11_DESIRED_RATES)->payload,
            (std::vector<std::uint8_t>{22, 11, 4, 2, 0, 0, 0, 0}));
  // The SSID has to come last, because setting it makes the card associate, and the keys and modes
  // must be in place by then. The transport records the set form of the OID, hence the conversion.
  EXPECT_EQ(transport.sets.back().oid, SetFormOf(OID_802_11_SSID));
  // The test does not start the check itself, so it must have been started by running the
  // activation.
  EXPECT_TRUE(wepCheck.IsActive());
}

}  // namespace
}  // namespace tessaly::profiles
