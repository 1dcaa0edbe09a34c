#pragma once
// NetworkManager as a test sets it: whether it manages (nullopt: not
// running), what it was asked and what it was told.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/network_manager_client.h"

namespace tessaly::wifi::testing {

class FakeNetworkManager final : public platform::NetworkManager {
 public:
  explicit FakeNetworkManager(std::optional<bool>& managed) : managed_(managed) {}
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
  std::vector<std::string> asked;
  std::vector<std::string> changes;

 private:
  std::optional<bool>& managed_;
};

}  // namespace tessaly::wifi::testing
