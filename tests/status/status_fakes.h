#pragma once
// Fakes for the status page tests: the recording control view, and a card
// whose answers each test sets OID by OID.
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <map>
#include <memory>
#include <set>
#include <span>
#include <string>
#include <vector>

#include "driver/oid_catalog.h"
#include "platform/byte_order.h"
#include "platform/control_view.h"
#include "platform/device_transport.h"
#include "support/recording_controls.h"

namespace tessaly::status::testing {

// Remembers what the page showed.
using RecordingView = tessaly::testing::RecordingControls;

// Answers queries from a table; an OID without an answer, or one marked
// refused, fails like a driver that rejects it. Sets are logged.
class FakeCard final : public platform::DeviceTransport {
 public:
  struct Set {
    std::uint32_t oid;
    std::vector<std::uint8_t> payload;
  };

  std::unique_ptr<platform::DeviceConnection> Open(const std::string& path) override {
    if (!present || path.empty()) return nullptr;
    return std::make_unique<Connection>(*this);
  }

  void Answer(std::uint32_t oid, std::vector<std::uint8_t> bytes) { answers[oid] = std::move(bytes); }
  void AnswerU32(std::uint32_t oid, std::uint32_t value) {
    std::vector<std::uint8_t> bytes(4);
    WriteU32Le(bytes, 0, value);
    Answer(oid, std::move(bytes));
  }
  void AnswerI32(std::uint32_t oid, std::int32_t value) { AnswerU32(oid, static_cast<std::uint32_t>(value)); }
  template <std::size_t N>
  void Answer(std::uint32_t oid, const std::array<std::uint8_t, N>& bytes) {
    Answer(oid, std::vector<std::uint8_t>(bytes.begin(), bytes.end()));
  }
  int QueryCount(std::uint32_t oid) const {
    int count = 0;
    for (std::uint32_t q : queries) count += q == oid ? 1 : 0;
    return count;
  }

  bool present = true;
  std::map<std::uint32_t, std::vector<std::uint8_t>> answers;
  std::set<std::uint32_t> refused;
  std::vector<std::uint32_t> queries;
  std::vector<Set> sets;

 private:
  class Connection final : public platform::DeviceConnection {
   public:
    explicit Connection(FakeCard& card) : card_(card) {}
    bool Request(std::uint32_t oid, std::span<std::uint8_t> payload, std::uint32_t& bytesReturned) override {
      if ((oid & driver::OID_SET_FLAG) != 0) {
        card_.sets.push_back(Set{oid, std::vector<std::uint8_t>(payload.begin(), payload.end())});
        return card_.refused.count(oid) == 0;
      }
      card_.queries.push_back(oid);
      const auto it = card_.answers.find(oid);
      if (it == card_.answers.end() || card_.refused.count(oid) != 0) return false;
      const std::size_t n = std::min(payload.size(), it->second.size());
      if (n > 0) std::memcpy(payload.data(), it->second.data(), n);
      bytesReturned = static_cast<std::uint32_t>(n);
      return true;
    }

   private:
    FakeCard& card_;
  };
};

}  // namespace tessaly::status::testing
