/*
 * Works out which system layout and rights apply, picks one supported network card, and reads that
 * card's basic properties into a CardState. The operating system code comes first, because both
 * the rights probe and the discovery branch on it. Discovery filters the device list, asks a
 * chooser when several cards remain, and records the paths through which the card and its settings
 * are reached. The card probes then query an OidChannel that must already point at that device.
 * RefreshChannelPlan also uses the adapter key and the 5 GHz flag found before it, and may write a
 * channel back to the registry.
 */
#include "driver/adapter_discovery.h"

#include <grp.h>
#include <sys/types.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <iostream>

#include "driver/channel_plan.h"
#include "driver/oid_catalog.h"
#include "driver/supported_cards.h"
#include "platform/ascii_case.h"
#include "platform/byte_order.h"
#include "platform/stored_number.h"

namespace tessaly::driver {

namespace {

using platform::RegRoot;

constexpr std::uint32_t kNetworkTypeOfdm5 = 2;  // 5 GHz OFDM in the network types list

// Only the first hardware ID counts. Upper-casing it makes the later prefix test for USB
// independent of the case the platform reports.
std::string FirstHardwareId(const platform::DeviceEntry& device) {
  // The platform hands over at most 256 bytes including the terminator.
  if (device.hardwareIds.empty()) return {};
  return platform::AsciiUpperCase(device.hardwareIds.front().substr(0, 255));
}

// The comparison relies on the system codes being ordered, with the later NT systems numbered
// above kOsWin2000.
bool UsesNtLayout(std::int32_t osCode) {
  return osCode >= kOsWin2000;
}
bool Uses9xLayout(std::int32_t osCode) {
  return osCode == kOsWin98Se || osCode == kOsWinMe;
}

}  // namespace

// ---------------------------------------------------------------------------
// Operating system

std::optional<OsVersionFacts> LinuxSystemProbe::ExtendedVersion() {
  // OsVersionCodeOf maps 5.1 to kOsWinXp, which selects the NT registry layout; the build number
  // plays no part for the NT family.
  return OsVersionFacts{OsVersionFacts::Family::Nt, 5, 1, 2600};
}

std::optional<OsVersionFacts> LinuxSystemProbe::BasicVersion() {
  return ExtendedVersion();
}

std::int32_t OsVersionCodeOf(const OsVersionFacts& facts, std::int32_t previous) {
  if (facts.family == OsVersionFacts::Family::Win9x) {
    if (facts.major != 4) return previous;
    switch (facts.minor) {
      case 0:
        return kOsWin95;
      case 10:
        // Only the low 16 bits hold the build on this family; the high half repeats the version.
        // For example, 0x040A08AE masks to 0x08AE, which is 2222 and gives kOsWin98Se.
        return (facts.build & 0xFFFF) == 2222 ? kOsWin98Se : kOsWin98;
      case 90:
        return kOsWinMe;
      default:
        return previous;
    }
  }
  // Every NT version up to 4 shares one code, so 3.51 is treated like 4.0.
  if (facts.major <= 4) return kOsNt4;
  if (facts.major == 5) {
    switch (facts.minor) {
      case 0:
        return kOsWin2000;
      case 1:
        return kOsWinXp;
      case 2:
        return kOsWin2003;
      default:
        break;
    }
  }
  // Reached by a 5.x minor other than 0, 1 or 2 and by majors from 6 up. The NT family thus never
  // falls back to the previous code.
  return kOsLaterNt;
}

void ProbeOperatingSystem(CardState& card, SystemProbe& probe) {
  std::optional<OsVersionFacts> facts = probe.ExtendedVersion();
  if (!facts) facts = probe.BasicVersion();
  // With neither form available the code already in the card stays as it was.
  if (!facts) return;
  card.osVersionCode = OsVersionCodeOf(*facts, card.osVersionCode);
}

// ---------------------------------------------------------------------------
// Rights

SecurityId AdministratorsGroup() {
  return SecurityId{5, {32, 544}};
}

// The answer is Ok even without rights; the absence of the Administrators entry is what says no.
// The buffer size does not matter here, so BufferTooSmall is never returned.
TokenGroupsAnswer LinuxRightsProbe::ReadTokenGroups(std::size_t /*bufferSize*/) {
  TokenGroupsAnswer answer;
  answer.status = TokenGroupsAnswer::Status::Ok;
  bool privileged = ::geteuid() == 0;
  if (!privileged) {
    std::array<char, 4096> scratch{};
    group entry{};
    group* found = nullptr;
    // getgrnam_r also returns 0 when the group does not exist, so the found pointer has to be
    // tested as well. A system without a netdev group leaves only root privileged.
    if (::getgrnam_r("netdev", &entry, scratch.data(), scratch.size(), &found) == 0 && found != nullptr) {
      const gid_t netdev = found->gr_gid;
      // The effective group is compared separately because getgroups need not include it in the
      // supplementary list.
      privileged = ::getegid() == netdev;
      // A size of 0 asks only for the number of groups and writes nothing.
      const int count = ::getgroups(0, nullptr);
      if (!privileged && count > 0) {
        std::vector<gid_t> groups(static_cast<std::size_t>(count));
        const int got = ::getgroups(count, groups.data());
        if (got > 0) {
          // The second call may return fewer groups than were counted, and the unused zero entries
          // would otherwise read as group 0.
          groups.resize(static_cast<std::size_t>(got));
          privileged = std::find(groups.begin(), groups.end(), netdev) != groups.end();
        }
      }
    }
  }
  if (privileged) answer.groups.push_back(AdministratorsGroup());
  return answer;
}

// Needs the system code, so ProbeOperatingSystem has to run first. Codes up to kOsNt4 get the flag
// without a token being read. A failed probe leaves the flag untouched rather than clearing it.
void ProbeAdministrator(CardState& card, RightsProbe& probe) {
  if (card.osVersionCode <= kOsNt4) {
    card.isAdministrator = true;
    return;
  }
  // Grow the buffer to what the platform asks for; a platform that keeps
  // asking for no more than it already got would otherwise loop for ever.
  constexpr int kMaxAttempts = 8;
  std::size_t bufferSize = 1024;
  for (int attempt = 0; attempt < kMaxAttempts; ++attempt) {
    TokenGroupsAnswer answer = probe.ReadTokenGroups(bufferSize);
    if (answer.status == TokenGroupsAnswer::Status::BufferTooSmall) {
      // A first answer asking for 3000 bytes leads to a second call with 3000. Asking for 3000
      // again then ends the probe, and the attempt limit bounds a size that keeps growing.
      if (answer.requiredSize <= bufferSize) return;
      bufferSize = answer.requiredSize;
      continue;
    }
    if (answer.status != TokenGroupsAnswer::Status::Ok) return;
    const SecurityId administrators = AdministratorsGroup();
    if (std::find(answer.groups.begin(), answer.groups.end(), administrators) != answer.groups.end()) {
      card.isAdministrator = true;
    }
    return;
  }
}

// ---------------------------------------------------------------------------
// Discovery

std::optional<std::size_t> FirstCardChooser::Choose(const std::vector<platform::DeviceEntry>& devices,
                                                    const std::vector<std::size_t>& candidates) {
  if (candidates.empty()) return std::nullopt;
  const std::size_t chosen = candidates.front();
  if (chosen < devices.size()) {
    const platform::DeviceEntry& device = devices[chosen];
    // The shown name falls back from the friendly name to the description, and below to the device
    // ID when both are empty.
    const std::string& name = device.friendlyName.empty() ? device.deviceDescription : device.friendlyName;
    std::cerr << candidates.size() << " supported cards found; using the first: " << (name.empty() ? device.id : name)
              << " (" << device.id << ")\n";
  }
  return chosen;
}

AdapterDiscovery::AdapterDiscovery(const platform::DeviceTree& tree, platform::Registry& registry,
                                   platform::DeviceTransport& transport, CardChooser& chooser)
    : tree_(tree), registry_(registry), transport_(transport), chooser_(chooser) {}

// The identifier lives under the card's own driver key in the NT class branch. A missing, empty or
// overlong value gives nullopt, which makes IsCandidate turn the device down on NT systems.
std::optional<std::string> AdapterDiscovery::ReadInstanceId(const platform::DeviceEntry& device) {
  if (device.driverKeyName.empty()) return std::nullopt;
  const std::string key = std::string(kNetClassKeyNt) + "\\" + device.driverKeyName;
  std::optional<std::string> id = registry_.GetText(RegRoot::LocalMachine, key, "NetCfgInstanceId");
  // The value is read into 128 bytes with its terminator; longer does not fit.
  if (!id || id->empty() || id->size() > 127) return std::nullopt;
  return id;
}

// The tests on names and registry values come first, so that only a device passing all of them is
// actually opened.
bool AdapterDiscovery::IsCandidate(const platform::DeviceEntry& device, std::int32_t osCode) {
  if (!MatchSupportedCard(FirstHardwareId(device))) return false;
  // Without its driver key name the card's settings cannot be found.
  if (device.driverKeyName.empty()) return false;
  if (UsesNtLayout(osCode)) {
    if (!ReadInstanceId(device)) return false;
  } else if (!Uses9xLayout(osCode)) {
    return false;  // no way to reach the driver on the other systems
  }
  if (device.devicePath.empty() || device.devicePath.size() > kMaxDevicePathLength) return false;
  // Opened as the OID channel would, then closed again at once.
  return transport_.Open(device.devicePath) != nullptr;
}

bool AdapterDiscovery::DiscoverAdapter(CardState& card) {
  const std::vector<platform::DeviceEntry> devices = tree_.ListNetDevices();

  std::vector<std::size_t> candidates;
  for (std::size_t i = 0; i < devices.size(); ++i) {
    if (IsCandidate(devices[i], card.osVersionCode)) candidates.push_back(i);
  }
  if (candidates.empty()) {
    // Only the USB flag changes here; clearing the old paths is left to the caller.
    card.isUsbCard = false;
    return false;
  }

  // Entries are positions in the device list, not in the candidate list. With candidates 1 and 3,
  // an answer of 3 is taken, while 2 or a dismissed choice leaves 1.
  std::size_t chosen = candidates.front();
  if (candidates.size() > 1) {
    if (busyHook_) busyHook_(true);
    const std::optional<std::size_t> answer = chooser_.Choose(devices, candidates);
    if (busyHook_) busyHook_(false);
    // A dismissed choice, or one outside the candidates, takes the first
    // card rather than leaving the utility without one (and asking again
    // on every poll).
    if (answer && std::find(candidates.begin(), candidates.end(), *answer) != candidates.end()) {
      chosen = *answer;
    }
  }

  const platform::DeviceEntry& device = devices[chosen];
  std::string instanceId;
  std::string keyPath;
  if (UsesNtLayout(card.osVersionCode)) {
    // The identifier is read again because the registry may have changed since the filtering, for
    // instance while the chooser was open. Failing here still leaves the card's paths unwritten.
    std::optional<std::string> id = ReadInstanceId(device);
    if (!id) {
      card.isUsbCard = false;
      return false;
    }
    instanceId = std::move(*id);
    keyPath = std::string(kNetClassKeyNt) + "\\" + device.driverKeyName;
  } else {
    keyPath = std::string(kNetClassKey9x) + "\\" + device.driverKeyName;
  }

  // From here nothing can fail, so the path, key and identifier are replaced together and never
  // mix two cards.
  card.isUsbCard = FirstHardwareId(device).starts_with("USB");
  card.devicePath = device.devicePath;
  if (UsesNtLayout(card.osVersionCode)) card.adapterInstanceId = std::move(instanceId);
  card.adapterKeyPath = std::move(keyPath);
  return true;
}

// ---------------------------------------------------------------------------
// Card probes

void Probe11a(CardState& card, OidChannel& channel) {
  std::array<std::uint8_t, kNetworkTypesRecordSize> record{};
  if (!channel.Query(OID_802_11_NETWORK_TYPES_SUPPORTED, record)) return;
  for (std::uint32_t type : DecodeNetworkTypes(record)) {
    if (type == kNetworkTypeOfdm5) {
      card.supports11a = true;
      return;
    }
  }
}

void ProbeDriverVersion(CardState& card, OidChannel& channel) {
  // Cleared before the query, so a failed one does not leave the version of an earlier card. Bytes
  // 01 05 read as 0x0501.
  card.driverVersion = 0;
  std::array<std::uint8_t, 2> version{};
  if (channel.Query(OID_GEN_DRIVER_VERSION, version)) card.driverVersion = ReadU16Le(version, 0);
}

void RefreshChannelPlan(CardState& card, OidChannel& channel, platform::Registry& registry) {
  const std::string& key = card.adapterKeyPath;
  if (key.empty() || !registry.KeyExists(RegRoot::LocalMachine, key)) return;

  std::array<std::uint8_t, 4> region{};
  channel.Query(OID_CARD_COUNTRY_REGION, region);  // a failed query leaves 0: FCC, settable
  std::uint8_t low = region[0];
  // The top bit of the first byte marks a fixed region and the lower seven hold its code: 0x85
  // gives region 5, not settable, and 0x05 gives region 5, settable.
  card.regionSettable = (low & 0x80) == 0;
  low &= 0x7F;
  card.regionCode = low;

  if (std::optional<std::string> stored = registry.GetText(RegRoot::LocalMachine, key, "WirelessMode")) {
    // A value that is no mode at all is passed over like a missing one.
    std::optional<std::int64_t> mode = platform::StrictNumber(stored->substr(0, 127));
    if (mode && *mode >= 0 && *mode <= 3) {
      card.currentWirelessMode = static_cast<std::int32_t>(*mode);
      // Modes 2 and 3 need the 5 GHz support found by Probe11a, which must therefore run earlier.
      // Without it a stored 2 becomes 0 in the card record, while the registry keeps the 2.
      if (!card.supports11a && card.currentWirelessMode >= 2) card.currentWirelessMode = 0;
    }
  }

  const std::vector<std::uint32_t> plan = AllowedChannels(static_cast<std::uint32_t>(card.regionCode),
                                                          static_cast<std::uint32_t>(card.currentWirelessMode));
  // An empty plan offers no channel to fall back on, so the stored one is left alone, and front()
  // below needs at least one entry.
  if (plan.empty()) return;

  bool onPlan = false;
  if (std::optional<std::string> stored = registry.GetText(RegRoot::LocalMachine, key, "Channel")) {
    if (std::optional<std::int64_t> value = platform::StrictNumber(*stored)) {
      // The comparison is made in 64 bits, so a stored -1 or a huge number cannot wrap round into
      // a valid channel.
      onPlan = std::find(plan.begin(), plan.end(), *value) != plan.end();
    }
  }
  if (onPlan) return;

  const std::string fallback = std::to_string(plan.front());
  // A missing or unreadable channel is replaced just like one off the plan. With channels 1 to 11
  // allowed and 14 stored, 1 is written.
  registry.SetText(RegRoot::LocalMachine, key, "Channel", fallback);
  const std::string defaults = key + "\\Default";
  // The Default subkey gets the same channel only where it already exists; it is not created here.
  if (registry.KeyExists(RegRoot::LocalMachine, defaults)) {
    registry.SetText(RegRoot::LocalMachine, defaults, "Channel", fallback);
  }
}

}  // namespace tessaly::driver
