#include "shell/network_manager_service.h"

#include "driver/supported_cards.h"

namespace tessaly::shell {

std::optional<ServiceState> NetworkManagerService::QueryState() {
  if (!manager_.Running()) return std::nullopt;
  return ServiceState::kRunning;
}

bool NetworkManagerService::Stop() {
  return manager_.SetManaged(interface_, false);
}

bool NetworkManagerService::Start() {
  // Succeeds only when NetworkManager is already running; this call launches nothing.
  return manager_.Running();
}

std::optional<bool> NetworkManagerService::ManagesCard() {
  // An interface NetworkManager does not know is not its to manage.
  return manager_.Managed(interface_).value_or(false);
}

bool NetworkManagerService::HandCardOver() {
  manager_.SetManaged(interface_, true);  // a refusal shows at the next poll
  return true;
}

std::optional<std::string> BridgeInterfaceOf(const platform::DeviceEntry& entry) {
  // Only the first hardware id is compared, so a bridge id further down the list does not count.
  if (entry.hardwareIds.empty() || entry.hardwareIds.front() != driver::kLinuxWirelessBridgeId) return std::nullopt;
  const std::string_view location = entry.location;
  // The interface name is whatever follows the fixed prefix; a location that is shorter, differs
  // or ends right after the prefix yields nullopt.
  if (location.substr(0, driver::kLinuxInterfaceLocation.size()) != driver::kLinuxInterfaceLocation) {
    return std::nullopt;
  }
  const std::string_view name = location.substr(driver::kLinuxInterfaceLocation.size());
  if (name.empty()) return std::nullopt;
  return std::string(name);
}

CompetingServiceForCard::CompetingServiceForCard(ZeroConfigService& standIn, const platform::DeviceTree& devices,
                                                 const driver::CardState& card, Connect connect)
    : standIn_(standIn), devices_(devices), card_(card), connect_(std::move(connect)) {}

ZeroConfigService* CompetingServiceForCard::Current() {
  if (card_.devicePath != devicePath_) {
    devicePath_ = card_.devicePath;
    interface_.reset();
    // The service holds the old interface name, so it goes with the cached answer and is rebuilt
    // below for the new card.
    service_.reset();
    for (const platform::DeviceEntry& entry : devices_.ListNetDevices()) {
      if (entry.devicePath == devicePath_) interface_ = BridgeInterfaceOf(entry);
    }
  }
  if (!interface_) return &standIn_;
  if (!service_) {
    if (!manager_ && !connectTried_) {
      // Set before the attempt, so a failed connection is not tried again at later polls for the
      // life of this object.
      connectTried_ = true;
      manager_ = connect_();
    }
    if (!manager_) return nullptr;
    // The service keeps a reference to *manager_; manager_ is declared before service_, so it is
    // destroyed after it.
    service_ = std::make_unique<NetworkManagerService>(*manager_, *interface_);
  }
  return service_.get();
}

std::optional<ServiceState> CompetingServiceForCard::QueryState() {
  ZeroConfigService* service = Current();
  return service ? service->QueryState() : std::nullopt;
}

bool CompetingServiceForCard::Stop() {
  ZeroConfigService* service = Current();
  return service && service->Stop();
}

bool CompetingServiceForCard::Start() {
  ZeroConfigService* service = Current();
  return service && service->Start();
}

std::optional<bool> CompetingServiceForCard::ManagesCard() {
  ZeroConfigService* service = Current();
  return service ? service->ManagesCard() : std::nullopt;
}

bool CompetingServiceForCard::ForRealInterface() {
  // Called for its side effect: it brings interface_ up to date with the current card.
  Current();
  return interface_.has_value();
}

std::unique_ptr<platform::NetworkManager> ConnectSystemNetworkManager() {
  return platform::NetworkManagerClient::ConnectSystemBus();
}

bool CompetingServiceForCard::HandCardOver() {
  ZeroConfigService* service = Current();
  // With no NetworkManager there is nothing to hand over, and no registry flag to set either.
  return service ? service->HandCardOver() : true;
}

}  // namespace tessaly::shell
