// Feeds arbitrary control lines to the simulated card, as a client of its
// control socket sends them: the commands, and the supplicant's "auth status"
// with credentials judged against a network whose port waits. What the card
// writes back must be a well-formed reply, and credentials that parse must
// survive encoding and parsing again unchanged.
//
// Input: one byte choosing the network the card has joined (or none), then
// the line.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "card/control.h"
#include "card/scenario.h"
#include "card/sim_card.h"
#include "cardline/control_wire.h"
#include "cardline/port_credentials_codec.h"
#include "driver/oid_catalog.h"
#include "fuzz_support.h"
#include "platform/byte_order.h"

namespace {

using namespace tessaly;
using fuzz::Require;
using Payload = std::vector<std::uint8_t>;

// One network per way a port is judged.
constexpr std::string_view kWorld = R"({
  "networks": [
    { "ssid": "Peap", "bssid": "02-00-00-00-00-01", "security": "wpa2-eap",
      "eap": { "method": "peap", "inner": "mschapv2", "identity": "alice",
               "tunnel_identity": "alice", "tunnel_password": "wonderland" } },
    { "ssid": "Ttls", "bssid": "02-00-00-00-00-02", "security": "wpa2-eap",
      "eap": { "method": "ttls", "inner": "pap", "identity": "anonymous",
               "tunnel_identity": "bob", "tunnel_password": "builder" } },
    { "ssid": "Tls", "bssid": "02-00-00-00-00-03", "security": "wpa2-eap",
      "eap": { "method": "tls", "identity": "carol" } },
    { "ssid": "Md5", "bssid": "02-00-00-00-00-04", "security": "wpa2-eap",
      "eap": { "method": "md5", "identity": "dave", "password": "secret" } },
    { "ssid": "Psk", "bssid": "02-00-00-00-00-05", "security": "wpa2-psk", "passphrase": "tessaly-psk" }
  ]
})";

// Parsed on the first call and then shared by all runs in the process, so the JSON costs nothing
// per input. The Require turns a mistake in the text above into a failure at once, instead of runs
// against an empty world.
const sim::Scenario& World() {
  static const sim::Scenario world = [] {
    sim::Scenario scenario;
    std::string error;
    Require(sim::ParseScenario(kWorld, scenario, error), "the fuzz world parses");
    return scenario;
  }();
  return world;
}

// Time stands still at 0, so what the card does cannot depend on how long a run takes and an input
// that fails can be replayed.
class StoppedClock final : public sim::TimeSource {
 public:
  std::chrono::milliseconds Now() const override { return std::chrono::milliseconds(0); }
};

// Both operations report success, whatever was asked before, and no state is kept between them.
class AlwaysPresent final : public sim::DevicePresence {
 public:
  bool Remove() override { return true; }
  bool Insert() override { return true; }
};

// Little-endian whatever the host: 0x01020304 becomes the bytes 04 03 02 01.
Payload U32(std::uint32_t value) {
  Payload out(4);
  WriteU32Le(out, 0, value);
  return out;
}

// Joins the way a driver would, through OID set requests. The SSID comes last because setting it
// starts the association, which uses the mode, authentication and encryption set before it. What
// Handle returns is ignored.
void Join(sim::SimCard& card, const sim::ScenarioNetwork& network) {
  const auto set = [&card](std::uint32_t oid, Payload payload) {
    card.Handle({driver::SetFormOf(oid), std::move(payload)});
  };
  set(driver::OID_802_11_INFRASTRUCTURE_MODE, U32(driver::kNetworkInfrastructure));
  set(driver::OID_802_11_AUTHENTICATION_MODE, U32(network.UsesPsk() ? driver::kAuthWpa2Psk : driver::kAuthWpa2));
  set(driver::OID_802_11_ENCRYPTION_STATUS, U32(driver::kEncAesEnabled));
  // Encoded from the network's own name, so the request names a network that exists in the world.
  const auto ssid = driver::EncodeSsid(driver::SsidFromText(network.ssid));
  set(driver::OID_802_11_SSID, Payload(ssid.begin(), ssid.end()));
}

// Credentials that parse encode to words that parse to the same credentials.
void CheckCredentialsRoundTrip(const std::vector<std::string>& words) {
  // Other commands are left alone, as is a bare "auth status" with no credentials after it.
  if (words.size() < 3 || words[0] != "auth" || words[1] != "status") return;
  cardline::PortCredentials first;
  std::string error;
  // The parser gets only the words after "auth status", here and for the encoded line below.
  if (!cardline::ParsePortCredentials({words.begin() + 2, words.end()}, first, error)) {
    Require(!error.empty(), "a refused credentials line says why");
    return;
  }
  // Goes back through the same word splitting that client lines get, so a value whose encoding
  // broke into extra words would show up here.
  const std::string line = cardline::PortStatusLine(first);
  const std::vector<std::string> again = sim::SplitWords(line);
  Require(again.size() >= 2 && again[0] == "auth" && again[1] == "status", "the status line starts right");
  cardline::PortCredentials second;
  Require(cardline::ParsePortCredentials({again.begin() + 2, again.end()}, second, error), "encoded credentials parse");
  // Equal lines alone do not prove that nothing was lost: a field dropped by the encoder would be
  // missing from both. The comparison of fields that follows covers that case.
  Require(cardline::PortStatusLine(second) == line, "credentials encode the same twice");
  Require(second.method == first.method && second.innerMethod == first.innerMethod &&
              second.identity == first.identity && second.user == first.user &&
              second.passwordDigest == first.passwordDigest && second.ntPasswordHash == first.ntPasswordHash &&
              second.clientThumbprint == first.clientThumbprint && second.serverCheck == first.serverCheck,
          "credentials survive encoding");
  // The PMK is compared only for the PSK method; with the other methods a difference in it is not
  // treated as an error.
  Require(first.method != cardline::PortMethod::Psk || second.pmk == first.pmk, "the PMK survives encoding");
}

// The reply the card wrote decodes, and re-encoding it changes nothing.
void CheckReply(const std::string& written) {
  // `reply` is what the card wrote and `again` is the same reply after one more encoding and
  // decoding. Comparing the two needs no knowledge of which command was sent.
  cardline::ControlReply reply;
  Require(cardline::DecodeControlReply(written, reply), "the card writes a well-formed reply");
  cardline::ControlReply again;
  Require(cardline::DecodeControlReply(cardline::EncodeControlReply(reply), again),
          "a decoded reply encodes well-formed");
  Require(again.ok == reply.ok && again.lines == reply.lines && again.message == reply.message,
          "the reply survives encoding");
  // Only a successful reply of exactly one line is tried as a judgement. A line that does not
  // parse as one is simply some other answer and passes.
  if (!reply.ok || reply.lines.size() != 1) return;
  if (const auto judgement = cardline::ParseJudgement(reply.lines[0])) {
    Require(cardline::FormatJudgement(*judgement) == reply.lines[0], "a judgement reads back as written");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // The first byte selects the network, so empty input has nothing to run.
  if (size == 0) return 0;
  const sim::Scenario& world = World();
  // Clock and card are made anew for each input, so no joined network or port state carries over.
  // The clock is declared first and therefore outlives the card that was given it.
  StoppedClock clock;
  sim::SimCard card(world, clock);
  // The world holds five networks, so bytes 0 to 4 join one (4 is "Psk") and 5 to 255 leave the
  // card without a network.
  if (data[0] < world.networks.size()) Join(card, world.networks[data[0]]);
  // Input of a single byte gives an empty line, which is still served below.
  const std::string line(fuzz::AsText(data + 1, size - 1));

  const std::vector<std::string> words = sim::SplitWords(line);
  std::string error;
  // Parsed here directly as well, because the card's reply does not show whether the parser itself
  // filled in `error`.
  if (!sim::ParseControlCommand(words, error)) Require(!error.empty(), "a refused command says why");
  CheckCredentialsRoundTrip(words);

  AlwaysPresent presence;
  std::string written;
  // The output may come in several pieces, so they are gathered before checking. Returning true
  // tells the card that each write succeeded.
  sim::ServeControlLine(line, card, presence, [&written](std::string_view bytes) {
    written.append(bytes);
    return true;
  });
  // Applies to every line, including those the parser refused above: a refusal must be a
  // well-formed reply too.
  CheckReply(written);
  return 0;
}
