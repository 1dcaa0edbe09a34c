#pragma once
// Finding the card among the network adapters, the probes of the operating
// system and of the user's rights that run once at start, and the three card
// probes run when a card is brought into service.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "driver/card_state.h"
#include "driver/oid_channel.h"
#include "platform/device_transport.h"
#include "platform/device_tree.h"
#include "platform/registry.h"

namespace tessaly::driver {

// ---------------------------------------------------------------------------
// Operating system

struct OsVersionFacts {
  enum class Family { Win9x, Nt };
  Family family = Family::Nt;
  std::uint32_t major = 0;
  std::uint32_t minor = 0;
  std::uint32_t build = 0;
};

// Where the version facts come from. The extended form is asked first, the
// basic form only when it fails.
class SystemProbe {
 public:
  virtual ~SystemProbe() = default;
  virtual std::optional<OsVersionFacts> ExtendedVersion() = 0;
  virtual std::optional<OsVersionFacts> BasicVersion() = 0;
};

// Linux behaves as Windows XP (NT 5.1), the most capable row.
class LinuxSystemProbe : public SystemProbe {
 public:
  std::optional<OsVersionFacts> ExtendedVersion() override;
  std::optional<OsVersionFacts> BasicVersion() override;
};

// The code of a version, or `previous` when the facts name no known system.
std::int32_t OsVersionCodeOf(const OsVersionFacts& facts, std::int32_t previous);
void ProbeOperatingSystem(CardState& card, SystemProbe& probe);

// ---------------------------------------------------------------------------
// Rights

struct SecurityId {
  std::uint64_t authority = 0;
  std::vector<std::uint32_t> subAuthorities;
  bool operator==(const SecurityId&) const = default;
};

// The local Administrators group: NT authority, sub-authorities 32 and 544.
SecurityId AdministratorsGroup();

struct TokenGroupsAnswer {
  enum class Status { Ok, BufferTooSmall, Failed };
  Status status = Status::Failed;
  std::size_t requiredSize = 0;    // with BufferTooSmall
  std::vector<SecurityId> groups;  // with Ok
};

class RightsProbe {
 public:
  virtual ~RightsProbe() = default;
  // The groups of the process's access token, read into a buffer of
  // `bufferSize` bytes.
  virtual TokenGroupsAnswer ReadTokenGroups(std::size_t bufferSize) = 0;
};

// Root, or a member of the "netdev" group, counts as the Administrators group.
class LinuxRightsProbe : public RightsProbe {
 public:
  TokenGroupsAnswer ReadTokenGroups(std::size_t bufferSize) override;
};

void ProbeAdministrator(CardState& card, RightsProbe& probe);

// ---------------------------------------------------------------------------
// Discovery

inline constexpr const char* kNetClassKeyNt = "System\\CurrentControlSet\\Control\\Class";
inline constexpr const char* kNetClassKey9x = "System\\CurrentControlSet\\Services\\Class";
inline constexpr std::size_t kMaxDevicePathLength = 255;

// The choice among several openable cards (the card selection dialog, or a
// command-line stand-in). `candidates` are positions in `devices`, in order.
// Returns the chosen position, or nullopt when the choice was dismissed.
class CardChooser {
 public:
  virtual ~CardChooser() = default;
  virtual std::optional<std::size_t> Choose(const std::vector<platform::DeviceEntry>& devices,
                                            const std::vector<std::size_t>& candidates) = 0;
};

// Takes the first candidate and says which on stderr.
class FirstCardChooser : public CardChooser {
 public:
  std::optional<std::size_t> Choose(const std::vector<platform::DeviceEntry>& devices,
                                    const std::vector<std::size_t>& candidates) override;
};

class AdapterDiscovery {
 public:
  AdapterDiscovery(const platform::DeviceTree& tree, platform::Registry& registry, platform::DeviceTransport& transport,
                   CardChooser& chooser);

  // Called with true before the chooser is shown and with false after it,
  // so the tray controller can hold back its poll meanwhile.
  void SetBusyHook(std::function<void(bool busy)> hook) { busyHook_ = std::move(hook); }

  // True when a card was found; `card` then describes it (device path,
  // adapter key, instance identifier, USB flag). `card.osVersionCode` decides
  // how devices are reached. On false only the USB flag is cleared.
  bool DiscoverAdapter(CardState& card);

 private:
  std::optional<std::string> ReadInstanceId(const platform::DeviceEntry& device);
  bool IsCandidate(const platform::DeviceEntry& device, std::int32_t osCode);

  const platform::DeviceTree& tree_;
  platform::Registry& registry_;
  platform::DeviceTransport& transport_;
  CardChooser& chooser_;
  std::function<void(bool)> busyHook_;
};

// ---------------------------------------------------------------------------
// Card probes

// Sets `supports11a` when the card lists 5 GHz OFDM; never clears it.
void Probe11a(CardState& card, OidChannel& channel);
// `driverVersion` = the NDIS version the driver reports, 0 when unreadable.
void ProbeDriverVersion(CardState& card, OidChannel& channel);
// Region, region-settable and wireless mode from the card and the adapter
// key; puts the stored "Channel" back on the channel plan when it is off it.
void RefreshChannelPlan(CardState& card, OidChannel& channel, platform::Registry& registry);

}  // namespace tessaly::driver
