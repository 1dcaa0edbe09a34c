#pragma once
// The driver transport straight into a simulated card in the same process:
// tests drive the core against the card's real answers without sockets.
// Clearing `present` makes the card vanish for the next Open.
#include <algorithm>
#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "card/sim_card.h"
#include "platform/device_transport.h"

namespace tessaly::testing {

class SimCardTransport final : public platform::DeviceTransport {
 public:
  explicit SimCardTransport(sim::SimCard& card) : card_(card) {}
  std::unique_ptr<platform::DeviceConnection> Open(const std::string& devicePath) override {
    if (!present || devicePath.empty()) return nullptr;
    return std::make_unique<Connection>(card_);
  }
  bool present = true;

 private:
  class Connection final : public platform::DeviceConnection {
   public:
    explicit Connection(sim::SimCard& card) : card_(card) {}
    bool Request(std::uint32_t oid, std::span<std::uint8_t> payload, std::uint32_t& bytesReturned) override {
      const platform::AnswerFrame answer = card_.Handle({oid, {payload.begin(), payload.end()}});
      if (!answer.success) return false;
      std::copy_n(answer.payload.begin(), std::min(answer.payload.size(), payload.size()), payload.begin());
      bytesReturned = answer.bytesReturned;
      return true;
    }

   private:
    sim::SimCard& card_;
  };
  sim::SimCard& card_;
};

}  // namespace tessaly::testing
