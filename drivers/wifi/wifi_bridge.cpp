/*
 * Maps card OIDs to wpa_supplicant commands and back. Handle refreshes a stale view, then answers
 * a query from copies of view_ and stored_, or passes a set to HandleSet. Refresh turns the
 * supplicant's replies into a LinkView, which PublishView installs. A WPA join has two halves:
 * Join sends the block but leaves it unselected, and HandleControlLine later passes credentials to
 * ApplyCredentials, which selects it. Locks are taken in the order refreshMutex_, mutex_,
 * viewMutex_; code holding viewMutex_ must not call View, Settings or Join, which lock it
 * themselves.
 */
#include "wifi/wifi_bridge.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <limits>

#include "cardside/answer_frames.h"
#include "dot1x/certificates.h"
#include "driver/oid_catalog.h"
#include "platform/byte_order.h"
#include "platform/private_folder.h"
#include "wifi/bss_walk.h"
#include "wifi/scan_list.h"

namespace tessaly::wifi {
namespace {

using namespace tessaly::driver;
using cardside::I32Payload;
using cardside::Payload;
using cardside::ToPayload;
using cardside::U32Payload;

// No 5 GHz radio here, and the region is the user's to choose.
constexpr cardside::CardAbilities kAbilities{};
// Reported while not connected, and also when connected but SIGNAL_POLL gave no usable RSSI.
constexpr std::int32_t kDisconnectedRssiDbm = -100;
constexpr std::int32_t kUnknownNoiseDbm = -95;
// Drivers report signal and noise as a signed byte of dBm.
constexpr std::int32_t kLowestDbm = -128;
constexpr std::int32_t kHighestDbm = 127;
constexpr std::array<std::uint8_t, 4> kEepromVersion = {1, 0, 0, 0};
// Rates of OID_CARD_RX_RATE_INDEX in 500 kbit/s units, index order.
constexpr std::array<std::uint32_t, 12> kRateIndexUnits = {2, 4, 11, 22, 12, 18, 24, 36, 48, 72, 96, 108};

// Takes the whole value as a decimal number or gives the fallback: a missing key, an empty value
// and trailing text as in "54x" all fall back, so callers don't see a half-read number.
std::int32_t IntOr(const std::map<std::string, std::string>& values, const char* key, std::int32_t fallback) {
  const auto it = values.find(key);
  if (it == values.end() || it->second.empty()) return fallback;
  char* end = nullptr;
  const long value = std::strtol(it->second.c_str(), &end, 10);
  // A long has 64 bits on 64-bit Linux; without this check 4294967297 would be cast to 1.
  const bool fits =
      value >= std::numeric_limits<std::int32_t>::min() && value <= std::numeric_limits<std::int32_t>::max();
  return end != nullptr && *end == '\0' && fits ? static_cast<std::int32_t>(value) : fallback;
}

// A reading outside a byte of dBm (9999 is what SIGNAL_POLL prints without
// one) is no reading: it must not reach the quality and noise arithmetic.
std::int32_t DbmOr(const std::map<std::string, std::string>& values, const char* key, std::int32_t fallback) {
  const std::int32_t dbm = IntOr(values, key, fallback);
  return dbm >= kLowestDbm && dbm <= kHighestDbm ? dbm : fallback;
}

// The index of the highest card rate at or below the link speed.
std::uint32_t RateIndexOf(std::uint32_t mbps) {
  std::uint32_t best = 0;
  for (std::uint32_t i = 0; i < kRateIndexUnits.size(); ++i) {
    // The table is not sorted (22 stands before 12), hence the comparison with the best so far. 10
    // Mbit/s is 20 units: indexes 0, 1, 2, 4 and 5 take over in turn, and the result is 5 (18
    // units). A speed of 0 matches nothing and leaves index 0.
    if (kRateIndexUnits[i] <= mbps * 2 && kRateIndexUnits[i] >= kRateIndexUnits[best]) best = i;
  }
  return best;
}

// Our block's line of LIST_NETWORKS ("id\tssid\tbssid\t[flags]") carries
// TEMP-DISABLED once the supplicant gave up on its key or credentials.
bool BlockTempDisabled(const std::string& list, int id) {
  // The tab ends the id, so looking for block 1 does not match the line of block 10.
  const std::string prefix = std::to_string(id) + "\t";
  std::size_t at = 0;
  while (at < list.size()) {
    // A last line without a newline makes find return npos; min turns that into the end of the
    // list.
    const std::size_t end = std::min(list.find('\n', at), list.size());
    const std::string_view line(list.data() + at, end - at);
    if (line.substr(0, prefix.size()) == prefix) return line.find("[TEMP-DISABLED]") != std::string_view::npos;
    at = end + 1;
  }
  return false;
}

// Base 500 and now 520 give 20; now 30 after a restart gives 30 instead of a huge wrapped
// difference.
std::uint64_t Since(std::uint64_t now, std::uint64_t base) {
  return now >= base ? now - base : now;  // a counter that restarted counts from zero
}

// The files of the private folder, as the supplicant reads them.
constexpr std::string_view kCaFileName = "ca.pem";
constexpr std::string_view kClientCertFileName = "client.pem";
constexpr std::string_view kClientKeyFileName = "client.key";

// Opened anew for every write, so a folder replaced under us is noticed.
std::optional<platform::PrivateFolder> OpenPrivateFolder(const std::filesystem::path& folder) {
  std::string error;
  auto opened = platform::PrivateFolder::Open(folder, error);
  if (!opened) std::fprintf(stderr, "tessaly-wifid: %s\n", error.c_str());
  return opened;
}

// Returns the outcome besides printing the error, so callers can chain writes with || and stop at
// the first that fails.
bool WriteOrSay(const platform::PrivateFolder& folder, std::string_view name, std::string_view bytes, mode_t mode) {
  std::string error;
  if (folder.WriteFile(name, bytes, mode, error)) return true;
  std::fprintf(stderr, "tessaly-wifid: %s\n", error.c_str());
  return false;
}

}  // namespace

// The supplicant connection and the interface are kept by reference and must outlive the bridge.
// viewTakenAt_ starts empty, so the first Handle finds the view stale.
WifiBridge::WifiBridge(WpaControl& wpa, SystemInterface& system, std::filesystem::path privateFolder, SteadyNow now)
    : wpa_(wpa), system_(system), privateFolder_(std::move(privateFolder)), now_(std::move(now)) {}

// The count goes up before the supplicant is asked, so a refresh still running is already
// included.
std::uint64_t WifiBridge::RefreshesBegun() const {
  std::lock_guard<std::mutex> lock(viewMutex_);
  return refreshesBegun_;
}

// With afterRefresh 7, a reachable view from refresh 7 does not end the wait, since its questions
// may predate what the caller waits for; one from refresh 8 does. PublishView changes the view
// under the same mutex, so no wakeup is lost.
bool WifiBridge::WaitUntilReachable(std::uint64_t afterRefresh, std::chrono::steady_clock::time_point deadline) {
  std::unique_lock<std::mutex> lock(viewMutex_);
  return viewChanged_.wait_until(lock, deadline, [&] { return viewBegunAt_ > afterRefresh && view_.reachable; });
}

// Replaces the view whole, so readers see the old one or the new one and no mix. Refresh builds
// each view from scratch, which is why an earlier refusal has to be carried over here.
void WifiBridge::PublishView(LinkView next, std::uint64_t begun) {
  {
    std::lock_guard<std::mutex> viewLock(viewMutex_);
    // A refusal stays known until the next join.
    next.rejected = next.rejected || (view_.rejected && blockId_ >= 0 && !next.connected);
    view_ = std::move(next);
    viewBegunAt_ = begun;
    // The age counts from the end of the refresh, so slow replies do not make a view stale on
    // arrival.
    viewTakenAt_ = now_();
  }
  viewChanged_.notify_all();
}

// The first check takes only viewMutex_, so a query on a fresh view does not wait for a refresh in
// progress. The caller must not hold mutex_ because Refresh locks it.
void WifiBridge::RefreshIfStale() {
  const auto stale = [&] {
    std::lock_guard<std::mutex> viewLock(viewMutex_);
    return !viewTakenAt_ || now_() - *viewTakenAt_ >= kViewFreshFor;
  };
  if (!stale()) return;
  // Clients asking at once share one refresh: whoever waited for the
  // supplicant finds the view fresh.
  std::unique_lock<std::mutex> lock(refreshMutex_);
  if (stale()) Refresh();
}

std::uint64_t WifiBridge::BeginRefresh() {
  std::lock_guard<std::mutex> viewLock(viewMutex_);
  return ++refreshesBegun_;
}

// wantedSsid_ and credentials_ are left alone: the next Refresh that reaches the supplicant joins
// with them, and blockId_ at -1 is what makes it do so.
void WifiBridge::SupplicantLost(const std::string& reason) {
  LinkView next;
  std::lock_guard<std::mutex> lock(mutex_);
  // Numbered like a refresh, but with reachable false it cannot end a WaitUntilReachable.
  const std::uint64_t begun = BeginRefresh();
  next.unreachableReason = reason;
  next.supplicantSocket = wpa_.Address();
  blockId_ = -1;
  appliedCredentials_.reset();
  PublishView(std::move(next), begun);
  // This comes after PublishView, which sets the time that is cleared here and locks viewMutex_
  // itself; locking earlier would deadlock.
  std::lock_guard<std::mutex> viewLock(viewMutex_);
  viewTakenAt_.reset();  // the next query asks again
}

LinkView WifiBridge::View() const {
  std::lock_guard<std::mutex> lock(viewMutex_);
  return view_;
}

// The reply only has to start with OK, so a trailing newline does not matter; FAIL and no reply at
// all both give false.
bool WifiBridge::Ok(const std::string& command) {
  const auto reply = wpa_.Request(command);
  return reply && reply->rfind("OK", 0) == 0;
}

// Collects everything in a local view and publishes it at the end, so readers keep the previous
// view during the supplicant's round trips.
void WifiBridge::Refresh() {
  LinkView next;
  // The interface is read before mutex_ is taken, so these reads do not hold up a set or a control
  // line.
  next.address = system_.Address();
  next.counters = system_.Counters();
  next.radio = system_.Radio();
  std::lock_guard<std::mutex> lock(mutex_);
  const std::uint64_t begun = BeginRefresh();
  const auto status = wpa_.Request("STATUS");
  next.supplicantSocket = wpa_.Address();
  // An empty reply counts as unreachable: it has no wpa_state to read, and Handle would otherwise
  // answer from blank fields.
  next.reachable = status.has_value() && !status->empty();
  if (next.reachable) {
    const auto values = ParseKeyValues(*status);
    const auto state = values.find("wpa_state");
    // States on the way there, such as ASSOCIATING or 4WAY_HANDSHAKE, count as not connected and
    // leave the link fields at their defaults.
    next.connected = state != values.end() && state->second == "COMPLETED";
    if (next.connected) {
      if (const auto bssid = values.find("bssid"); bssid != values.end())
        next.bssid = ParseMac(bssid->second).value_or(Mac{});
      if (const auto ssid = values.find("ssid"); ssid != values.end()) next.ssid = DecodePrintfEscapes(ssid->second);
      next.frequencyMhz = static_cast<std::uint32_t>(IntOr(values, "freq", 0));
      if (const auto signal = wpa_.Request("SIGNAL_POLL")) {
        const auto poll = ParseKeyValues(*signal);
        next.rssiDbm = DbmOr(poll, "RSSI", kDisconnectedRssiDbm);
        // Without the max, a speed of -1 would become 4294967295 in the cast.
        next.linkMbps = static_cast<std::uint32_t>(std::max(0, IntOr(poll, "LINKSPEED", 0)));
        next.noiseDbm = DbmOr(poll, "NOISE", kUnknownNoiseDbm);
      }
    }
    // blockId_ is also -1 when ADD_NETWORK failed, so that join is tried again on the next
    // refresh. STATUS was read before this join, so the new association shows only in a later
    // view.
    if (blockId_ < 0 && wantedSsid_) {
      // The supplicant was restarted under us: hand it the network again.
      Join(*wantedSsid_, wantedBssid_);
      if (credentials_) ApplyCredentials(*credentials_);
    } else if (blockId_ >= 0 && !next.connected) {
      next.rejected = BlockRefused();
    }
  } else {
    next.unreachableReason = status ? "an empty reply to STATUS" : wpa_.LastFailure();
    blockId_ = -1;  // a restarted supplicant knows none of our blocks
    appliedCredentials_.reset();
  }
  PublishView(std::move(next), begun);
}

// No reply counts as not refused, so a broken socket is not reported as a wrong key. A true result
// has a side effect: the block has been told to disable.
bool WifiBridge::BlockRefused() {
  const auto list = wpa_.Request("LIST_NETWORKS");
  if (!list || !BlockTempDisabled(*list, blockId_)) return false;
  // Stay disconnected rather than retry a key that was refused.
  Ok("DISABLE_NETWORK " + std::to_string(blockId_));
  return true;
}

// When a field is refused, blockId_ keeps the new id, so the next SendBlock removes the
// half-filled block.
bool WifiBridge::SendBlock(const NetworkBlock& block) {
  // The reply is ignored: the old block may already be gone, and a new one is added either way.
  if (blockId_ >= 0) Ok("REMOVE_NETWORK " + std::to_string(blockId_));
  blockId_ = -1;
  const auto added = wpa_.Request("ADD_NETWORK");
  // Success is answered with the id, such as "3". atoi alone would turn FAIL into 0, which is a
  // valid block id.
  if (!added || added->empty() || !std::isdigit(static_cast<unsigned char>((*added)[0]))) return false;
  blockId_ = std::atoi(added->c_str());
  const std::string prefix = "SET_NETWORK " + std::to_string(blockId_) + " ";
  for (const auto& [field, value] : block.fields) {
    if (!Ok(prefix + field + " " + value)) return false;
  }
  return true;
}

// The wanted network is stored before anything can fail, so a Refresh that finds no block still
// knows it. Clearing appliedCredentials_ makes HandleControlLine hand even unchanged credentials
// to the new block.
void WifiBridge::Join(const std::string& ssid, const std::optional<Mac>& bssid) {
  wantedSsid_ = ssid;
  wantedBssid_ = bssid;
  appliedCredentials_.reset();
  const NetworkBlock block = PlanNetworkBlock(Settings(), ssid, bssid);
  blockKind_ = block.kind;
  bool failed = block.kind == BlockKind::Unsupported || !SendBlock(block);
  if (!failed) {
    // A WPA block is selected once its key or credentials arrive.
    failed = block.needsCredentials() ? !Ok("DISCONNECT") : !Ok("SELECT_NETWORK " + std::to_string(blockId_));
  }
  // Locked only now that the supplicant has replied. The refusal belonged to the previous block,
  // and PublishView would carry it over to this one.
  std::lock_guard<std::mutex> viewLock(viewMutex_);
  stored_.joinFailed = failed;
  stored_.eapBlock = block.kind == BlockKind::WpaEap;
  view_.rejected = false;
}

// False ends ApplyCredentials before a field is set or the block selected, so a server check that
// cannot be done stops the handover instead of being left out.
bool WifiBridge::WriteServerRoots(const cardline::ServerCheck& check) {
  const std::filesystem::path folder = dot1x::CertStoreFolder(dot1x::CertStore::TrustedRoot);
  const std::string pem = dot1x::CertFolderPem(folder, check.rootThumbprint);
  if (pem.empty()) {
    const std::string wanted = check.rootThumbprint.empty()
                                   ? std::string("a trusted root")
                                   : "the trusted root " + dot1x::ThumbprintHex(check.rootThumbprint);
    std::fprintf(stderr, "tessaly-wifid: the server check asks for %s, and %s holds none; not joining unchecked\n",
                 wanted.c_str(), folder.c_str());
    return false;
  }
  const auto target = OpenPrivateFolder(privateFolder_);
  if (!target || !WriteOrSay(*target, kCaFileName, pem, 0644)) {
    std::fprintf(stderr, "tessaly-wifid: not joining an unchecked server\n");
    return false;
  }
  return true;
}

// Looks for the certificate and key before touching the private folder. `files` is filled last, so
// it is unchanged unless the result is Done.
WifiBridge::Handover WifiBridge::WriteClientCert(const std::vector<std::uint8_t>& thumbprint, ClientCertFiles& files) {
  const std::filesystem::path store = dot1x::CertStoreFolder(dot1x::CertStore::Personal);
  const auto found = dot1x::CertWithKeyInFolder(store, thumbprint);
  if (!found) {
    std::fprintf(stderr,
                 "tessaly-wifid: no file of %s holds the client certificate %s with its private key (a PEM file "
                 "with both, or a PKCS#12 file without a password)\n",
                 store.c_str(), dot1x::ThumbprintHex(thumbprint).c_str());
    return Handover::NoClientCertificate;
  }
  const auto target = OpenPrivateFolder(privateFolder_);
  if (!target || !WriteOrSay(*target, kClientCertFileName, found->certificates, 0644) ||
      !WriteOrSay(*target, kClientKeyFileName, found->privateKey, 0600)) {
    return Handover::Refused;
  }
  files = {target->PathOf(kClientCertFileName).string(), target->PathOf(kClientKeyFileName).string()};
  return Handover::Done;
}

// The order matters: the files are written before the fields that name them, and the block is
// selected last, so an earlier failure returns without selecting it. Both remembered forms change
// only once every field was accepted; refused fields are therefore tried again when the same
// credentials come back.
WifiBridge::Handover WifiBridge::ApplyCredentials(const cardline::PortCredentials& credentials) {
  switch (CarryProblemOf(credentials)) {
    case CarryProblem::Method:
      return Handover::MethodNotCarried;
    case CarryProblem::ClientCertificate:
      return Handover::NoClientCertificate;
    case CarryProblem::None:
      break;
  }
  if (credentials.serverCheck && !WriteServerRoots(*credentials.serverCheck)) return Handover::Refused;
  ClientCertFiles client;
  if (!credentials.clientThumbprint.empty()) {
    const Handover written = WriteClientCert(credentials.clientThumbprint, client);
    if (written != Handover::Done) return written;
  }
  const std::string caFile = credentials.serverCheck ? (privateFolder_ / kCaFileName).string() : std::string();
  const auto fields = CredentialFields(blockKind_, credentials, caFile, client);
  // With blockId_ at -1 the commands below would name a block that does not exist.
  if (fields.empty() || blockId_ < 0) return Handover::Refused;
  const std::string prefix = "SET_NETWORK " + std::to_string(blockId_) + " ";
  for (const auto& [field, value] : fields) {
    if (!Ok(prefix + field + " " + value)) return Handover::Refused;
  }
  // The encoded form is compared with the next control line; the other is what Refresh hands over
  // after a restart.
  appliedCredentials_ = cardline::EncodePortCredentials(credentials);
  credentials_ = credentials;
  {
    // Cleared before the block is selected, so the old refusal is not reported for the new
    // credentials.
    std::lock_guard<std::mutex> viewLock(viewMutex_);
    view_.rejected = false;
  }
  return Ok("SELECT_NETWORK " + std::to_string(blockId_)) ? Handover::Done : Handover::Refused;
}

// Refused gathers the failures without a verdict of their own, such as a file that could not be
// written or a field the supplicant turned down.
cardline::PortVerdict WifiBridge::VerdictOf(Handover handover) {
  switch (handover) {
    case Handover::Done:
      return cardline::PortVerdict::Associating;
    case Handover::MethodNotCarried:
      return cardline::PortVerdict::MethodUnusable;
    case Handover::NoClientCertificate:
      return cardline::PortVerdict::CertificateMissing;
    case Handover::Refused:
      break;
  }
  return cardline::PortVerdict::PasswordRejected;
}

// Serves as handover and as poll: changed credentials are applied, while a repeated line only
// reads the state, so polling does not restart an association under way. A malformed line is
// answered before mutex_ is taken and need not wait for a refresh.
cardline::ControlReply WifiBridge::HandleControlLine(const std::string& line) {
  cardline::ControlReply reply;
  std::vector<std::string> words;
  // Runs of spaces give no empty words.
  for (std::size_t at = 0; at < line.size();) {
    const std::size_t end = std::min(line.find(' ', at), line.size());
    if (end > at) words.push_back(line.substr(at, end - at));
    at = end + 1;
  }
  if (words.size() < 2 || words[0] != "auth" || words[1] != "status") {
    reply.message = "this card takes only: auth status [credentials]";
    return reply;
  }
  std::optional<cardline::PortCredentials> given;
  if (words.size() > 2) {
    cardline::PortCredentials parsed;
    std::string error;
    // The message names the fault only; the line itself holds secrets.
    if (!cardline::ParsePortCredentials({words.begin() + 2, words.end()}, parsed, error)) {
      reply.message = error;
      return reply;
    }
    given = std::move(parsed);
  }
  cardline::PortJudgement judgement{given ? cardline::PortVerdict::Associating : cardline::PortVerdict::Idle, {}};
  std::lock_guard<std::mutex> lock(mutex_);
  // Without such a block there is nothing to hand over, and the first verdict stands: Associating
  // with credentials, Idle without.
  const bool wpaBlock = blockId_ >= 0 && (blockKind_ == BlockKind::WpaPsk || blockKind_ == BlockKind::WpaEap);
  if (wpaBlock) {
    const LinkView view = View();
    judgement.verdict = cardline::PortVerdict::Associating;
    if (given && cardline::EncodePortCredentials(*given) != appliedCredentials_.value_or("")) {
      judgement.verdict = VerdictOf(ApplyCredentials(*given));
    } else if (!given && !appliedCredentials_ && blockKind_ == BlockKind::WpaEap) {
      // The network's method is only known once the exchange runs; asking
      // in tunnel form makes the session answer with the profile's own
      // method and credentials (an identity request would turn it to LEAP).
      judgement = {cardline::PortVerdict::NeedsCredentials, "peap"};
    } else if (view.rejected || (!view.connected && appliedCredentials_ && BlockRefused())) {
      // The view may predate the refusal, so BlockRefused asks the supplicant directly instead of
      // waiting for the next Refresh.
      judgement.verdict = cardline::PortVerdict::PasswordRejected;
    } else if (view.connected && appliedCredentials_) {
      // Being connected is not enough: the view may still show the previous network, and Join
      // cleared appliedCredentials_ for the new block.
      judgement.verdict = cardline::PortVerdict::Accepted;
    }
  }
  reply.ok = true;
  reply.lines.push_back(cardline::FormatJudgement(judgement));
  return reply;
}

std::vector<std::uint8_t> WifiBridge::ScanList() {
  return BuildBssList(WalkBssTable(wpa_));
}

// The order decides, since several conditions can hold at once: a blocked radio outranks the link
// state, the hardware switch outranks the software one, and a failed join counts only without a
// link.
std::uint32_t WifiBridge::ExtraInfo(const LinkView& view, const Stored& stored) {
  if (view.radio && view.radio->hardBlocked) return kInfoHardwareRadioOff;
  if (view.radio && view.radio->softBlocked) return kInfoSoftwareRadioOff;
  if (view.connected) return stored.eapBlock ? kInfoEapSucceeded : kInfoLinkUp;
  return stored.joinFailed ? kInfoAssociationFailed : kInfoLinkDown;
}

// Works on the copies Handle took under one lock, so the link fields of a record come from the
// same view. An unknown OID, or a value that does not exist at the moment, gives nullopt.
std::optional<Payload> WifiBridge::Answer(std::uint32_t oid, const LinkView& view, const Stored& stored) {
  const InterfaceCounters& now = view.counters;
  const InterfaceCounters& base = stored.counterBase;
  switch (oid) {
    case OID_GEN_DRIVER_VERSION: {
      Payload out(2);
      WriteU16Le(out, 0, system_.DriverVersion());
      return out;
    }
    case OID_GEN_MEDIA_CONNECT_STATUS:
      return U32Payload(view.connected ? kMediaConnected : kMediaDisconnected);
    case OID_GEN_RCV_OK:
      // Only the low 32 bits fit this answer, so a difference above 4294967295 wraps.
      return U32Payload(static_cast<std::uint32_t>(Since(now.rxPackets, base.rxPackets)));
    case OID_GEN_RCV_NO_BUFFER:
      return U32Payload(static_cast<std::uint32_t>(Since(now.rxDropped, base.rxDropped)));
    case OID_802_3_CURRENT_ADDRESS:
      if (!view.address) return std::nullopt;
      return ToPayload(*view.address);
    case OID_802_11_BSSID:
      if (!view.connected) return std::nullopt;
      return ToPayload(view.bssid);
    case OID_802_11_SSID:
      // Unlike the BSSID, which has no answer without a link, the SSID is then answered with a
      // default record.
      return ToPayload(EncodeSsid(view.connected ? SsidFromText(view.ssid) : SsidRecord{}));
    case OID_802_11_NETWORK_TYPES_SUPPORTED: {
      const std::vector<std::uint32_t> types = {kTypeDs, kTypeOfdm24};
      const auto record = EncodeNetworkTypes(types);
      // Only the used part of the record is sent: 4 bytes plus 4 for each of the two types, 12 in
      // all.
      return Payload(record.begin(), record.begin() + 4 + 4 * static_cast<std::ptrdiff_t>(types.size()));
    }
    case OID_802_11_RSSI:
      return I32Payload(view.connected ? view.rssiDbm : kDisconnectedRssiDbm);
    case OID_802_11_CONFIGURATION: {
      ConfigurationRecord record;
      record.beaconPeriod = 100;
      // The view holds MHz and the record kHz: 2437 becomes 2437000.
      record.dsConfigKhz = view.connected ? view.frequencyMhz * 1000 : stored.settings.adHocFrequencyKhz;
      return ToPayload(EncodeConfiguration(record));
    }
    case OID_802_11_STATISTICS: {
      StatisticsRecord s;
      s.transmittedFragmentCount = Since(now.txPackets, base.txPackets);
      s.failedCount = Since(now.txErrors, base.txErrors);
      s.receivedFragmentCount = Since(now.rxPackets, base.rxPackets);
      s.multicastReceivedFrameCount = Since(now.multicast, base.multicast);
      s.fcsErrorCount = Since(now.rxCrcErrors, base.rxCrcErrors);
      return ToPayload(EncodeStatistics(s));
    }
    case OID_CARD_LINK_STATUS: {
      LinkStatusRecord r;
      if (view.connected) {
        r.txRate = view.linkMbps * 2;
        // Linear from -95 dBm (0) to -50 dBm (75) and clamped beyond. At -65 dBm this is 30 * 75 /
        // 45 = 50; dividing first would give 0.
        r.channelQuality = static_cast<std::uint32_t>(std::clamp((view.rssiDbm + 95) * 75 / 45, 0, 75));
      }
      r.txByteCount = static_cast<std::uint32_t>(now.txBytes);
      r.rxByteCount = static_cast<std::uint32_t>(now.rxBytes);
      return ToPayload(EncodeLinkStatus(r));
    }
    case OID_CARD_COUNTRY_REGION:
      return U32Payload(stored.settings.region);
    case OID_CARD_RADIO:
      // Only the software switch counts here; the hardware one shows in the advanced
      // configuration. When the switches are unknown the radio reads as on.
      return U32Payload(view.radio && view.radio->softBlocked ? 0 : 1);
    case OID_CARD_WIRELESS_MODE:
      return U32Payload(stored.settings.wirelessMode);
    case OID_CARD_ADVANCED_CONFIG: {
      AdvancedConfigRecord r = cardside::AdvancedRecordOf(stored.settings);
      r.hardwareRadio = view.radio && view.radio->hardBlocked ? 0 : 1;
      return ToPayload(EncodeAdvancedConfig(r));
    }
    case OID_CARD_TX_POWER:
      return I32Payload(stored.settings.txPower);
    case OID_CARD_EEPROM_VERSION:
      return ToPayload(kEepromVersion);
    case OID_CARD_NOISE_LEVEL:
      return U32Payload(static_cast<std::uint32_t>(view.noiseDbm + kNoiseOffsetDbm));
    case OID_CARD_RX_RATE_INDEX:
      return U32Payload(view.connected ? RateIndexOf(view.linkMbps) : 0);
    case OID_CARD_EXTRA_INFO:
      return U32Payload(ExtraInfo(view, stored));
    case OID_CARD_AP_IP_ADDRESS:
      return Payload(4, 0);  // the access point's address is not known to the link layer
    default:
      return std::nullopt;
  }
}

// Returns a copy, so Join can plan its block without holding viewMutex_.
cardside::CardSettings WifiBridge::Settings() const {
  std::lock_guard<std::mutex> viewLock(viewMutex_);
  return stored_.settings;
}

// Every set is checked and kept as on any card (records the hardware has no
// counterpart for are only read back); the activation's sets go on to the
// supplicant, the radio switch to rfkill.
bool WifiBridge::HandleSet(std::uint32_t oid, const Payload& p) {
  // Held for the whole set, so a Refresh cannot slip its own join in between the check and the
  // commands.
  std::lock_guard<std::mutex> lock(mutex_);
  std::optional<cardside::TakenSet> taken;
  {
    // This lock must end before the switch: Join and some of the cases lock viewMutex_ again, and
    // std::mutex is not recursive.
    std::lock_guard<std::mutex> viewLock(viewMutex_);
    taken = cardside::TakeSet(oid, p, kAbilities, stored_.settings);
  }
  if (!taken) return false;
  switch (taken->action) {
    case cardside::SetAction::JoinSsid: {
      const auto& ssid = taken->ssid;
      Join(std::string(ssid.bytes.begin(), ssid.bytes.begin() + ssid.length), std::nullopt);
      return true;
    }
    case cardside::SetAction::JoinBssid:
      // Keeps the SSID of an earlier set. A later SSID set passes no BSSID and so drops this one
      // again.
      Join(wantedSsid_.value_or(""), taken->bssid);
      return true;
    case cardside::SetAction::ModeChanged:
      Ok("DISCONNECT");  // a mode change leaves the current network
      return true;
    case cardside::SetAction::Disassociate:
      // Forgotten before the command is sent, so Refresh does not rejoin the network after a
      // supplicant restart, even when DISCONNECT fails.
      wantedSsid_.reset();
      credentials_.reset();
      return Ok("DISCONNECT");
    case cardside::SetAction::Scan: {
      // A scan already running delivers its results all the same.
      const auto reply = wpa_.Request("SCAN");
      return reply && (reply->rfind("OK", 0) == 0 || reply->rfind("FAIL-BUSY", 0) == 0);
    }
    case cardside::SetAction::Radio: {
      // The switch comes first; when it fails, the view keeps showing the old state.
      if (!system_.SetSoftBlocked(!taken->radioOn)) return false;
      std::lock_guard<std::mutex> viewLock(viewMutex_);
      if (view_.radio) view_.radio->softBlocked = !taken->radioOn;  // seen at once, not only after the next poll
      return true;
    }
    case cardside::SetAction::ResetCounters: {
      std::lock_guard<std::mutex> viewLock(viewMutex_);
      // The base is the view's own reading, so the difference is 0 at once. With a base of 1000, a
      // later count of 1030 reads as 30.
      stored_.counterBase = view_.counters;
      return true;
    }
    case cardside::SetAction::WepKeyChanged:  // sent with the next join's block
    case cardside::SetAction::None:
      return true;
  }
  return true;
}

// An oversized payload and an unreachable supplicant both get a default frame; other requests go
// through SetAnswer or QueryAnswer, which also receive the request's payload size.
platform::AnswerFrame WifiBridge::Handle(const platform::RequestFrame& request) {
  if (request.payload.size() > platform::kMaxFramePayload) return {};
  RefreshIfStale();
  LinkView view;
  Stored stored;
  {
    std::lock_guard<std::mutex> lock(viewMutex_);
    // Without its supplicant the card is not ready: every request fails.
    if (!view_.reachable) return {};
    if (request.oid & OID_SET_FLAG) {
      // fall through to the set below, outside this lock
    } else if (request.oid != OID_802_11_BSSID_LIST) {
      view = view_;
      stored = stored_;
    }
  }
  if (request.oid & OID_SET_FLAG)
    return cardside::SetAnswer(HandleSet(request.oid, request.payload), request.payload.size());
  std::optional<Payload> data;
  if (request.oid == OID_802_11_BSSID_LIST) {
    const bool blocked = View().radio.has_value() && (View().radio->softBlocked || View().radio->hardBlocked);
    // The scan walk sends its own requests to the supplicant, so it needs mutex_, unlike the
    // queries answered from the copies.
    std::lock_guard<std::mutex> lock(mutex_);
    data = blocked ? U32Payload(0) : ScanList();  // a radio switched off hears nothing
  } else {
    data = Answer(request.oid, view, stored);
  }
  return cardside::QueryAnswer(std::move(data), request.payload.size());
}

}  // namespace tessaly::wifi
