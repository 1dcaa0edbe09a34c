#pragma once
// A simulated card on a hand-driven clock, with short-hands for the driver
// requests the tests send.
#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "card/scenario.h"
#include "card/sim_card.h"
#include "card/time_source.h"
#include "driver/oid_catalog.h"
#include "platform/byte_order.h"

namespace tessaly::sim::testing {

using Bytes8 = std::vector<std::uint8_t>;

inline Scenario DefaultScenario() {
  Scenario scenario;
  std::string error;
  if (!LoadScenarioFile(std::string(TESSALY_SOURCE_DIR) + "/scenarios/default.json", scenario, error)) {
    throw std::runtime_error(error);
  }
  return scenario;
}

inline Bytes8 U32(std::uint32_t value) {
  Bytes8 out(4);
  WriteU32Le(out, 0, value);
  return out;
}

inline Bytes8 SsidRecord(const std::string& ssid) {
  Bytes8 out(36, 0);
  WriteU32Le(out, 0, static_cast<std::uint32_t>(ssid.size()));
  for (std::size_t i = 0; i < ssid.size(); ++i) out[4 + i] = static_cast<std::uint8_t>(ssid[i]);
  return out;
}

// NDIS_802_11_KEY as the utility builds it: Length 39 + key length.
inline Bytes8 WepKeyRecord(std::uint32_t slot, const Bytes8& key, bool transmit) {
  Bytes8 out(39 + key.size(), 0);
  WriteU32Le(out, 0, static_cast<std::uint32_t>(out.size()));
  WriteU32Le(out, 4, slot | (transmit ? 0x80000000u : 0));
  WriteU32Le(out, 8, static_cast<std::uint32_t>(key.size()));
  for (int i = 0; i < 6; ++i) out[12 + i] = 0xFF;
  for (std::size_t i = 0; i < key.size(); ++i) out[32 + i] = key[i];
  return out;
}

class CardHarness {
 public:
  explicit CardHarness(Scenario scenario = DefaultScenario()) : card(std::move(scenario), clock) {}

  bool Set(std::uint32_t oid, const Bytes8& payload) { return card.Handle({driver::SetFormOf(oid), payload}).success; }

  // A query with a zeroed buffer of `size` bytes; the answer's payload, or
  // nothing when the card refused.
  std::optional<Bytes8> Query(std::uint32_t oid, std::size_t size) {
    platform::AnswerFrame answer = card.Handle({oid, Bytes8(size, 0)});
    if (!answer.success) return std::nullopt;
    return answer.payload;
  }

  std::uint32_t QueryU32(std::uint32_t oid) {
    auto answer = Query(oid, 4);
    return answer ? ReadU32Le(*answer, 0) : 0xDEADBEEF;
  }

  void Advance(std::chrono::milliseconds by) { clock.Advance(by); }

  // The utility's activation, cut to what decides the join.
  void Configure(std::uint32_t mode, std::uint32_t auth, std::uint32_t encryption) {
    Set(driver::OID_802_11_INFRASTRUCTURE_MODE, U32(mode));
    Set(driver::OID_802_11_AUTHENTICATION_MODE, U32(auth));
    Set(driver::OID_802_11_ENCRYPTION_STATUS, U32(encryption));
  }

  bool Connected() { return QueryU32(driver::OID_GEN_MEDIA_CONNECT_STATUS) == driver::kMediaConnected; }

  ManualTimeSource clock;
  SimCard card;
};

}  // namespace tessaly::sim::testing
