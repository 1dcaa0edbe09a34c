/*
 * Sends the bridge the queries, sets and control lines that a card receives, with the supplicant
 * played by a table of replies and the system by a fake. A test edits the replies or the system,
 * calls Refresh so that the bridge reads them, and then checks the answers. What the bridge sent
 * is checked on the recorded commands: a test notes their number first and looks only at what came
 * after. Credentials go in as "auth status" lines, whose answer tells how far the join has come.
 */
#include "wifi/wifi_bridge.h"

#include <gtest/gtest.h>

#include <openssl/pem.h>
#include <openssl/x509.h>

#include <cstdio>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <thread>

#include "dot1x/certificates.h"
#include "driver/oid_catalog.h"
#include "platform/byte_order.h"
#include "scanlist/bss_list.h"
#include "simcard/card_harness.h"
#include "support/test_certs.h"
#include "support/test_root.h"
#include "wifid/fake_system.h"

namespace tessaly::wifi {
namespace {

using namespace tessaly::driver;
using Payload = std::vector<std::uint8_t>;

// The supplicant as a table of replies; every command is recorded. Commands
// that change the configuration answer OK unless told otherwise.
class FakeWpa final : public WpaControl {
 public:
  // The command is recorded before anything else, so tries on an unreachable supplicant are logged
  // too. An exact entry in replies comes before the built-in answers: with replies["SCAN"] set to
  // FAIL-BUSY, the OK for SCAN no longer applies. A query without an entry, such as SIGNAL_POLL,
  // gets UNKNOWN COMMAND.
  std::optional<std::string> Request(std::string_view command) override {
    const std::string c(command);
    commands.push_back(c);
    if (!reachable) return std::nullopt;
    if (const auto it = replies.find(c); it != replies.end()) return it->second;
    // Numbers are not used twice, even after a block is removed, so the newest block is nextId -
    // 1.
    if (c == "ADD_NETWORK") return std::to_string(nextId++) + "\n";
    for (const char* prefix :
         {"SET_NETWORK", "SELECT_NETWORK", "REMOVE_NETWORK", "DISABLE_NETWORK", "DISCONNECT", "SCAN"}) {
      if (c.rfind(prefix, 0) == 0) return std::string("OK\n");
    }
    return std::string("UNKNOWN COMMAND\n");
  }
  // Returns a copy, which later commands do not change; from must not be greater than the number
  // of commands so far.
  std::vector<std::string> Since(std::size_t from) const {
    return std::vector<std::string>(commands.begin() + static_cast<std::ptrdiff_t>(from), commands.end());
  }

  // The bridge takes this text over as the view's unreachableReason.
  std::string LastFailure() const override { return reachable ? "" : "nothing at /run/wpa/wlan0"; }

  bool reachable = true;
  int nextId = 0;
  std::map<std::string, std::string> replies;
  std::vector<std::string> commands;
};

using testing::FakeSystem;

// The SSID holds a backslash, an x and two digits as text, the way the supplicant writes an
// unprintable byte. The bridge has to turn these four characters back into the one byte 0x01.
constexpr const char* kConnected =
    "bssid=02:00:00:00:01:00\nfreq=2437\nssid=Office\\x01\nid=0\nmode=station\nwpa_state=COMPLETED\n";

Payload U32(std::uint32_t v) {
  Payload p(4);
  WriteU32Le(p, 0, v);
  return p;
}

Payload SsidPayload(const std::string& text) {
  const auto record = EncodeSsid(SsidFromText(text));
  return Payload(record.begin(), record.end());
}

class WifiBridgeTest : public ::testing::Test {
 protected:
  WifiBridgeTest() {
    wpa.replies["STATUS"] = "wpa_state=DISCONNECTED\n";
    std::filesystem::create_directories(root / "run");  // as the bridge's program makes it
  }

  bool Set(std::uint32_t oid, Payload payload) { return bridge.Handle({SetFormOf(oid), std::move(payload)}).success; }
  // The request carries a zeroed buffer of room bytes, and the answer has to fit in it. A refusal
  // gives nullopt, so a test that writes *Query(...) relies on the query succeeding.
  std::optional<Payload> Query(std::uint32_t oid, std::size_t room = 65536) {
    const auto answer = bridge.Handle({oid, Payload(room, 0)});
    if (!answer.success) return std::nullopt;
    return answer.payload;
  }
  // Puts the first line of a good reply and the message of a failed one into one string, so a test
  // compares one value. A good reply without a line would throw at at(0).
  std::string Port(const std::string& line) {
    const cardline::ControlReply reply = bridge.HandleControlLine(line);
    return reply.ok ? reply.lines.at(0) : "ERROR " + reply.message;
  }

  // Starts an 802.1X activation of CorpNet in a block of its own.
  void JoinCorpNet() {
    // The SSID goes last because setting it starts the join with the modes set so far. A failed
    // ASSERT_TRUE leaves only this helper; the calling test runs on.
    bridge.Refresh();
    ASSERT_TRUE(Set(OID_802_11_AUTHENTICATION_MODE, U32(kAuthWpa2)));
    ASSERT_TRUE(Set(OID_802_11_ENCRYPTION_STATUS, U32(kEncAesEnabled)));
    ASSERT_TRUE(Set(OID_802_11_SSID, SsidPayload("CorpNet")));
  }
  // The space after the command name keeps the match to the whole name, whatever block number
  // follows.
  bool Selected(std::size_t from) const {
    const auto sent = wpa.Since(from);
    return std::any_of(sent.begin(), sent.end(),
                       [](const std::string& command) { return command.rfind("SELECT_NETWORK ", 0) == 0; });
  }
  bool Sent(std::size_t from, const std::string& command) const {
    const auto sent = wpa.Since(from);
    return std::find(sent.begin(), sent.end(), command) != sent.end();
  }

  // The bridge is built from the members above it, so it stays last: it is then created after them
  // and destroyed before them.
  FakeWpa wpa;
  FakeSystem system;
  tessaly::testing::TestRoot root;
  std::filesystem::path privateFolder = root / "run" / "wifid-wlan0";
  WifiBridge bridge{wpa, system, privateFolder};
};

TEST_F(WifiBridgeTest, NotReadyWithoutItsSupplicant) {
  wpa.reachable = false;
  bridge.Refresh();
  // Without a supplicant even the card's own address is refused: the card as a whole reads as not
  // ready.
  EXPECT_FALSE(Query(OID_GEN_MEDIA_CONNECT_STATUS));
  EXPECT_FALSE(Query(OID_802_3_CURRENT_ADDRESS));
  EXPECT_FALSE(Set(OID_802_11_BSSID_LIST_SCAN, {}));
  EXPECT_EQ(bridge.View().unreachableReason, "nothing at /run/wpa/wlan0") << "why, for the bridge to say";
  wpa.reachable = true;
  // An empty reply did arrive, unlike the nullopt of an unreachable supplicant, so the reason is
  // the bridge's own and not LastFailure.
  wpa.replies["STATUS"] = "";
  bridge.Refresh();
  EXPECT_EQ(bridge.View().unreachableReason, "an empty reply to STATUS");
  wpa.replies["STATUS"] = "wpa_state=DISCONNECTED\n";
  bridge.Refresh();
  EXPECT_EQ(Query(OID_GEN_MEDIA_CONNECT_STATUS), U32(kMediaDisconnected));
  EXPECT_EQ(bridge.View().unreachableReason, "");
}

TEST_F(WifiBridgeTest, OpenActivationSelectsOneBlockAndStatusFollowsTheSupplicant) {
  bridge.Refresh();
  // Taken after Refresh, so the STATUS it asked is not part of the list below.
  const std::size_t from = wpa.commands.size();
  ASSERT_TRUE(Set(OID_802_11_INFRASTRUCTURE_MODE, U32(kNetworkInfrastructure)));
  ASSERT_TRUE(Set(OID_802_11_AUTHENTICATION_MODE, U32(kAuthOpen)));
  ASSERT_TRUE(Set(OID_802_11_ENCRYPTION_STATUS, U32(kEncDisabled)));
  ASSERT_TRUE(Set(OID_802_11_SSID, SsidPayload("Lobby")));
  // The whole traffic of the four sets, in order. The SSID travels as hex (4c6f626279 is "Lobby"),
  // so any byte can stand in it. SELECT_NETWORK must come last, since the supplicant starts
  // joining with what the block holds by then.
  EXPECT_EQ(wpa.Since(from), (std::vector<std::string>{
                                 "DISCONNECT",
                                 "ADD_NETWORK",
                                 "SET_NETWORK 0 ssid 4c6f626279",
                                 "SET_NETWORK 0 mode 0",
                                 "SET_NETWORK 0 scan_ssid 1",
                                 "SET_NETWORK 0 key_mgmt NONE",
                                 "SET_NETWORK 0 auth_alg OPEN",
                                 "SELECT_NETWORK 0",
                             }));
  // This code follows the state of the join: 1 here before the connection, 0 once connected below.
  // Other tests expect 10 after 802.1X, 3 with the radio switched off and 2 with the hardware
  // switch off.
  EXPECT_EQ(Query(OID_CARD_EXTRA_INFO), U32(1));

  wpa.replies["STATUS"] = kConnected;
  // A NOISE of 9999 means that there is no reading; the bridge then reports -95, as checked below.
  wpa.replies["SIGNAL_POLL"] = "RSSI=-41\nLINKSPEED=54\nNOISE=9999\nFREQUENCY=2437\n";
  system.counters.rxPackets = 120;
  system.counters.txBytes = 5000;
  bridge.Refresh();
  EXPECT_EQ(Query(OID_GEN_MEDIA_CONNECT_STATUS), U32(kMediaConnected));
  EXPECT_EQ(Query(OID_802_11_BSSID), (Payload{0x02, 0, 0, 0, 0x01, 0}));
  // The length is given so that the string is exactly the six letters and the byte 0x01.
  EXPECT_EQ(Query(OID_802_11_SSID), SsidPayload(std::string("Office\x01", 7)));
  EXPECT_EQ(ReadI32Le(*Query(OID_802_11_RSSI), 0), -41);
  // The supplicant gives 2437 MHz, the record holds kHz.
  EXPECT_EQ(DecodeConfiguration(*Query(OID_802_11_CONFIGURATION)).dsConfigKhz, 2437000u);
  const auto link = DecodeLinkStatus(*Query(OID_CARD_LINK_STATUS));
  // The rate counts in steps of half a megabit: 54 Mbit/s reads as 108.
  EXPECT_EQ(link.txRate, 108u);
  EXPECT_EQ(link.txByteCount, 5000u);
  EXPECT_EQ(Query(OID_CARD_RX_RATE_INDEX), U32(11));
  EXPECT_EQ(Query(OID_CARD_NOISE_LEVEL), U32(static_cast<std::uint32_t>(-95 + kNoiseOffsetDbm)));
  EXPECT_EQ(Query(OID_GEN_RCV_OK), U32(120));
  EXPECT_EQ(Query(OID_CARD_EXTRA_INFO), U32(0));
  // A counter reset starts the frame counts again; the byte counts run on.
  ASSERT_TRUE(Set(OID_CARD_RESET_COUNTERS, {}));
  // The reset took 120 as the new zero, so 125 packets now read as 5.
  system.counters.rxPackets = 125;
  bridge.Refresh();
  EXPECT_EQ(Query(OID_GEN_RCV_OK), U32(5));
  EXPECT_EQ(DecodeStatistics(*Query(OID_802_11_STATISTICS)).receivedFragmentCount, 5u);
  // A buffer too small for the answer is refused.
  EXPECT_FALSE(Query(OID_802_11_BSSID, 4));
}

// A reading no radio gives (beyond a byte of dBm, beyond 32 bits) counts as
// none, and never overflows the quality or noise the card reports.
TEST_F(WifiBridgeTest, SignalReadingsOutsideAByteOfDbmCountAsNone) {
  // What SIGNAL_POLL says and what the card must then report. An RSSI that counts as none reads as
  // -100 with quality 0; a noise that counts as none reads as -95 and leaves RSSI and quality as
  // they are.
  struct Case {
    const char* name;
    const char* signalPoll;
    std::int32_t rssi;
    std::uint32_t quality;
    std::int32_t noise;
  };
  // The limits 127 and -128 are still taken, -129 is not. 4294967228 is 2^32 - 68: cut to 32 bits
  // it would pass for a plausible -68, so the expected -100 shows that the range is checked on the
  // whole number.
  const Case cases[] = {
      {"plain readings", "RSSI=-68\nNOISE=-90\n", -68, 45, -90},
      {"strongest byte", "RSSI=127\nNOISE=-128\n", 127, 75, -128},
      {"RSSI at the 32-bit limit", "RSSI=2147483647\nNOISE=-90\n", -100, 0, -90},
      {"RSSI beyond 32 bits", "RSSI=4294967228\nNOISE=-90\n", -100, 0, -90},
      {"RSSI below a byte", "RSSI=-129\nNOISE=-90\n", -100, 0, -90},
      {"noise at the 32-bit limit", "RSSI=-68\nNOISE=2147483647\n", -68, 45, -95},
      {"noise at the lower limit", "RSSI=-68\nNOISE=-2147483648\n", -68, 45, -95},
      {"no noise reading", "RSSI=-68\nNOISE=9999\n", -68, 45, -95},
  };
  // The signal matters only on a connection; with this STATUS each Refresh asks SIGNAL_POLL too.
  wpa.replies["STATUS"] = kConnected;
  for (const Case& c : cases) {
    wpa.replies["SIGNAL_POLL"] = std::string(c.signalPoll) + "LINKSPEED=54\n";
    bridge.Refresh();
    EXPECT_EQ(ReadI32Le(*Query(OID_802_11_RSSI), 0), c.rssi) << c.name;
    EXPECT_EQ(DecodeLinkStatus(*Query(OID_CARD_LINK_STATUS)).channelQuality, c.quality) << c.name;
    // Noise is negative but reported unsigned, so the expected value is shifted by kNoiseOffsetDbm
    // first.
    EXPECT_EQ(Query(OID_CARD_NOISE_LEVEL), U32(static_cast<std::uint32_t>(c.noise + kNoiseOffsetDbm))) << c.name;
  }
}

TEST_F(WifiBridgeTest, WpaKeyComesFromTheSupplicantLibraryAndARefusalStaysDisconnected) {
  bridge.Refresh();
  ASSERT_TRUE(Set(OID_802_11_AUTHENTICATION_MODE, U32(kAuthWpa2Psk)));
  ASSERT_TRUE(Set(OID_802_11_ENCRYPTION_STATUS, U32(kEncAesEnabled)));
  ASSERT_TRUE(Set(OID_802_11_SSID, SsidPayload("OfficeWPA2")));
  // The block is filled in but not selected: without its key the join would be bound to fail. The
  // port already answers "associating" all the same.
  EXPECT_EQ(std::count(wpa.commands.begin(), wpa.commands.end(), "SELECT_NETWORK 0"), 0);
  EXPECT_EQ(Port("auth status"), "associating");

  cardline::PortCredentials psk;
  psk.method = cardline::PortMethod::Psk;
  // 32 bytes of 0x11 are written as 64 digits 1 in the command below.
  psk.pmk.fill(0x11);
  const std::string line = cardline::PortStatusLine(psk);
  std::size_t from = wpa.commands.size();
  EXPECT_EQ(Port(line), "associating");
  // The key goes into the block that the SSID set has already made, before it is selected; no
  // second ADD_NETWORK is sent.
  EXPECT_EQ(wpa.Since(from),
            (std::vector<std::string>{"SET_NETWORK 0 psk " + std::string(64, '1'), "SELECT_NETWORK 0"}));
  // The same key again is not sent again; the bridge only looks.
  from = wpa.commands.size();
  EXPECT_EQ(Port(line), "associating");
  EXPECT_EQ(wpa.Since(from), (std::vector<std::string>{"LIST_NETWORKS"}));

  // [TEMP-DISABLED] is how the supplicant marks a network whose authentication failed. The bridge
  // takes it as a refusal of the key and disables the block, so that the supplicant does not go on
  // trying the same key.
  wpa.replies["LIST_NETWORKS"] = "network id / ssid / bssid / flags\n0\tOfficeWPA2\tany\t[TEMP-DISABLED]\n";
  bridge.Refresh();
  EXPECT_EQ(wpa.commands.back(), "DISABLE_NETWORK 0");
  // The same key does not start another try once it was refused; the port goes on reporting the
  // refusal.
  EXPECT_EQ(Port(line), "rejected password");
  EXPECT_EQ(Query(OID_GEN_MEDIA_CONNECT_STATUS), U32(kMediaDisconnected));

  wpa.replies["STATUS"] = kConnected;
  // Another key starts a new try. STATUS already says connected, but the port answers from the
  // last view, so "accepted" comes only after the next Refresh. LIST_NETWORKS still carries its
  // flag then: a completed connection counts for more.
  psk.pmk.fill(0x22);
  EXPECT_EQ(Port(cardline::PortStatusLine(psk)), "associating");
  bridge.Refresh();
  EXPECT_EQ(Port(cardline::PortStatusLine(psk)), "accepted");
  // Two digits where 64 are needed: the line is refused as malformed, not answered as a wrong
  // password.
  EXPECT_EQ(Port("auth status psk 12"), "ERROR psk wants 64 hex digits");
  EXPECT_EQ(Port("trace"), "ERROR this card takes only: auth status [credentials]");
}

TEST_F(WifiBridgeTest, EightOhTwoDotOneXAsksForCredentialsThenReportsEapSuccess) {
  bridge.Refresh();
  ASSERT_TRUE(Set(OID_802_11_AUTHENTICATION_MODE, U32(kAuthWpa2)));
  ASSERT_TRUE(Set(OID_802_11_ENCRYPTION_STATUS, U32(kEncAesEnabled)));
  ASSERT_TRUE(Set(OID_802_11_SSID, SsidPayload("CorpNet")));
  // Unlike a missing key, missing 802.1X credentials are asked for by the name of the method.
  EXPECT_EQ(Port("auth status"), "needs peap");
  cardline::PortCredentials peap;
  peap.method = cardline::PortMethod::Peap;
  peap.innerMethod = 3;
  peap.identity = "alice";
  peap.user = "alice";
  // The port gets a digest and the NT hash of the password, not its text.
  peap.passwordDigest = cardline::PasswordDigest("wonderland");
  peap.ntPasswordHash = cardline::NtPasswordHash("wonderland");
  EXPECT_EQ(Port(cardline::PortStatusLine(peap)), "associating");
  EXPECT_EQ(wpa.commands.back(), "SELECT_NETWORK 0");
  wpa.replies["STATUS"] = kConnected;
  bridge.Refresh();
  EXPECT_EQ(Port(cardline::PortStatusLine(peap)), "accepted");
  // 10 and not 0, as after the open join: this connection came about through 802.1X.
  EXPECT_EQ(Query(OID_CARD_EXTRA_INFO), U32(10));
}

TEST_F(WifiBridgeTest, ServerCheckJoinsOnlyWithItsTrustedRoot) {
  namespace tt = tessaly::testing;
  // The bridge looks for trusted roots in this folder of the test's own root.
  std::filesystem::create_directories(root / "certs/root");
  const tt::Key key = tt::NewKey();
  const tt::Cert ca = tt::MakeCert(key.get(), "Corp Root");
  // A certificate is named by the SHA-1 of what WritePem returns; the profile carries this print,
  // not a file name.
  const auto print = tt::Sha1(tt::WritePem(root / "certs/root/corp.pem", ca.get()));
  bridge.Refresh();
  ASSERT_TRUE(Set(OID_802_11_AUTHENTICATION_MODE, U32(kAuthWpa2)));
  ASSERT_TRUE(Set(OID_802_11_ENCRYPTION_STATUS, U32(kEncAesEnabled)));
  ASSERT_TRUE(Set(OID_802_11_SSID, SsidPayload("CorpNet")));
  cardline::PortCredentials peap;
  peap.method = cardline::PortMethod::Peap;
  peap.innerMethod = 3;
  peap.identity = "alice";
  peap.ntPasswordHash = cardline::NtPasswordHash("wonderland");

  // A root the store does not hold: refused, never joined unchecked.
  peap.serverCheck =
      cardline::ServerCheck{std::vector<std::uint8_t>(20, 0x11), "radius.corp", cardline::ServerNameRule::Exact};
  // The 20 bytes of 0x11 have the length of a SHA-1 but match no certificate in the store, so the
  // check the profile asks for cannot be set up.
  std::size_t from = wpa.commands.size();
  EXPECT_EQ(Port(cardline::PortStatusLine(peap)), "rejected password");
  for (const std::string& sent : wpa.Since(from)) EXPECT_EQ(sent.find("SELECT_NETWORK"), std::string::npos) << sent;

  // The right root: written alone for the supplicant, and the block is selected.
  peap.serverCheck->rootThumbprint = print;
  from = wpa.commands.size();
  EXPECT_EQ(Port(cardline::PortStatusLine(peap)), "associating");
  const auto sent = wpa.Since(from);
  // Paths and names go to the supplicant as hex, like the SSID, so the test looks for the hex
  // text.
  const std::string caHex = HexText((privateFolder / "ca.pem").string());
  EXPECT_NE(std::find(sent.begin(), sent.end(), "SET_NETWORK 0 ca_cert " + caHex), sent.end());
  EXPECT_NE(std::find(sent.begin(), sent.end(), "SET_NETWORK 0 domain_match " + HexText("radius.corp")), sent.end());
  EXPECT_EQ(sent.back(), "SELECT_NETWORK 0");
  EXPECT_EQ(dot1x::ListCertFolder(privateFolder).size(), 1u);  // only ca.pem, holding the one root
}

// run/ may be written by others: a link planted where the bridge keeps the
// supplicant's files never makes root write through it.
TEST_F(WifiBridgeTest, FilesForTheSupplicantNeverFollowAPlantedLink) {
  namespace tt = tessaly::testing;
  std::filesystem::create_directories(root / "certs/root");
  const tt::Key key = tt::NewKey();
  const tt::Cert ca = tt::MakeCert(key.get(), "Corp Root");
  const auto print = tt::Sha1(tt::WritePem(root / "certs/root/corp.pem", ca.get()));
  const std::filesystem::path victim = root / "victim";
  { std::ofstream(victim) << "precious"; }
  std::filesystem::create_directories(root / "elsewhere");
  // Possible only because nothing has made the private folder yet: the fixture creates just run/,
  // and create_symlink fails on a name that exists.
  std::filesystem::create_symlink(root / "elsewhere", privateFolder);
  // Where the file lay before it had a folder of its own.
  std::filesystem::create_symlink(victim, root / "run" / "wifid-wlan0-ca.pem");
  std::filesystem::create_symlink(victim, root / "run" / "wifid-wlan0-ca.pem.new");
  JoinCorpNet();
  cardline::PortCredentials peap;
  peap.method = cardline::PortMethod::Peap;
  peap.innerMethod = 3;
  peap.identity = "alice";
  peap.ntPasswordHash = cardline::NtPasswordHash("wonderland");
  // The empty name leaves the server's name open; only the root is checked, so everything depends
  // on ca.pem being written.
  peap.serverCheck = cardline::ServerCheck{print, "", cardline::ServerNameRule::Exact};

  // The folder is a link: nothing is written, and the block is never selected unchecked.
  std::size_t from = wpa.commands.size();
  EXPECT_EQ(Port(cardline::PortStatusLine(peap)), "rejected password");
  EXPECT_FALSE(Selected(from));
  // The link leads to this folder, so a file in it would mean that the bridge wrote through the
  // link.
  EXPECT_TRUE(std::filesystem::is_empty(root / "elsewhere"));

  // A folder of our own, with links planted at its file and the file's temporary name.
  std::filesystem::remove(privateFolder);
  // The remove above took away the link itself, not the folder it points to.
  std::filesystem::create_directory(privateFolder);
  std::filesystem::create_symlink(victim, privateFolder / "ca.pem");
  std::filesystem::create_symlink(victim, privateFolder / "ca.pem.new");
  from = wpa.commands.size();
  // The credentials are those refused a moment ago: this refusal does not stick, and once the file
  // can be written the same line starts the join.
  EXPECT_EQ(Port(cardline::PortStatusLine(peap)), "associating");
  EXPECT_TRUE(Selected(from));
  std::ifstream in(victim);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "precious");
  // The planted link was replaced by a real file, not written through, which is why victim still
  // holds its text.
  EXPECT_FALSE(std::filesystem::is_symlink(privateFolder / "ca.pem"));
  EXPECT_EQ(dot1x::ListCertFolder(privateFolder).size(), 1u);
  // The folder was made above with default permissions, so the bridge itself narrowed it to its
  // owner.
  EXPECT_EQ(std::filesystem::status(privateFolder).permissions(), std::filesystem::perms::owner_all);
}

// EAP-TLS proves itself with the client certificate the profile names: the
// bridge finds it with its key in the personal store and hands both over.
TEST_F(WifiBridgeTest, TlsHandsTheClientCertificateAndItsKeyToTheSupplicant) {
  namespace tt = tessaly::testing;
  const tt::Key caKey = tt::NewKey();
  const tt::Cert ca = tt::MakeCert(caKey.get(), "Corp Root");
  const tt::Key key = tt::NewKey();
  const tt::Cert cert = tt::MakeCert(key.get(), "dave", ca.get(), caKey.get(), 2);
  // Both keyless and locked are made for this key. That makes key, written beside keyless below, a
  // real key but the wrong one.
  const tt::Key otherKey = tt::NewKey();
  const tt::Cert keyless = tt::MakeCert(otherKey.get(), "erin", ca.get(), caKey.get(), 3);
  const tt::Cert locked = tt::MakeCert(otherKey.get(), "frank", ca.get(), caKey.get(), 4);
  // A write function puts one kind of file into the store and returns the bytes whose SHA-1 names
  // the certificate; usable tells whether the bridge can get a matching key out of it.
  struct Case {
    const char* name;
    std::function<std::vector<std::uint8_t>(const std::filesystem::path& store)> write;
    bool usable;
  };
  const std::vector<Case> cases = {
      {"PEM with its key",
       [&](const auto& store) { return tt::WritePemWithKey(store / "dave.pem", cert.get(), key.get()); }, true},
      {"PKCS#12 without a password",
       [&](const auto& store) { return tt::WritePkcs12(store / "dave.p12", cert.get(), key.get(), "dave", nullptr); },
       true},
      {"a certificate without its key",
       [&](const auto& store) { return tt::WritePem(store / "erin.pem", keyless.get()); }, false},
      {"a key of another certificate",
       [&](const auto& store) { return tt::WritePemWithKey(store / "erin.pem", keyless.get(), key.get()); }, false},
      {"PKCS#12 with a password",
       [&](const auto& store) {
         return tt::WritePkcs12(store / "frank.p12", locked.get(), otherKey.get(), "frank", "secret");
       },
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case starts with an empty store, so that no key left by an earlier case can make an
    // unusable certificate work.
    std::filesystem::remove_all(root / "certs/my");
    std::filesystem::create_directories(root / "certs/my");
    const auto print = tt::Sha1(c.write(root / "certs/my"));
    // Every case sets the SSID again and so gets a new block, whose number is worked out below as
    // nextId - 1.
    JoinCorpNet();
    cardline::PortCredentials tls;
    tls.method = cardline::PortMethod::Tls;
    tls.identity = "dave";
    tls.clientThumbprint = print;
    const std::size_t from = wpa.commands.size();
    EXPECT_EQ(Port(cardline::PortStatusLine(tls)), c.usable ? "associating" : "unusable certificate");
    EXPECT_EQ(Selected(from), c.usable);
    // The private folder is not looked at for a refused certificate; it may still hold the files
    // of an earlier case.
    if (!c.usable) continue;
    const std::string certPath = (privateFolder / "client.pem").string();
    const std::string keyPath = (privateFolder / "client.key").string();
    const std::string block = "SET_NETWORK " + std::to_string(wpa.nextId - 1) + " ";
    EXPECT_TRUE(Sent(from, block + "eap TLS"));
    EXPECT_TRUE(Sent(from, block + "identity " + HexText("dave")));
    EXPECT_TRUE(Sent(from, block + "client_cert " + HexText(certPath)));
    EXPECT_TRUE(Sent(from, block + "private_key " + HexText(keyPath)));
    const auto written = dot1x::ListCertFolder(privateFolder);
    ASSERT_FALSE(written.empty());
    EXPECT_EQ(written.front().thumbprint, print);
    // The key may be read and written by its owner only.
    EXPECT_EQ(std::filesystem::status(keyPath).permissions(),
              std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    // The key written is the certificate's own.
    std::unique_ptr<FILE, int (*)(FILE*)> keyFile(std::fopen(keyPath.c_str(), "r"), std::fclose);
    ASSERT_TRUE(keyFile);
    const tt::Key read(PEM_read_PrivateKey(keyFile.get(), nullptr, nullptr, nullptr));
    ASSERT_TRUE(read);
    // 1 means that the key read back belongs to the certificate's public key.
    EXPECT_EQ(X509_check_private_key(cert.get(), read.get()), 1);
  }
}

// Credentials a real card's supplicant cannot use are answered as such at
// once, never sent on to end up as a "rejected password".
TEST_F(WifiBridgeTest, CredentialsTheSupplicantCannotUseAreAnsweredAsSuch) {
  // One set of credentials and the answer the port must give; inner is the number of the method
  // used inside PEAP or TTLS.
  struct Case {
    const char* name;
    cardline::PortMethod method;
    int inner;
    std::vector<std::uint8_t> clientThumbprint;
    const char* answer;
  };
  // The same inner number can mean something else under another outer method, so the two are
  // judged together. The last case is the counterpart: with the same user and hash but a usable
  // method, the join goes on.
  const std::vector<Case> cases = {
      {"EAP-MD5", cardline::PortMethod::Md5, 0, {}, "unusable method"},
      {"PEAP with a token card", cardline::PortMethod::Peap, 6, {}, "unusable method"},
      {"PEAP with TLS inside", cardline::PortMethod::Peap, 5, {}, "unusable method"},
      {"TTLS with PAP", cardline::PortMethod::Ttls, 4, {}, "unusable method"},
      {"TTLS with CHAP", cardline::PortMethod::Ttls, 0, {}, "unusable method"},
      {"TLS without a certificate", cardline::PortMethod::Tls, 0, {}, "unusable certificate"},
      {"TLS with one the store lacks", cardline::PortMethod::Tls, 0, std::vector<std::uint8_t>(20, 0x42),
       "unusable certificate"},
      {"PEAP with MS-CHAP v2", cardline::PortMethod::Peap, 3, {}, "associating"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Joining again before each case clears the answer of the one before.
    JoinCorpNet();
    cardline::PortCredentials given;
    given.method = c.method;
    given.innerMethod = c.inner;
    given.identity = "alice";
    given.user = "alice";
    given.ntPasswordHash = cardline::NtPasswordHash("wonderland");
    given.clientThumbprint = c.clientThumbprint;
    const std::size_t from = wpa.commands.size();
    EXPECT_EQ(Port(cardline::PortStatusLine(given)), c.answer);
    // Only "associating" may come with a selected block; an unusable method or certificate must
    // not reach the supplicant as a try.
    EXPECT_EQ(Selected(from), std::string(c.answer) == "associating");
    // Asked again, the answer stays.
    EXPECT_EQ(Port(cardline::PortStatusLine(given)), c.answer);
  }
}

TEST_F(WifiBridgeTest, ARestartedSupplicantGetsTheNetworkAgain) {
  bridge.Refresh();
  ASSERT_TRUE(Set(OID_802_11_SSID, SsidPayload("Lobby")));
  wpa.reachable = false;
  bridge.Refresh();
  EXPECT_FALSE(Query(OID_GEN_MEDIA_CONNECT_STATUS));
  wpa.reachable = true;
  const std::size_t from = wpa.commands.size();
  // This one Refresh both finds the supplicant back and sends it the network again, with no new
  // set from outside.
  bridge.Refresh();
  const auto sent = wpa.Since(from);
  // The fake counts on across the restart, so the new block is 1 where the first was 0.
  EXPECT_NE(std::find(sent.begin(), sent.end(), "SET_NETWORK 1 ssid 4c6f626279"), sent.end());
  EXPECT_EQ(sent.back(), "SELECT_NETWORK 1");
}

// A set waiting for the bridge's own supplicant after a hand-over takes
// only a refresh begun after it started waiting, and ends with it.
TEST_F(WifiBridgeTest, AWaitForTheSupplicantEndsWithARefreshBegunAfterIt) {
  bridge.Refresh();
  // The count is taken before the wait, and only a refresh with a higher one can satisfy it.
  const std::uint64_t before = bridge.RefreshesBegun();
  const auto already = std::chrono::steady_clock::now();
  // The deadline has already passed, so the call returns at once instead of blocking the test.
  EXPECT_FALSE(bridge.WaitUntilReachable(before, already)) << "the view from before does not count";
  std::thread refresher([&] { bridge.Refresh(); });
  // The 30 seconds are only an upper limit. It does not matter whether the other thread refreshes
  // before or during the wait, because before was read ahead of both.
  EXPECT_TRUE(bridge.WaitUntilReachable(before, std::chrono::steady_clock::now() + std::chrono::seconds(30)));
  refresher.join();
  bridge.SupplicantLost("wpa_supplicant exited");
  // With 0 both earlier refreshes are new enough, so the false comes from the loss alone.
  EXPECT_FALSE(bridge.WaitUntilReachable(0, std::chrono::steady_clock::now())) << "lost: not reachable";
  const std::size_t from = wpa.commands.size();
  // No Refresh is called here: after a loss the query itself asks STATUS, finds the supplicant and
  // answers.
  EXPECT_EQ(Query(OID_GEN_MEDIA_CONNECT_STATUS), U32(kMediaDisconnected)) << "the next query asks again";
  EXPECT_TRUE(Sent(from, "STATUS"));
}

TEST_F(WifiBridgeTest, RadioSwitchGoesThroughRfkill) {
  bridge.Refresh();
  ASSERT_TRUE(Set(OID_CARD_RADIO, U32(0)));
  EXPECT_TRUE(system.radio.softBlocked);
  // The set shows at once, without a Refresh in between.
  EXPECT_EQ(Query(OID_CARD_RADIO), U32(0));
  EXPECT_EQ(Query(OID_CARD_EXTRA_INFO), U32(3));
  EXPECT_EQ(Query(OID_802_11_BSSID_LIST), U32(0));  // a radio switched off hears nothing
  ASSERT_TRUE(Set(OID_CARD_RADIO, U32(1)));
  EXPECT_FALSE(system.radio.softBlocked);
  // Flipped behind the bridge's back, as a switch on the case would be, so it takes a Refresh to
  // be seen.
  system.radio.hardBlocked = true;
  bridge.Refresh();
  EXPECT_EQ(DecodeAdvancedConfig(*Query(OID_CARD_ADVANCED_CONFIG)).hardwareRadio, 0u);
  EXPECT_EQ(Query(OID_CARD_EXTRA_INFO), U32(2));
  // The switch knows only 0 and 1.
  EXPECT_FALSE(Set(OID_CARD_RADIO, U32(2)));
}

TEST_F(WifiBridgeTest, ScanListIsBuiltFromTheSupplicantsBssTable) {
  // The bridge walks the table by asking for the entry after the last id it got: FIRST gives 4,
  // NEXT-4 gives 7, and the empty reply to NEXT-7 ends the walk. In ie, 00 06 opens the name with
  // its length of six, "Office"; the element starting with 30 is the RSN one that makes the
  // network WPA2 with a shared key.
  wpa.replies["BSS FIRST"] =
      "id=4\nbssid=02:00:00:00:01:00\nfreq=2412\ncapabilities=0x0411\nlevel=-40\n"
      "ie=00064f6666696365"
      "30140100000fac040100000fac040100000fac020000\n";
  wpa.replies["BSS NEXT-4"] =
      "id=7\nbssid=02:00:00:00:02:00\nfreq=2462\ncapabilities=0x0401\nlevel=-60\n"
      "ie=0000\n";
  wpa.replies["BSS NEXT-7"] = "";
  bridge.Refresh();
  ASSERT_TRUE(Set(OID_802_11_BSSID_LIST_SCAN, {}));
  EXPECT_EQ(wpa.commands.back(), "SCAN");
  const auto list = Query(OID_802_11_BSSID_LIST);
  ASSERT_TRUE(list);
  const auto entries = scanlist::WalkBssList(*list);
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(scanlist::SecurityClassOf(scanlist::DecodeEntry(entries[0]).security), scanlist::BssSecurityClass::Wpa2Psk);
  EXPECT_EQ(scanlist::DecodeEntry(entries[0]).ssid, "Office");
  EXPECT_EQ(scanlist::DecodeEntry(entries[1]).ssid, "");  // hidden
  // Busy means that a scan is already running, whose results will serve as well, so the set still
  // succeeds.
  wpa.replies["SCAN"] = "FAIL-BUSY\n";
  EXPECT_TRUE(Set(OID_802_11_BSSID_LIST_SCAN, {}));
}

TEST_F(WifiBridgeTest, ScanListKeepsTheNetworksAfterAnEntryThatCannotBeRead) {
  wpa.replies["BSS FIRST"] = "id=4\nbssid=02:00:00:00:01:00\nfreq=2412\nlevel=-40\nie=00064f6666696365\n";
  // FAIL is not the empty reply that ends the table, so the list must not stop here.
  wpa.replies["BSS NEXT-4"] = "FAIL\n";
  wpa.replies["BSS LAST"] = "id=9\nbssid=02:00:00:00:03:00\nfreq=2437\nlevel=-70\nie=000443616665\n";
  // BSS LAST shows that the table goes on to id 9, and NEXT-5 leads there past the entry that
  // failed.
  wpa.replies["BSS NEXT-5"] = wpa.replies["BSS LAST"];
  wpa.replies["BSS NEXT-9"] = "";
  bridge.Refresh();
  const auto list = Query(OID_802_11_BSSID_LIST);
  ASSERT_TRUE(list);
  const auto entries = scanlist::WalkBssList(*list);
  // "Cafe" can be reached by two commands but must stand in the list once.
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(scanlist::DecodeEntry(entries[0]).ssid, "Office");
  EXPECT_EQ(scanlist::DecodeEntry(entries[1]).ssid, "Cafe");
}

TEST_F(WifiBridgeTest, RecordsWithoutHardwareAreStoredAndReadBack) {
  bridge.Refresh();
  AdvancedConfigRecord advanced;
  advanced.txBurst = 1;
  advanced.bgProtection = 2;
  advanced.hardwareRadio = 0;  // the card's own field: what was written is ignored
  const auto record = EncodeAdvancedConfig(advanced);
  const std::size_t from = wpa.commands.size();
  // The record is stored as a whole except for hardwareRadio, which reads back as 1 below although
  // 0 was written.
  ASSERT_TRUE(Set(OID_CARD_ADVANCED_CONFIG, Payload(record.begin(), record.end())));
  ASSERT_TRUE(Set(OID_CARD_TX_POWER, U32(50)));
  ASSERT_TRUE(Set(OID_CARD_COUNTRY_REGION, U32(5)));
  ASSERT_TRUE(Set(OID_CARD_CCX2_CONTROL, U32(3)));
  EXPECT_TRUE(wpa.Since(from).empty());  // nothing reaches the supplicant
  const auto back = DecodeAdvancedConfig(*Query(OID_CARD_ADVANCED_CONFIG));
  EXPECT_EQ(back.txBurst, 1u);
  EXPECT_EQ(back.bgProtection, 2u);
  EXPECT_EQ(back.hardwareRadio, 1u);
  EXPECT_EQ(Query(OID_CARD_TX_POWER), U32(50));
  EXPECT_EQ(Query(OID_CARD_COUNTRY_REGION), U32(5));
  EXPECT_EQ(Query(OID_GEN_DRIVER_VERSION), (Payload{0x01, 0x06}));
  // Values outside their codes are refused.
  EXPECT_FALSE(Set(OID_CARD_TX_POWER, U32(101)));
  EXPECT_FALSE(Set(OID_CARD_WIRELESS_MODE, U32(2)));  // no 5 GHz radio here
  EXPECT_FALSE(Set(OID_802_11_AUTHENTICATION_MODE, U32(8)));
  // An SSID record has 36 bytes, four of length and 32 of name; 35 is one short.
  EXPECT_FALSE(Set(OID_802_11_SSID, Payload(35, 0)));
  EXPECT_FALSE(Set(OID_CARD_LINK_STATUS, U32(0)));  // query only
  EXPECT_FALSE(Query(0x0D7101FF));                  // unknown
}

// The ad hoc channel reaches the supplicant as a frequency: the bridge takes
// only a channel of the table, by the rule the simulated card follows (a
// frequency between two channels once went on to wpa_supplicant).
TEST_F(WifiBridgeTest, AdHocFrequencyIsAChannelOfTheTableAsOnTheSimulatedCard) {
  bridge.Refresh();
  // Both cards get the same bytes, so if their rules drift apart one of the two checks in the loop
  // fails.
  sim::Scenario scenario = sim::testing::DefaultScenario();
  scenario.card.supports11a = false;  // a 2.4 GHz radio, as the bridge's
  sim::testing::CardHarness simulated(scenario);
  struct Case {
    const char* name;
    std::uint32_t khz;
    bool taken;
  };
  // 2413 and 2477 MHz lie inside the band but on no channel, so a mere check of the band's limits
  // would let them through. 5180 is a real channel, refused because the radio lacks the band.
  const Case cases[] = {
      {"channel 1", 2412000, true},  {"between channels 1 and 2", 2413000, false},
      {"channel 13", 2472000, true}, {"between channels 13 and 14", 2477000, false},
      {"channel 14", 2484000, true}, {"5 GHz channel 36 on a 2.4 GHz radio", 5180000, false},
  };
  for (const Case& c : cases) {
    ConfigurationRecord record;
    record.dsConfigKhz = c.khz;
    const auto bytes = EncodeConfiguration(record);
    const Payload payload(bytes.begin(), bytes.end());
    EXPECT_EQ(Set(OID_802_11_CONFIGURATION, payload), c.taken) << c.name;
    EXPECT_EQ(simulated.Set(OID_802_11_CONFIGURATION, payload), c.taken) << c.name << ", simulated card";
  }
  // The 5 GHz case comes after channel 14, so this also shows that a refused set leaves the stored
  // channel alone.
  EXPECT_EQ(DecodeConfiguration(*Query(OID_802_11_CONFIGURATION)).dsConfigKhz, 2484000u)
      << "the last channel taken; the refused frequencies changed nothing";
}

}  // namespace
}  // namespace tessaly::wifi
