#pragma once
// NetworkManager as a test sets it: whether it manages (nullopt: not
// running), what it was asked and what it was told; with `follows`, its
// signals are followed on a bus descriptor and `signalled` is a signal that
// came.
#include <poll.h>

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/network_manager_client.h"

namespace tessaly::wifi::testing {

class FakeNetworkManager final : public platform::NetworkManager {
 public:
  static constexpr int kBusFd = 99;

  explicit FakeNetworkManager(std::optional<bool>& managed, bool follows = false)
      : follows_(follows), managed_(managed) {}
  bool Running() override { return managed_.has_value(); }
  std::optional<bool> Managed(std::string_view interface) override {
    asked.push_back(std::string(interface));
    return managed_;
  }
  bool SetManaged(std::string_view interface, bool value) override {
    changes.push_back(std::string(interface) + (value ? " on" : " off"));
    managed_ = value;
    return true;
  }
  bool FollowChanges() override { return follows_; }
  platform::BusWait NextWait() override {
    return follows_ ? platform::BusWait{kBusFd, POLLIN, {}} : platform::BusWait{};
  }
  bool TakeChanges() override { return std::exchange(signalled, false); }
  std::vector<std::string> asked;
  std::vector<std::string> changes;
  bool signalled = false;

 private:
  bool follows_;
  std::optional<bool>& managed_;
};

}  // namespace tessaly::wifi::testing
