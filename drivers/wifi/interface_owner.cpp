/*
 * Works out which side runs the interface and holds the answer in atomics that other threads read.
 * Poll is the one place that asks NetworkManager and stores the result. Admits and OwnedWpaControl
 * read that stored value without the mutex, while calls on manager_ after construction hold it.
 */
#include "wifi/interface_owner.h"

#include "driver/oid_catalog.h"

namespace tessaly::wifi {

std::string SystemSupplicantSocket(const std::string& interface) {
  return "/run/wpa_supplicant/" + interface;
}

InterfaceOwner::InterfaceOwner(std::string interface, std::unique_ptr<platform::NetworkManager> manager)
    : interface_(std::move(interface)), manager_(std::move(manager)) {
  if (manager_) manager_->FollowChanges();
}

platform::BusWait InterfaceOwner::NextWait() {
  std::lock_guard<std::mutex> lock(managerMutex_);
  return manager_ ? manager_->NextWait() : platform::BusWait{};
}

bool InterfaceOwner::TakeChanges() {
  std::lock_guard<std::mutex> lock(managerMutex_);
  return manager_ && manager_->TakeChanges();
}

bool InterfaceOwner::Poll() {
  std::lock_guard<std::mutex> lock(managerMutex_);
  const bool before = othersManage_;
  // No manager, or no answer from it, counts as not managed, so the bridge takes the interface.
  othersManage_ = manager_ && manager_->Managed(interface_).value_or(false);
  // Latched, so a release that AwaitTakeOver finds on one thread still reaches the thread calling
  // TakeHandOver.
  if (before && !othersManage_) handedOver_ = true;
  return othersManage_ != before;
}

void InterfaceOwner::RestartManagerOnInterface() {
  std::lock_guard<std::mutex> lock(managerMutex_);
  if (!manager_ || !othersManage_) return;
  if (manager_->SetManaged(interface_, false)) manager_->SetManaged(interface_, true);
}

bool InterfaceOwner::Admits(const platform::RequestFrame& request) const {
  if (!othersManage_ || (request.oid & driver::OID_SET_FLAG) == 0) return true;
  // A scan changes nothing NetworkManager relies on; every other set would.
  return request.oid == driver::SetFormOf(driver::OID_802_11_BSSID_LIST_SCAN);
}

bool InterfaceOwner::AwaitTakeOver(const std::function<bool(std::chrono::steady_clock::time_point)>& readyBy,
                                   const std::function<void()>& wake, std::chrono::milliseconds limit) {
  // Poll releases managerMutex_ before it returns, so the wait below does not hold up other
  // callers.
  Poll();
  if (othersManage_) return false;
  wake();
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (!readyBy(deadline)) {
    if (std::chrono::steady_clock::now() >= deadline) return false;
  }
  return true;
}

std::optional<std::string> OwnedWpaControl::Request(std::string_view command) {
  // Current() chooses anew on each call, so a change of manager redirects the next command.
  return Current().Request(command);
}

std::string OwnedWpaControl::LastFailure() const {
  return Current().LastFailure();
}

}  // namespace tessaly::wifi
