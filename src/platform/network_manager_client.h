#pragma once
// NetworkManager as seen over D-Bus (sd-bus): whether it runs, and whether it
// manages a given interface (the device's "Managed" property), which is the
// one thing this system ever changes in it. NetworkManager itself is never
// stopped: it carries the machine's other connections.
//
// Every call is bounded (a NetworkManager that does not answer costs at most
// the call timeout) and reports failure as nullopt or false.
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace tessaly::platform {

inline constexpr char kNetworkManagerBusName[] = "org.freedesktop.NetworkManager";

// What a poll() loop waits on to hear NetworkManager's signals: the bus's
// descriptor (-1: signals are not followed, ask again from time to time),
// the events it waits for, and the longest the wait may last.
struct BusWait {
  int fd = -1;
  short events = 0;
  std::optional<std::chrono::milliseconds> within;
};

// What the rest of the system asks of NetworkManager (tests substitute it).
class NetworkManager {
 public:
  virtual ~NetworkManager() = default;
  // Whether NetworkManager holds its name on the bus.
  virtual bool Running() = 0;
  // Whether it manages `interface`; nullopt when it does not run, knows no
  // such interface or cannot be asked.
  virtual std::optional<bool> Managed(std::string_view interface) = 0;
  // Hands `interface` to NetworkManager (true) or takes it from it (false).
  virtual bool SetManaged(std::string_view interface, bool managed) = 0;
  // Starts following the signals after which a device's Managed flag may
  // read differently (its properties changing, devices coming and going,
  // NetworkManager starting or stopping). Call before the first read, so no
  // change falls between. False: this one cannot; ask it periodically.
  virtual bool FollowChanges() { return false; }
  // While following: what to wait on (fd -1 once the bus is lost).
  virtual BusWait NextWait() { return {}; }
  // Reads what arrived; true when a signal says Managed may have changed, or
  // the bus was lost (a read then finds NetworkManager gone).
  virtual bool TakeChanges() { return false; }
};

class NetworkManagerClient final : public NetworkManager {
 public:
  // The system bus; nullptr when there is none.
  static std::unique_ptr<NetworkManagerClient> ConnectSystemBus();
  // A bus at a given address (a private bus in tests); nullptr when unreachable.
  static std::unique_ptr<NetworkManagerClient> ConnectAddress(const std::string& address);

  ~NetworkManagerClient() override;
  NetworkManagerClient(const NetworkManagerClient&) = delete;
  NetworkManagerClient& operator=(const NetworkManagerClient&) = delete;

  bool Running() override;
  std::optional<bool> Managed(std::string_view interface) override;
  bool SetManaged(std::string_view interface, bool managed) override;
  bool FollowChanges() override;
  BusWait NextWait() override;
  bool TakeChanges() override;
  // The device's state (NetworkManager's NMDeviceState: 100 activated).
  std::optional<std::uint32_t> DeviceState(std::string_view interface);

 private:
  struct Bus;
  explicit NetworkManagerClient(std::unique_ptr<Bus> bus);
  std::optional<std::string> DevicePath(std::string_view interface);

  std::unique_ptr<Bus> bus_;
};

// A device state NetworkManager reports once the device is connected.
inline constexpr std::uint32_t kNetworkManagerDeviceActivated = 100;

}  // namespace tessaly::platform
