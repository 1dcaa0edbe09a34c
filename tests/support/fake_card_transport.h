/*
 * Plays the card's driver in memory: a test fills in answers and refusals, lets the code under
 * test open connections, and then inspects what was sent. Each connection only holds a reference
 * to the transport, so all of them share one set of tables and logs, and the transport must
 * outlive them. The set flag in the OID decides whether a request is logged as a set or looked up
 * as a query.
 */
#pragma once
// A device transport for tests: records every set in order, answers queries
// from a table, and can make the device disappear.
#include <algorithm>
#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <span>
#include <string>
#include <vector>

#include "driver/oid_catalog.h"
#include "platform/device_transport.h"

namespace tessaly::testing {

struct RecordedSet {
  std::uint32_t oid = 0;  // flagged form
  std::vector<std::uint8_t> payload;
};

class FakeCardTransport final : public platform::DeviceTransport {
 public:
  // `present` is looked at only here: clearing it makes later opens fail, while connections
  // already open keep working.
  std::unique_ptr<platform::DeviceConnection> Open(const std::string& devicePath) override {
    if (!present || devicePath.empty()) return nullptr;
    return std::make_unique<Connection>(*this);
  }

  void Answer(std::uint32_t oid, std::vector<std::uint8_t> payload) { answers[oid] = std::move(payload); }
  // Stores the value lowest byte first: 0x0102 becomes 02 01 00 00.
  void AnswerU32(std::uint32_t oid, std::uint32_t value) {
    Answer(oid, {static_cast<std::uint8_t>(value), static_cast<std::uint8_t>(value >> 8),
                 static_cast<std::uint8_t>(value >> 16), static_cast<std::uint8_t>(value >> 24)});
  }

  // In the order sent, in flagged form, with repeats and refused sets included.
  std::vector<std::uint32_t> SetOids() const {
    std::vector<std::uint32_t> oids;
    for (const auto& set : sets) oids.push_back(set.oid);
    return oids;
  }
  std::size_t CountSets(std::uint32_t oid) const {
    // Sets are recorded in flagged form, so the OID asked for is brought to that form before
    // comparing.
    oid = driver::SetFormOf(oid);
    return static_cast<std::size_t>(
        std::count_if(sets.begin(), sets.end(), [oid](const RecordedSet& s) { return s.oid == oid; }));
  }
  // Searches from the newest set backwards. The pointer leads into `sets` and may dangle once
  // another set is recorded; nullptr means there was none.
  const RecordedSet* LastSet(std::uint32_t oid) const {
    oid = driver::SetFormOf(oid);
    for (auto it = sets.rbegin(); it != sets.rend(); ++it) {
      if (it->oid == oid) return &*it;
    }
    return nullptr;
  }

  bool present = true;
  std::set<std::uint32_t> refusedSets;      // flagged OIDs whose sets are refused (and still recorded)
  std::map<std::uint32_t, int> refuseNext;  // flagged OID: how many of its next sets are refused
  std::vector<RecordedSet> sets;
  std::vector<std::uint32_t> queries;
  std::map<std::uint32_t, std::vector<std::uint8_t>> answers;

 private:
  class Connection final : public platform::DeviceConnection {
   public:
    explicit Connection(FakeCardTransport& owner) : owner_(owner) {}
    bool Request(std::uint32_t oid, std::span<std::uint8_t> payload, std::uint32_t& bytesReturned) override {
      if ((oid & driver::OID_SET_FLAG) != 0) {
        owner_.sets.push_back({oid, {payload.begin(), payload.end()}});
        if (owner_.refusedSets.count(oid) != 0) return false;
        // With a count of 2 the next two sets fail and the third succeeds. An OID in refusedSets
        // returns earlier and leaves its count untouched.
        if (auto next = owner_.refuseNext.find(oid); next != owner_.refuseNext.end() && next->second > 0) {
          --next->second;
          return false;
        }
        bytesReturned = static_cast<std::uint32_t>(payload.size());
        return true;
      }
      owner_.queries.push_back(oid);
      const auto answer = owner_.answers.find(oid);
      if (answer == owner_.answers.end()) return false;
      // A buffer shorter than the answer gets only its beginning, and the request still succeeds:
      // 4 bytes into a 2-byte buffer reports 2.
      const std::size_t n = std::min(answer->second.size(), payload.size());
      std::copy_n(answer->second.begin(), n, payload.begin());
      bytesReturned = static_cast<std::uint32_t>(n);
      return true;
    }

   private:
    FakeCardTransport& owner_;
  };
};

}  // namespace tessaly::testing
