/*
 * Runs a supplicant session and the card library against a simulated card in the same process, and
 * checks the control-line format by itself. In the fixture, OID sets go straight to the card's
 * Handle, while the library's control lines pass through InProcessLink to ExecuteControlLine. Both
 * act on one card, so tests compare the polled status with its LinkUp. The link also keeps the
 * lines it was given, for tests of what was sent. The PortCommandTest cases use no session: they
 * feed in malformed lines or encode credentials and parse them back.
 */
#include "supplicant/card_supplicant.h"

#include <gtest/gtest.h>

#include <memory>

#include "card/control.h"
#include "card/port_authorization.h"
#include "card/sim_card.h"
#include "card/time_source.h"
#include "dot1x/supplicant_session.h"
#include "driver/oid_catalog.h"
#include "platform/hex_text.h"
#include "profiles/profile_fields.h"
#include "security/key_rules.h"
#include "sim_handshake.h"
#include "support/test_root.h"

namespace tessaly::sim {
namespace {

using namespace tessaly::cardline;

// Names, ciphers and secrets pair with the requests in sim_handshake.h: HomeWPA's tkip with
// TkipEnabled, CorpNet's ccmp with AesEnabled. Changing one side means changing the other.
constexpr char kWorld[] = R"({
  "card": { "mac": "02-54-53-00-00-01" },
  "networks": [
    { "ssid": "HomeWPA", "bssid": "02-00-48-00-00-04", "channel": 3, "signal": -58,
      "security": "wpa-psk", "ciphers": ["tkip"], "passphrase": "tessaly-home" },
    { "ssid": "CorpNet", "bssid": "02-00-43-00-00-07", "channel": 8, "signal": -56,
      "security": "wpa2-eap", "ciphers": ["ccmp"],
      "eap": { "method": "peap", "inner": "mschapv2", "identity": "alice",
               "tunnel_identity": "alice", "tunnel_password": "wonderland" } },
    { "ssid": "Lab", "bssid": "02-00-4C-00-00-0B", "channel": 6, "signal": -60,
      "security": "wpa2-eap", "ciphers": ["ccmp"],
      "eap": { "method": "tls", "identity": "dave" } }
  ]
})";

// The most a profile's 802.1X text holds (127 bytes), all of it multi-byte
// UTF-8, so percent-encoding triples it on the control line.
std::string LongText(std::string_view character) {
  // For a three-byte character the loop stops after 42 of them, at 126 bytes, since 126 + 3 is not
  // below 127. One '~' then fills the text to exactly 127 bytes, which encode to 381 characters.
  std::string text;
  while (text.size() + character.size() < 127) text += character;
  return text + std::string(127 - text.size(), '~');  // percent-encoded too
}
// The two identities use different characters, so mixing up the outer and the tunnel identity
// would show.
const std::string kLongIdentity = LongText("\xE8\xBA\xAB");        // 身
const std::string kLongTunnelIdentity = LongText("\xE4\xBB\xBD");  // 份
// Plain letters are enough, because the password goes on the line as digests, whose size does not
// depend on its length.
const std::string kLongPassword(127, 'p');

Scenario World() {
  // Archive's identities are the longest a profile holds.
  std::string world = kWorld;
  // The last ']' in kWorld closes the networks array, so the new entry lands at its end, with a
  // leading comma. An array placed after networks would break this.
  world.insert(world.rfind(']'), R"(,
    { "ssid": "Archive", "bssid": "02-00-41-00-00-0C", "channel": 11, "signal": -50,
      "security": "wpa2-eap", "ciphers": ["ccmp"],
      "eap": { "method": "peap", "inner": "mschapv2", "identity": ")" +
                                     kLongIdentity + R"(", "tunnel_identity": ")" + kLongTunnelIdentity +
                                     R"(", "tunnel_password": ")" + kLongPassword + R"(" } })");
  Scenario scenario;
  std::string error;
  // EXPECT rather than ASSERT, because ASSERT cannot be used in a function that returns a value.
  EXPECT_TRUE(ParseScenario(world, scenario, error)) << error;
  return scenario;
}

// Executing a control line needs a DevicePresence; this one refuses both removal and insertion.
class NoPresence : public DevicePresence {
 public:
  bool Remove() override { return false; }
  bool Insert() override { return false; }
};

// The card in this process: control lines go straight to its dispatcher.
class InProcessLink : public supplicant::CardLink {
 public:
  // Keeps a reference to the card, which therefore has to outlive the link.
  InProcessLink(SimCard& card, MacAddress mac) : card_(card), mac_(mac) {}
  std::vector<std::string> lines;
  // Lists one card, under the address that CardMac gives the session in the fixture.
  std::vector<Card> ListCards() override { return {{"in-process", "", mac_}}; }
  std::optional<std::string> Control(const Card&, const std::string& line) override {
    // Recorded before execution, so lines the card refuses can be examined too.
    lines.push_back(line);
    ControlReply reply;
    // The reply is encoded and decoded again, so it passes through its text form even though no
    // socket is involved.
    if (!DecodeControlReply(EncodeControlReply(ExecuteControlLine(line, card_, presence_)), reply)) return {};
    // A refused command and an accepted one without reply lines look the same to the library: no
    // answer. Otherwise it gets the first line only.
    if (!reply.ok || reply.lines.empty()) return std::nullopt;
    return reply.lines.front();
  }

 private:
  SimCard& card_;
  MacAddress mac_;
  NoPresence presence_;
};

// Gives the session the card's address directly from the scenario, without an OID query.
class CardMac : public dot1x::CardAddressSource {
 public:
  explicit CardMac(MacAddress mac) : mac_(mac) {}
  bool ReadCardAddress(dot1x::MacAddress& mac) override {
    mac = mac_;
    return true;
  }

 private:
  MacAddress mac_;
};

class SimSupplicantTest : public ::testing::Test {
 protected:
  void SetUp() override {
    session.OpenGlobal();
    ASSERT_TRUE(session.SelectAdapter());
  }
  // The count is taken after both releases, so any context that the session or a test still holds
  // fails the test.
  void TearDown() override {
    session.ReleaseAdapter();
    session.ReleaseGlobal();
    EXPECT_EQ(library.LiveContexts(), 0u);
  }

  // Passes each set to the card as a request with its own copy of the payload; the activation
  // expects success for each one.
  void Activate(const profiles::ConnectRequest& request, bool join = true) {
    testing::StartSimActivation(
        session,
        [this](std::uint32_t oid, std::span<const std::uint8_t> payload) {
          return card.Handle({driver::SetFormOf(oid), {payload.begin(), payload.end()}}).success;
        },
        request, join);
  }
  std::int32_t PollUntilSettled() { return testing::PollUntilSettled(session); }

  testing::TestRoot root;
  ManualTimeSource clock;
  // Members are initialised in this order: the card needs the scenario and the clock, the link
  // needs the card, and the library needs the link. Reordering them would use objects before they
  // exist.
  Scenario scenario = World();
  SimCard card{scenario, clock};
  InProcessLink link{card, scenario.card.mac};
  supplicant::CardSupplicantLibrary library{link};
  CardMac cardMac{scenario.card.mac};
  testing::NoPrompt prompt;
  dot1x::SupplicantSession session{library, cardMac, prompt};
};

TEST_F(SimSupplicantTest, PreSharedKeyOpensThePortOnlyWithTheRightKey) {
  std::string hexKey;
  const auto pmk = security::DerivePassphraseKey("tessaly-home", "HomeWPA");
  ASSERT_TRUE(pmk.has_value());
  // High digit first, so the 32 key bytes become 64 characters. The result is the same key that
  // the passphrase yields, entered in hex.
  for (std::uint8_t b : *pmk) {
    hexKey += platform::UpperHexDigit(b >> 4);
    hexKey += platform::UpperHexDigit(b);
  }
  struct Case {
    std::string key;
    std::int32_t status;
    bool linkUp;
  };
  // The wrong key has the right length and differs in one letter. It follows a success, so it also
  // shows that a new activation takes the earlier link down.
  const Case cases[] = {
      {"tessaly-home", dot1x::AcStatusSuccess, true},
      {"tessaly-hone", dot1x::AcStatus8021xClientPasswordRejected, false},
      {hexKey, dot1x::AcStatusSuccess, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    Activate(testing::HomeWpaRequest(c.key));
    EXPECT_EQ(PollUntilSettled(), c.status);
    EXPECT_EQ(card.LinkUp(), c.linkUp);
  }
}

TEST_F(SimSupplicantTest, PeapOpensThePortWithTheRightTunnelCredentials) {
  struct Case {
    std::string tunnelId, tunnelPassword;
    std::int32_t status;
    bool linkUp;
  };
  // Each failing case changes one field: a wrong password and an unknown tunnel identity have to
  // give different statuses. The first success must not leave the link up for the later cases.
  const Case cases[] = {
      {"alice", "wonderland", dot1x::AcStatusSuccess, true},
      {"alice", "looking-glass", dot1x::AcStatus8021xClientPasswordRejected, false},
      {"mallory", "wonderland", dot1x::AcStatus8021xClientIdentityRejected, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tunnelId + "/" + c.tunnelPassword);
    Activate(testing::CorpNetPeapRequest(c.tunnelId, c.tunnelPassword));
    EXPECT_EQ(PollUntilSettled(), c.status);
    EXPECT_EQ(card.LinkUp(), c.linkUp);
  }
}

TEST_F(SimSupplicantTest, ServerCheckTravelsAndTheSimulatedCardStillJoins) {
  profiles::ConnectRequest request = testing::CorpNetPeapRequest("alice", "wonderland");
  // With a client certificate too: the longest line a tunnelled method sends.
  request.useClientCert = 1;
  request.clientCertLen = 20;
  // The fill covers the whole array; clientCertLen says how many of the bytes count.
  request.clientCertData.fill(0x42);
  request.useServerCert = 1;
  request.serverCertLen = 20;
  request.serverCertData.fill(0x5E);
  request.serverName = "radius.corp.example.com";
  Activate(request);
  const std::int32_t status = PollUntilSettled();
  EXPECT_EQ(status, dot1x::AcStatusSuccess);
  EXPECT_TRUE(card.LinkUp());
  std::string rootHex;
  // Builds the 40 hex digits expected for the 20 root bytes of 0x5E, in the lower case used on the
  // line.
  for (int i = 0; i < 20; ++i) rootHex += "5e";
  // Fatal, because back() on an empty vector is undefined.
  ASSERT_FALSE(link.lines.empty());
  // The server check goes out as four words: ca, the root's thumbprint, the server name and the
  // rule for matching it.
  EXPECT_NE(link.lines.back().find(" ca " + rootHex + " radius.corp.example.com exact"), std::string::npos)
      << link.lines.back();
}

TEST_F(SimSupplicantTest, QueryReportsProgressUntilTheCardJoins) {
  // Without the SSID the card has not joined a network, so the handshake cannot get beyond
  // authenticating.
  Activate(testing::HomeWpaRequest("tessaly-home"), /*join=*/false);
  EXPECT_EQ(session.PollSupplicant().statusNumber, supplicant::kStatusAuthenticating);
  EXPECT_FALSE(card.LinkUp());

  const auto ssid = driver::EncodeSsid(driver::SsidFromText("HomeWPA"));
  card.Handle({driver::SetFormOf(driver::OID_802_11_SSID), {ssid.begin(), ssid.end()}});
  EXPECT_FALSE(card.LinkUp());  // associated, port still closed
  // Setting the SSID only associates; it is this poll that opens the port, as the LinkUp checks on
  // either side show.
  EXPECT_EQ(session.PollSupplicant().statusNumber, dot1x::AcStatusSuccess);
  EXPECT_TRUE(card.LinkUp());
  // Polling again after success has to repeat the outcome, since the tray goes on polling.
  EXPECT_EQ(session.PollSupplicant().statusNumber, dot1x::AcStatusSuccess);

  // Stopping discards the settled outcome, so the next poll reports idle instead of the old
  // success.
  session.StopAuthentication();
  EXPECT_EQ(session.PollSupplicant().statusNumber, supplicant::kStatusIdle);
}

TEST_F(SimSupplicantTest, MissingOuterIdentityIsAskedForAndAnsweredInLeapForm) {
  profiles::ConnectRequest request = testing::CorpNetPeapRequest("alice", "wonderland");
  // The tunnel credentials stay complete; only the outer identity is empty, which is what triggers
  // the request.
  request.id = "";
  Activate(request);
  // Polled by hand, because PollUntilSettled passes over credentials requests and would hide this
  // one.
  const dot1x::PollOutcome first = session.PollSupplicant();
  EXPECT_TRUE(first.credentialsRequest);
  EXPECT_EQ(first.credentialsKind, dot1x::kAcCredentialsIdentity);
  // The session answered the request within that same poll, and its method now reads LEAP although
  // the profile asks for PEAP.
  EXPECT_EQ(session.method(), dot1x::EapMethod::kLeap);
  EXPECT_EQ(PollUntilSettled(), dot1x::AcStatusSuccess);
  EXPECT_TRUE(card.LinkUp());
}

TEST_F(SimSupplicantTest, TlsNetworkAsksForACertificate) {
  profiles::ConnectRequest request;
  request.ssid = driver::SsidFromText("Lab");
  request.authenType = profiles::AuthenticationMode::Wpa2;
  request.encryption = profiles::EncryptionStatus::AesEnabled;
  request.authenProtocol = profiles::Dot1xMethod::Tls;
  request.id = "dave";
  // The first attempt carries no client certificate, so the poll brings a request for TLS
  // credentials and the link stays down.
  Activate(request);
  const dot1x::PollOutcome outcome = session.PollSupplicant();
  EXPECT_TRUE(outcome.credentialsRequest);
  EXPECT_EQ(outcome.credentialsKind, dot1x::kAcCredentialsTls);
  EXPECT_FALSE(card.LinkUp());

  request.useClientCert = 1;
  request.clientCertLen = 20;
  // Lab's entry in the world names no thumbprint to compare with, so arbitrary bytes are enough to
  // join.
  request.clientCertData.fill(0x42);
  Activate(request);
  EXPECT_EQ(PollUntilSettled(), dot1x::AcStatusSuccess);
  EXPECT_TRUE(card.LinkUp());
}

// Covers both ways a secret leaves the profile: the tunnel password of an 802.1X network and the
// passphrase of a pre-shared key network.
TEST_F(SimSupplicantTest, NoSecretTravelsInClear) {
  Activate(testing::CorpNetPeapRequest("alice", "wonderland"));
  PollUntilSettled();
  Activate(testing::HomeWpaRequest("tessaly-home"));
  PollUntilSettled();
  // Without this check the loop would pass unnoticed if no line had been sent at all.
  ASSERT_FALSE(link.lines.empty());
  for (const std::string& line : link.lines) {
    EXPECT_EQ(line.find("wonderland"), std::string::npos) << line;
    EXPECT_EQ(line.find("tessaly-home"), std::string::npos) << line;
  }
}

// Every field at the largest a profile holds, all at once, reaches the card
// on one control line and opens the port.
TEST_F(SimSupplicantTest, TheLargestCredentialsAProfileHoldsReachTheCard) {
  // Uses the Archive network that World adds, whose tunnel identity and password are these same
  // long texts.
  profiles::ConnectRequest request = testing::CorpNetPeapRequest(kLongTunnelIdentity, kLongPassword);
  request.ssid = driver::SsidFromText("Archive");
  request.id = kLongIdentity;
  request.password = kLongPassword;
  request.useClientCert = 1;
  request.clientCertLen = profiles::kMaxThumbprintBytes;
  request.clientCertData.fill(0x42);
  request.useServerCert = 1;
  request.serverCertLen = profiles::kMaxThumbprintBytes;
  request.serverCertData.fill(0x5E);
  // A third character, so the server name cannot be mistaken for either identity.
  request.serverName = LongText("\xE4\xB8\xAD");  // 中
  Activate(request);
  EXPECT_EQ(PollUntilSettled(), dot1x::AcStatusSuccess);
  EXPECT_TRUE(card.LinkUp());
  ASSERT_FALSE(link.lines.empty());
  // The lower bound catches a field that was dropped or shortened, which the upper bound alone
  // would let pass.
  EXPECT_GT(link.lines.back().size(), 1300u) << "not the longest line";
  EXPECT_LE(link.lines.back().size(), kMaxControlLine);
}

// Longer credentials than any profile holds (a caller of the library's own)
// are refused at the first query with a number that says so, never sent.
TEST_F(SimSupplicantTest, CredentialsTooLongForTheControlLineAreRefusedCleanly) {
  using dot1x::AcHandle;
  // These contexts come straight from the library, beside those of the fixture's session. The
  // handles release them at the end of the test, before TearDown counts what is left.
  AcHandle global(library, library.GlobalOpenContext(dot1x::kAcModelName));
  AcHandle iterator(library, library.IterateAdapters(global.get()));
  AcHandle adapter(library, library.IterateAdaptersNext(iterator.get()));
  ASSERT_EQ(library.ContextType(adapter.get()), dot1x::kAcContextAdapter);
  // The identity alone is as long as a whole control line may be, so the line cannot fit once the
  // other words are added.
  const std::string identity(kMaxControlLine, 'a');
  dot1x::AcTunnelCredentials credentials;
  credentials.identity = identity;
  credentials.innerMethod = 3;
  credentials.tunnelUser = "alice";
  credentials.tunnelPassword = "wonderland";
  AcHandle configured(library, library.ContextConfigPeapCredentials(adapter.get(), credentials));
  AcHandle started(library, library.AdapterAuthenticate(adapter.get(), 0));
  AcHandle answer(library, library.AdapterQuery(adapter.get(), 0));
  // Configuring and starting do not reveal the problem; the query gives the number that tells it
  // apart from a rejection by the network.
  EXPECT_EQ(library.StatusNumber(answer.get()), dot1x::kAcStatusCredentialsTooLong);
  // No line at all may have gone out, not even a shortened one.
  EXPECT_TRUE(link.lines.empty());
  EXPECT_FALSE(card.LinkUp());
}

// What a card answers about credentials it cannot hand on becomes a number
// of its own, not a rejection by the network.
TEST(SimSupplicantVerdicts, UnusableCredentialsGetNumbersOfTheirOwn) {
  // Gives the same reply whatever the line says, and lists one card so that the iterator has an
  // adapter to return.
  class ScriptedLink : public supplicant::CardLink {
   public:
    std::string reply;
    std::vector<Card> ListCards() override { return {{"scripted", "", {0x02, 0, 0, 0, 0, 0x01}}}; }
    std::optional<std::string> Control(const Card&, const std::string&) override { return reply; }
  };
  struct Case {
    const char* reply;
    std::int32_t status;
  };
  // The last case is an ordinary rejection, showing that the special numbers do not swallow the
  // usual ones.
  const Case cases[] = {
      {"unusable method", dot1x::kAcStatusMethodNotCarried},
      {"unusable certificate", dot1x::kAcStatusClientCertificateMissing},
      {"rejected password", dot1x::AcStatus8021xClientPasswordRejected},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.reply);
    // A new link and library for each case, so no verdict carries over from the one before.
    ScriptedLink link;
    link.reply = c.reply;
    supplicant::CardSupplicantLibrary library(link);
    using dot1x::AcHandle;
    AcHandle global(library, library.GlobalOpenContext(dot1x::kAcModelName));
    AcHandle iterator(library, library.IterateAdapters(global.get()));
    AcHandle adapter(library, library.IterateAdaptersNext(iterator.get()));
    // No credentials are configured, so the status comes from the scripted reply alone.
    AcHandle started(library, library.AdapterAuthenticate(adapter.get(), 0));
    AcHandle answer(library, library.AdapterQuery(adapter.get(), 0));
    EXPECT_EQ(library.StatusNumber(answer.get()), c.status);
  }
}

TEST(PortCommandTest, MalformedLinesAreRefusedWithoutEchoingThem) {
  ManualTimeSource clock;
  SimCard card(World(), clock);
  // 64 valid hex digits, so the lines that use it unchanged fail because of some other word.
  const std::string digest(64, 'a');
  // The longer lines mostly spoil one thing each: a missing field, an unknown method, an
  // incomplete or non-hex escape, a digest two digits short, an odd number of thumbprint digits,
  // or a wrong word in the server check.
  const std::vector<std::string> bad = {
      "auth",
      "auth open",
      "auth status psk 1234",
      "auth status psk " + std::string(64, 'g'),
      "auth status eap peap 3 alice alice " + digest,
      "auth status eap gssapi 3 alice alice " + digest + " -",
      "auth status eap peap x alice alice " + digest + " -",
      "auth status eap peap 3 al%4 alice " + digest + " -",
      "auth status eap peap 3 al%ZZ alice " + digest + " -",
      "auth status eap peap 3 alice alice " + digest.substr(2) + " -",
      "auth status eap peap 3 alice alice " + digest + " abc",
      "auth status eap peap 3 alice alice " + digest + " - - ca any corp",
      "auth status eap peap 3 alice alice " + digest + " - - cb any corp exact",
      "auth status eap peap 3 alice alice " + digest + " - - ca - corp exact",
      "auth status eap peap 3 alice alice " + digest + " - - ca 5g corp exact",
      "auth status eap peap 3 alice alice " + digest + " - - ca any co%rp exact",
      "auth status eap peap 3 alice alice " + digest + " - - ca any corp prefix",
  };
  NoPresence presence;
  for (const std::string& line : bad) {
    SCOPED_TRACE(line);
    const ControlReply reply = ExecuteControlLine(line, card, presence);
    EXPECT_FALSE(reply.ok);
    EXPECT_FALSE(reply.message.empty());
    // The first 16 digits are enough to recognise the digest, so even a partial echo of that
    // length in the message fails.
    EXPECT_EQ(reply.message.find(digest.substr(0, 16)), std::string::npos);
  }
  // None of the refused lines may have opened the port along the way.
  EXPECT_FALSE(card.LinkUp());
}

// The longest credentials the utility can send: three 127-byte texts that
// triple in encoding, every digest and both thumbprints, the longer rule.
TEST(PortCommandTest, TheLongestCredentialsFitOneControlLine) {
  PortCredentials credentials;
  credentials.method = PortMethod::Peap;
  credentials.innerMethod = 6;
  credentials.identity = kLongIdentity;
  credentials.user = kLongTunnelIdentity;
  credentials.passwordDigest = PasswordDigest(kLongPassword);
  credentials.ntPasswordHash = NtPasswordHash(kLongPassword);
  credentials.clientThumbprint = std::vector<std::uint8_t>(63, 0x42);
  // Both thumbprints are longer than what is sent and get cut. The name is all spaces, each of
  // which becomes three characters.
  credentials.serverCheck =
      ServerCheck{std::vector<std::uint8_t>(63, 0x5E), std::string(127, ' '), ServerNameRule::DomainSuffix};
  const std::string line = PortStatusLine(credentials);
  // The three texts take 3 x 381 = 1143 characters; the other 263 hold the digests, the cut
  // thumbprints, the short words and the spaces between them.
  EXPECT_EQ(line.size(), 1406u);  // as the limit's comment counts it
  EXPECT_LE(line.size(), kMaxControlLine);
  const std::vector<std::string> words = SplitWords(line);
  PortCredentials parsed;
  std::string error;
  // The parser takes the words after "auth status", so the first two are dropped.
  ASSERT_TRUE(ParsePortCredentials({words.begin() + 2, words.end()}, parsed, error)) << error;
  EXPECT_EQ(parsed.identity, kLongIdentity);
  EXPECT_EQ(parsed.user, kLongTunnelIdentity);
  // The spaces come back intact, which shows they were encoded; left plain, they would have been
  // split as word gaps.
  EXPECT_EQ(parsed.serverCheck->serverName, std::string(127, ' '));
}

TEST(PortCommandTest, CredentialsSurviveTheLineEncoding) {
  PortCredentials credentials;
  credentials.method = PortMethod::Ttls;
  credentials.innerMethod = 4;
  // The space has to be encoded, or the identity would be split into two words and shift the
  // fields after it.
  credentials.identity = "anonymous user@realm";
  // A lone hyphen also marks an absent field on the line, so a user of that name has to come back
  // as text and not as nothing.
  credentials.user = "-";
  credentials.passwordDigest = PasswordDigest("pw");
  credentials.clientThumbprint = std::vector<std::uint8_t>(40, 0x5A);
  const std::vector<std::string> words = SplitWords(PortStatusLine(credentials));
  // Stepping past the first two words is valid only if they exist.
  ASSERT_GT(words.size(), 2u);
  PortCredentials parsed;
  std::string error;
  ASSERT_TRUE(ParsePortCredentials({words.begin() + 2, words.end()}, parsed, error)) << error;
  EXPECT_EQ(parsed.method, PortMethod::Ttls);
  EXPECT_EQ(parsed.innerMethod, 4);
  EXPECT_EQ(parsed.identity, credentials.identity);
  EXPECT_EQ(parsed.user, "-");
  EXPECT_EQ(parsed.passwordDigest, credentials.passwordDigest);
  // The 40 bytes given come back cut to the sent maximum, so a round trip does not preserve longer
  // thumbprints.
  EXPECT_EQ(parsed.clientThumbprint, std::vector<std::uint8_t>(kMaxSentThumbprintBytes, 0x5A));
}

TEST(PortCommandTest, KeysGoAsLowerCaseHexAndMethodNamesIgnoreCase) {
  PortCredentials credentials;
  credentials.method = PortMethod::Psk;
  credentials.pmk.fill(0xAB);
  // EncodePortCredentials gives the credentials alone, without the "auth status" that
  // PortStatusLine puts in front.
  std::string expected = "psk ";
  for (int i = 0; i < 32; ++i) expected += "ab";
  EXPECT_EQ(EncodePortCredentials(credentials), expected);
  EXPECT_EQ(PortMethodOfName("PEAP"), PortMethod::Peap);
  EXPECT_EQ(PortMethodOfName("Ttls"), PortMethod::Ttls);
  // A trailing space is not trimmed, so the name is unknown and gives None.
  EXPECT_EQ(PortMethodOfName("peap "), PortMethod::None);
}

TEST(PortCommandTest, ServerCheckSurvivesTheLineEncoding) {
  struct Case {
    const char* name;
    std::optional<NtHash> hash;
    std::optional<ServerCheck> check;
  };
  // Hash and check are each optional, so the line has to keep their places: a check without a hash
  // must not be read as the hash. An empty root stands for any root, and an empty name has to stay
  // empty.
  const std::vector<Case> cases = {
      {"neither", std::nullopt, std::nullopt},
      {"hash only", NtPasswordHash("pw"), std::nullopt},
      {"check without hash", std::nullopt, ServerCheck{{0x5E, 0x01}, "radius.corp", ServerNameRule::Exact}},
      {"any root, suffix", NtPasswordHash("pw"), ServerCheck{{}, "corp example", ServerNameRule::DomainSuffix}},
      {"no name", NtPasswordHash("pw"), ServerCheck{std::vector<std::uint8_t>(20, 0xC4), "", ServerNameRule::Exact}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PortCredentials credentials;
    credentials.method = PortMethod::Peap;
    credentials.identity = "alice";
    credentials.ntPasswordHash = c.hash;
    credentials.serverCheck = c.check;
    const std::vector<std::string> words = SplitWords(PortStatusLine(credentials));
    PortCredentials parsed;
    std::string error;
    ASSERT_TRUE(ParsePortCredentials({words.begin() + 2, words.end()}, parsed, error)) << error;
    // Compared as optionals, so a field that was absent has to come back absent and not as an
    // empty value.
    EXPECT_EQ(parsed.ntPasswordHash, c.hash);
    EXPECT_EQ(parsed.serverCheck, c.check);
  }
}

}  // namespace
}  // namespace tessaly::sim
