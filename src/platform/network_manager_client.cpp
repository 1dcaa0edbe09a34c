/*
 * Asks NetworkManager about devices, and changes their Managed flag, over one sd-bus connection.
 * Each device question first turns the interface name into a D-Bus object path, then reads or sets
 * a property there; a failure at either step becomes nullopt or false. Signals take a separate
 * path: FollowChanges subscribes, NextWait tells a poll loop what to wait on, and TakeChanges runs
 * the handler, whose flag it then reads and clears. The list of subscriptions is also the record
 * of whether signals are followed, so it is either complete or empty.
 */
#include "platform/network_manager_client.h"

#include <time.h>

#include <cstring>
#include <utility>
#include <vector>

#include "platform/sd_bus_library.h"

namespace tessaly::platform {
namespace {

constexpr char kManagerPath[] = "/org/freedesktop/NetworkManager";
constexpr char kManagerInterface[] = "org.freedesktop.NetworkManager";
constexpr char kDeviceInterface[] = "org.freedesktop.NetworkManager.Device";
// The tray asks every poll: a stuck NetworkManager must not stall it.
constexpr std::uint64_t kCallTimeoutUsec = 2'000'000;
// Linux keeps an interface name in 16 bytes, the last of them the terminator.
constexpr std::size_t kMaxInterfaceName = 15;

// Only asked once a bus exists, so the library is loaded.
const SdBusCalls& Sd() {
  return *SdBus();
}

struct BusCloser {
  // Sends what is still queued before closing, then drops the reference.
  void operator()(sd_bus* bus) const { Sd().flush_close_unref(bus); }
};
struct SlotUnref {
  void operator()(sd_bus_slot* slot) const { Sd().slot_unref(slot); }
};
struct MessageUnref {
  void operator()(sd_bus_message* message) const { Sd().message_unref(message); }
};
using MessagePtr = std::unique_ptr<sd_bus_message, MessageUnref>;

// Frees the error's texts however the call went.
struct ErrorHolder {
  sd_bus_error error = SD_BUS_ERROR_NULL;
  ~ErrorHolder() { Sd().error_free(&error); }
};

// Checked before the name becomes a C string: an embedded NUL would cut it short, so the question
// would be about a different interface.
bool PlausibleInterface(std::string_view name) {
  return !name.empty() && name.size() <= kMaxInterfaceName && name.find('/') == std::string_view::npos &&
         name.find('\0') == std::string_view::npos;
}

// The signals after which a device's Managed flag may read differently.
constexpr const char* kChangeMatches[] = {
    "type='signal',sender='org.freedesktop.NetworkManager',interface='org.freedesktop.DBus.Properties',"
    "member='PropertiesChanged',arg0='org.freedesktop.NetworkManager.Device'",
    "type='signal',sender='org.freedesktop.NetworkManager',path='/org/freedesktop/NetworkManager',"
    "interface='org.freedesktop.NetworkManager',member='DeviceAdded'",
    "type='signal',sender='org.freedesktop.NetworkManager',path='/org/freedesktop/NetworkManager',"
    "interface='org.freedesktop.NetworkManager',member='DeviceRemoved'",
    "type='signal',sender='org.freedesktop.DBus',path='/org/freedesktop/DBus',interface='org.freedesktop.DBus',"
    "member='NameOwnerChanged',arg0='org.freedesktop.NetworkManager'",
};

// A device's properties that say its Managed flag may differ: the flag
// itself, and the state (unmanaged is one of its values).
bool NamesManagedOrState(const char* property) {
  return property && (std::strcmp(property, "Managed") == 0 || std::strcmp(property, "State") == 0);
}

// Whether a PropertiesChanged (s a{sv} as) names Managed or State, changed
// or invalidated. A message it cannot read counts as a change.
bool MentionsManaged(sd_bus_message* message) {
  // The message is read through a cursor that only moves forward, so the reads must follow the
  // signature: the interface, the changed properties with their values, then the names of the
  // invalidated ones.
  const char* interface = nullptr;
  if (Sd().message_read(message, "s", &interface) < 0) return true;
  if (Sd().message_enter_container(message, 'a', "{sv}") < 0) return true;
  bool mentioned = false;
  int entered = 0;
  while ((entered = Sd().message_enter_container(message, 'e', "sv")) > 0) {
    const char* property = nullptr;
    // The value is not needed, but it must be skipped and the entry left before the loop can enter
    // the next one.
    if (Sd().message_read(message, "s", &property) < 0 || Sd().message_skip(message, "v") < 0 ||
        Sd().message_exit_container(message) < 0) {
      return true;
    }
    mentioned = mentioned || NamesManagedOrState(property);
  }
  // Zero ends the loop at the end of the array; a negative result is a read failure and so counts
  // as a change.
  if (entered < 0 || Sd().message_exit_container(message) < 0) return true;
  if (Sd().message_enter_container(message, 'a', "s") < 0) return true;
  const char* property = nullptr;
  int read = 0;
  while ((read = Sd().message_read(message, "s", &property)) > 0)
    mentioned = mentioned || NamesManagedOrState(property);
  return mentioned || read < 0;
}

std::uint64_t MonotonicUsec() {
  timespec now{};
  ::clock_gettime(CLOCK_MONOTONIC, &now);
  // Comparable with the absolute time sd-bus gives for its timeout, which is on the same clock. 5
  // s and 2,500,000 ns give 5,002,500.
  return static_cast<std::uint64_t>(now.tv_sec) * 1'000'000u + static_cast<std::uint64_t>(now.tv_nsec) / 1000u;
}

}  // namespace

// The connection with its subscriptions. Its address is handed to sd-bus as the handler's
// argument, so it must not move while any match is in place; the client therefore holds it by
// pointer. Members are destroyed in reverse order, so the matches go before the bus is closed.
struct NetworkManagerClient::Bus {
  std::unique_ptr<sd_bus, BusCloser> handle;
  std::vector<std::unique_ptr<sd_bus_slot, SlotUnref>> matches;  // empty: not following
  bool changed = false;

  static int OnSignal(sd_bus_message* message, void* self, sd_bus_error*) {
    Bus& bus = *static_cast<Bus*>(self);
    // Only PropertiesChanged needs its contents examined, as it also comes for unrelated
    // properties. The other signals subscribed to count as a change by arriving at all.
    if (!Sd().message_is_signal(message, "org.freedesktop.DBus.Properties", "PropertiesChanged") ||
        MentionsManaged(message)) {
      bus.changed = true;
    }
    // Zero lets sd-bus offer the message to other handlers too; a positive value would end its
    // handling here.
    return 0;
  }
};

NetworkManagerClient::NetworkManagerClient(std::unique_ptr<Bus> bus) : bus_(std::move(bus)) {}
// Defined here because destroying the pointer needs the complete Bus, which the header only
// declares.
NetworkManagerClient::~NetworkManagerClient() = default;

std::unique_ptr<NetworkManagerClient> NetworkManagerClient::ConnectSystemBus() {
  if (!SystemBusMayBeThere() || SdBus() == nullptr) return nullptr;
  sd_bus* raw = nullptr;
  if (Sd().open_system(&raw) < 0) return nullptr;
  auto bus = std::make_unique<Bus>();
  // Owned from here on, so every later return closes the bus.
  bus->handle.reset(raw);
  Sd().set_method_call_timeout(raw, kCallTimeoutUsec);
  // The constructor is private, out of make_unique's reach.
  return std::unique_ptr<NetworkManagerClient>(new NetworkManagerClient(std::move(bus)));
}

std::unique_ptr<NetworkManagerClient> NetworkManagerClient::ConnectAddress(const std::string& address) {
  if (SdBus() == nullptr) return nullptr;
  sd_bus* raw = nullptr;
  if (Sd().make_new(&raw) < 0) return nullptr;
  auto bus = std::make_unique<Bus>();
  bus->handle.reset(raw);
  // The order matters: the address and the client role, which makes sd-bus greet the bus daemon on
  // connecting, must be set before the connection starts.
  if (Sd().set_address(raw, address.c_str()) < 0 || Sd().set_bus_client(raw, 1) < 0 || Sd().start(raw) < 0) {
    return nullptr;
  }
  Sd().set_method_call_timeout(raw, kCallTimeoutUsec);
  return std::unique_ptr<NetworkManagerClient>(new NetworkManagerClient(std::move(bus)));
}

// The question goes to the bus daemon, not to NetworkManager, so one that holds its name but no
// longer answers still counts as running. A failed call reads as not running.
bool NetworkManagerClient::Running() {
  ErrorHolder error;
  MessagePtr reply;
  sd_bus_message* raw = nullptr;
  if (Sd().call_method(bus_->handle.get(), "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                       "NameHasOwner", &error.error, &raw, "s", kNetworkManagerBusName) < 0) {
    return false;
  }
  reply.reset(raw);
  // sd-bus writes a D-Bus boolean as an int; a bool here would be overrun.
  int owned = 0;
  return Sd().message_read(raw, "b", &owned) >= 0 && owned != 0;
}

std::optional<std::string> NetworkManagerClient::DevicePath(std::string_view interface) {
  if (!PlausibleInterface(interface)) return std::nullopt;
  const std::string name(interface);
  ErrorHolder error;
  sd_bus_message* raw = nullptr;
  if (Sd().call_method(bus_->handle.get(), kNetworkManagerBusName, kManagerPath, kManagerInterface,
                       "GetDeviceByIpIface", &error.error, &raw, "s", name.c_str()) < 0) {
    return std::nullopt;
  }
  const MessagePtr reply(raw);
  const char* path = nullptr;
  if (Sd().message_read(raw, "o", &path) < 0 || !path) return std::nullopt;
  // The text belongs to the reply, which is released on return, so it is copied out.
  return std::string(path);
}

std::optional<bool> NetworkManagerClient::Managed(std::string_view interface) {
  // The path is looked up for each question rather than kept, so a device that went and came back
  // under another path is still found.
  const std::optional<std::string> device = DevicePath(interface);
  if (!device) return std::nullopt;
  ErrorHolder error;
  int managed = 0;
  if (Sd().get_property_trivial(bus_->handle.get(), kNetworkManagerBusName, device->c_str(), kDeviceInterface,
                                "Managed", &error.error, 'b', &managed) < 0) {
    return std::nullopt;
  }
  return managed != 0;
}

bool NetworkManagerClient::SetManaged(std::string_view interface, bool managed) {
  const std::optional<std::string> device = DevicePath(interface);
  if (!device) return false;
  ErrorHolder error;
  // The value travels as a variadic argument, where "b" expects an int.
  return Sd().set_property(bus_->handle.get(), kNetworkManagerBusName, device->c_str(), kDeviceInterface, "Managed",
                           &error.error, "b", managed ? 1 : 0) >= 0;
}

bool NetworkManagerClient::FollowChanges() {
  if (!bus_->matches.empty()) return true;
  for (const char* rule : kChangeMatches) {
    sd_bus_slot* slot = nullptr;
    if (Sd().add_match(bus_->handle.get(), &slot, rule, &Bus::OnSignal, bus_.get()) < 0) {
      // A partial set would miss some changes while looking complete, so the matches already made
      // are dropped and the caller is told to poll.
      bus_->matches.clear();
      return false;
    }
    bus_->matches.emplace_back(slot);
  }
  return true;
}

BusWait NetworkManagerClient::NextWait() {
  BusWait wait;
  if (bus_->matches.empty()) return wait;
  const int fd = Sd().get_fd(bus_->handle.get());
  const int events = Sd().get_events(bus_->handle.get());
  // The untouched default has descriptor -1, which tells the caller to ask periodically.
  if (fd < 0 || events < 0) return wait;
  wait.fd = fd;
  wait.events = static_cast<short>(events);
  std::uint64_t until = 0;
  // Messages already read (during a call) give 0: process them at once.
  if (Sd().get_timeout(bus_->handle.get(), &until) > 0 && until != UINT64_MAX) {
    const std::uint64_t now = MonotonicUsec();
    // Rounded up so the wait does not end just short of the deadline and spin: 1500 µs left gives
    // (1500 + 999) / 1000 = 2 ms. A deadline already past gives 0, which also keeps the unsigned
    // subtraction from wrapping.
    wait.within = std::chrono::milliseconds(until > now ? (until - now + 999) / 1000 : 0);
  }
  return wait;
}

bool NetworkManagerClient::TakeChanges() {
  if (bus_->matches.empty()) return false;
  int processed = 0;
  // Each call handles at most one message and runs OnSignal for it when a match fits. Going on
  // until 0 empties the queue, including signals that arrived while a method call waited for its
  // reply.
  while ((processed = Sd().process(bus_->handle.get(), nullptr)) > 0) {
  }
  if (processed < 0) {
    // The bus is gone (dbus-daemon stopped): no more signals; the flag reads
    // as NetworkManager not running from now on.
    bus_->matches.clear();
    return true;
  }
  // Reading clears the flag, so several signals handled together give one true, and the next call
  // gives false unless more have come.
  return std::exchange(bus_->changed, false);
}

std::optional<std::uint32_t> NetworkManagerClient::DeviceState(std::string_view interface) {
  const std::optional<std::string> device = DevicePath(interface);
  if (!device) return std::nullopt;
  ErrorHolder error;
  std::uint32_t state = 0;
  // The type letter must agree with the variable: 'u' writes 32 unsigned bits. The number is
  // passed on as it came, for comparison with values such as kNetworkManagerDeviceActivated.
  if (Sd().get_property_trivial(bus_->handle.get(), kNetworkManagerBusName, device->c_str(), kDeviceInterface, "State",
                                &error.error, 'u', &state) < 0) {
    return std::nullopt;
  }
  return state;
}

}  // namespace tessaly::platform
