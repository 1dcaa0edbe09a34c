#include "platform/network_manager_client.h"

#include <systemd/sd-bus.h>

namespace tessaly::platform {
namespace {

constexpr char kManagerPath[] = "/org/freedesktop/NetworkManager";
constexpr char kManagerInterface[] = "org.freedesktop.NetworkManager";
constexpr char kDeviceInterface[] = "org.freedesktop.NetworkManager.Device";
// The tray asks every poll: a stuck NetworkManager must not stall it.
constexpr std::uint64_t kCallTimeoutUsec = 2'000'000;
constexpr std::size_t kMaxInterfaceName = 15;

struct BusCloser {
  void operator()(sd_bus* bus) const { sd_bus_flush_close_unref(bus); }
};
struct MessageUnref {
  void operator()(sd_bus_message* message) const { sd_bus_message_unref(message); }
};
using MessagePtr = std::unique_ptr<sd_bus_message, MessageUnref>;

// Frees the error's texts however the call went.
struct ErrorHolder {
  sd_bus_error error = SD_BUS_ERROR_NULL;
  ~ErrorHolder() { sd_bus_error_free(&error); }
};

bool PlausibleInterface(std::string_view name) {
  return !name.empty() && name.size() <= kMaxInterfaceName && name.find('/') == std::string_view::npos &&
         name.find('\0') == std::string_view::npos;
}

}  // namespace

struct NetworkManagerClient::Bus {
  std::unique_ptr<sd_bus, BusCloser> handle;
};

NetworkManagerClient::NetworkManagerClient(std::unique_ptr<Bus> bus) : bus_(std::move(bus)) {}
NetworkManagerClient::~NetworkManagerClient() = default;

std::unique_ptr<NetworkManagerClient> NetworkManagerClient::ConnectSystemBus() {
  sd_bus* raw = nullptr;
  if (sd_bus_open_system(&raw) < 0) return nullptr;
  auto bus = std::make_unique<Bus>();
  bus->handle.reset(raw);
  sd_bus_set_method_call_timeout(raw, kCallTimeoutUsec);
  return std::unique_ptr<NetworkManagerClient>(new NetworkManagerClient(std::move(bus)));
}

std::unique_ptr<NetworkManagerClient> NetworkManagerClient::ConnectAddress(const std::string& address) {
  sd_bus* raw = nullptr;
  if (sd_bus_new(&raw) < 0) return nullptr;
  auto bus = std::make_unique<Bus>();
  bus->handle.reset(raw);
  if (sd_bus_set_address(raw, address.c_str()) < 0 || sd_bus_set_bus_client(raw, 1) < 0 || sd_bus_start(raw) < 0) {
    return nullptr;
  }
  sd_bus_set_method_call_timeout(raw, kCallTimeoutUsec);
  return std::unique_ptr<NetworkManagerClient>(new NetworkManagerClient(std::move(bus)));
}

bool NetworkManagerClient::Running() {
  ErrorHolder error;
  MessagePtr reply;
  sd_bus_message* raw = nullptr;
  if (sd_bus_call_method(bus_->handle.get(), "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                         "NameHasOwner", &error.error, &raw, "s", kNetworkManagerBusName) < 0) {
    return false;
  }
  reply.reset(raw);
  int owned = 0;
  return sd_bus_message_read(raw, "b", &owned) >= 0 && owned != 0;
}

std::optional<std::string> NetworkManagerClient::DevicePath(std::string_view interface) {
  if (!PlausibleInterface(interface)) return std::nullopt;
  const std::string name(interface);
  ErrorHolder error;
  sd_bus_message* raw = nullptr;
  if (sd_bus_call_method(bus_->handle.get(), kNetworkManagerBusName, kManagerPath, kManagerInterface,
                         "GetDeviceByIpIface", &error.error, &raw, "s", name.c_str()) < 0) {
    return std::nullopt;
  }
  const MessagePtr reply(raw);
  const char* path = nullptr;
  if (sd_bus_message_read(raw, "o", &path) < 0 || !path) return std::nullopt;
  return std::string(path);
}

std::optional<bool> NetworkManagerClient::Managed(std::string_view interface) {
  const std::optional<std::string> device = DevicePath(interface);
  if (!device) return std::nullopt;
  ErrorHolder error;
  int managed = 0;
  if (sd_bus_get_property_trivial(bus_->handle.get(), kNetworkManagerBusName, device->c_str(), kDeviceInterface,
                                  "Managed", &error.error, 'b', &managed) < 0) {
    return std::nullopt;
  }
  return managed != 0;
}

bool NetworkManagerClient::SetManaged(std::string_view interface, bool managed) {
  const std::optional<std::string> device = DevicePath(interface);
  if (!device) return false;
  ErrorHolder error;
  return sd_bus_set_property(bus_->handle.get(), kNetworkManagerBusName, device->c_str(), kDeviceInterface, "Managed",
                             &error.error, "b", managed ? 1 : 0) >= 0;
}

std::optional<std::uint32_t> NetworkManagerClient::DeviceState(std::string_view interface) {
  const std::optional<std::string> device = DevicePath(interface);
  if (!device) return std::nullopt;
  ErrorHolder error;
  std::uint32_t state = 0;
  if (sd_bus_get_property_trivial(bus_->handle.get(), kNetworkManagerBusName, device->c_str(), kDeviceInterface,
                                  "State", &error.error, 'u', &state) < 0) {
    return std::nullopt;
  }
  return state;
}

}  // namespace tessaly::platform
