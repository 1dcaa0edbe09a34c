/*
 * Runs OidChannel against a fake driver and a hand-moved clock to pin how writes are sent,
 * retried, replaced and reported. A set goes out at once; if it is refused with tries left, it
 * waits as a pending entry with its own timer. Advancing the clock fires that timer, and the
 * driver logs each request with its time, so the tests can check both what was sent and when.
 * Nothing fires between calls to Advance, so a test must move time before it expects a retry.
 * Retry outcomes arrive through the observer that the fixture installs.
 */
#include "driver/oid_channel.h"

#include <gtest/gtest.h>

#include <optional>

#include "driver/oid_catalog.h"
#include "platform/manual_clock.h"

namespace tessaly::driver {
namespace {

using ByteVec = std::vector<std::uint8_t>;
using std::chrono::milliseconds;

// One request as the driver saw it. The payload is a copy, so later changes to the sender's buffer
// do not alter the log.
struct SentRequest {
  std::uint32_t oid;
  ByteVec payload;
  milliseconds at;
  std::optional<milliseconds> limit;  // what the channel allowed, if not the usual
};

// A driver that records every request, can refuse the next N of them, and
// can vanish. Queries are answered with 0xA5 bytes.
class FakeDriver final : public platform::DeviceTransport {
 public:
  explicit FakeDriver(const platform::ManualClock& clock) : clock_(clock) {}

  std::unique_ptr<platform::DeviceConnection> Open(const std::string& path) override {
    ++opens;
    // A failed open yields no connection, so nothing is added to the log: an absent card and a
    // refused request look different to the tests.
    if (absent || path.empty()) return nullptr;
    return std::make_unique<Connection>(*this);
  }

  // Counts down per request, not per open, and applies to queries and sets alike.
  int refuseNext = 0;
  bool absent = false;
  int opens = 0;
  std::vector<SentRequest> sent;

  std::optional<ByteVec> LastPayloadOf(std::uint32_t oid) const {
    for (auto it = sent.rbegin(); it != sent.rend(); ++it) {
      if (it->oid == oid) return it->payload;
    }
    return std::nullopt;
  }

 private:
  class Connection final : public platform::DeviceConnection {
   public:
    explicit Connection(FakeDriver& driver) : driver_(driver) {}
    bool Request(std::uint32_t oid, std::span<std::uint8_t> payload, std::uint32_t& bytesReturned) override {
      // Logged before the refusal is decided, so the log counts tries, not successes. For a query
      // it holds the buffer as it was passed in, before any fill.
      driver_.sent.push_back({oid, ByteVec(payload.begin(), payload.end()), driver_.clock_.Now(), limit_});
      if (driver_.refuseNext > 0) {
        --driver_.refuseNext;
        return false;
      }
      // Only queries are filled, since a set's payload is input. A refused request has already
      // returned, leaving both the payload and bytesReturned alone.
      if (!(oid & OID_SET_FLAG)) std::fill(payload.begin(), payload.end(), std::uint8_t{0xA5});
      bytesReturned = static_cast<std::uint32_t>(payload.size());
      return true;
    }

    void SetRequestLimit(milliseconds limit) override { limit_ = limit; }

   private:
    FakeDriver& driver_;
    // Belongs to one connection and starts empty, so a logged limit shows that it was set on that
    // very connection.
    std::optional<milliseconds> limit_;
  };

  const platform::ManualClock& clock_;
};

class OidChannelTest : public ::testing::Test {
 protected:
  OidChannelTest() {
    channel_.SetDevicePath("/run/card.sock");
    channel_.SetRetryObserver([this](std::uint32_t oid, OidChannel::RetryOutcome outcome) {
      settled_.push_back({oid, outcome});
    });
  }

  // Copies the ids out, so a test can still ask the clock about a timer after its pending entry is
  // gone.
  std::vector<platform::TimerId> PendingTimers() const {
    std::vector<platform::TimerId> ids;
    for (const auto& entry : channel_.PendingRetries()) ids.push_back(entry.timerId);
    return ids;
  }

  // Order matters here: the driver and the channel both take references to members declared above
  // them. Destruction runs in reverse, so the channel goes before the driver and clock it uses.
  platform::ManualClock clock_;
  FakeDriver driver_{clock_};
  OidChannel channel_{driver_, clock_};
  std::vector<std::pair<std::uint32_t, OidChannel::RetryOutcome>> settled_;
};

TEST_F(OidChannelTest, FirstTrySuccessQueuesNothing) {
  const ByteVec value{1, 0, 0, 0};
  // Starts at a value the call cannot produce, so the 4 below proves that it was written.
  std::uint32_t bytesReturned = 99;
  EXPECT_TRUE(channel_.Set(OID_CARD_RADIO, value, bytesReturned, 3));
  EXPECT_EQ(bytesReturned, 4u);
  EXPECT_TRUE(channel_.PendingRetries().empty());
  EXPECT_EQ(clock_.ActiveCount(), 0u);
  ASSERT_EQ(driver_.sent.size(), 1u);
  EXPECT_EQ(driver_.sent[0].oid, 0x0DF10108u);
  EXPECT_EQ(driver_.sent[0].payload, value);
}

TEST_F(OidChannelTest, SingleTryFailureQueuesNothing) {
  driver_.refuseNext = 1;
  EXPECT_FALSE(channel_.SetU32(OID_802_11_ADD_KEY_SET, 5, 1));
  EXPECT_TRUE(channel_.PendingRetries().empty());
  EXPECT_EQ(clock_.ActiveCount(), 0u);
  // Long enough for several 500 ms retry periods, so a retry queued by mistake would show up as a
  // second request.
  clock_.Advance(milliseconds(2000));
  EXPECT_EQ(driver_.sent.size(), 1u);
}

TEST_F(OidChannelTest, ThreeTriesReachTheDriverThreeTimesThenGiveUp) {
  // Far more refusals than tries, so only the try limit can end the sequence.
  driver_.refuseNext = 100;
  EXPECT_FALSE(channel_.SetU32(OID_CARD_TX_POWER, 50, 3));
  ASSERT_EQ(channel_.PendingRetries().size(), 1u);
  const platform::TimerId timer = channel_.PendingRetries().front().timerId;
  // The immediate send has used one of the three tries.
  EXPECT_EQ(channel_.PendingRetries().front().triesLeft, 2);

  // Retries fall due at 500 and 1000. The time left after that would expose a fourth send.
  clock_.Advance(milliseconds(3000));
  ASSERT_EQ(driver_.sent.size(), 3u);
  const milliseconds expectedAt[] = {milliseconds(0), milliseconds(500), milliseconds(1000)};
  for (std::size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(driver_.sent[i].at, expectedAt[i]);
    EXPECT_EQ(driver_.sent[i].oid, 0x0DF10118u);
    EXPECT_EQ(driver_.sent[i].payload, (ByteVec{50, 0, 0, 0}));
  }
  EXPECT_TRUE(channel_.PendingRetries().empty());
  EXPECT_FALSE(clock_.IsActive(timer));
  ASSERT_EQ(settled_.size(), 1u);
  EXPECT_EQ(settled_[0].second, OidChannel::RetryOutcome::kTriesSpent);
}

TEST_F(OidChannelTest, RetryThatGetsThroughSettlesAsWritten) {
  driver_.refuseNext = 1;
  EXPECT_FALSE(channel_.SetU32(OID_CARD_RADIO, 1, 3));
  // The retry at 500 is accepted, which settles the entry with one try unused and stops its timer.
  clock_.Advance(milliseconds(500));
  EXPECT_TRUE(channel_.PendingRetries().empty());
  EXPECT_EQ(clock_.ActiveCount(), 0u);
  ASSERT_EQ(settled_.size(), 1u);
  EXPECT_EQ(settled_[0], std::make_pair(0x0DF10108u, OidChannel::RetryOutcome::kWritten));
  EXPECT_EQ(driver_.sent.size(), 2u);
}

TEST_F(OidChannelTest, RetrySendsThePrivateCopyNotTheCallersLaterBuffer) {
  driver_.refuseNext = 1;
  ByteVec value{1, 2, 3, 4};
  EXPECT_FALSE(channel_.Set(OID_802_11_RTS_THRESHOLD, value, 3));
  // Overwrites the caller's buffer while the retry is pending. A retry that only pointed at it
  // would send 0xEE bytes.
  value.assign(4, 0xEE);
  clock_.Advance(milliseconds(500));
  ASSERT_EQ(driver_.sent.size(), 2u);
  EXPECT_EQ(driver_.sent[1].payload, (ByteVec{1, 2, 3, 4}));
}

TEST_F(OidChannelTest, ZeroLengthSetIsRetriedWithoutPayload) {
  driver_.refuseNext = 1;
  EXPECT_FALSE(channel_.Set(OID_802_11_BSSID_LIST_SCAN, {}, 3));
  ASSERT_EQ(channel_.PendingRetries().size(), 1u);
  // An empty payload is a valid set, so the pending entry must exist and be resent rather than be
  // taken for nothing to do.
  EXPECT_EQ(channel_.PendingRetries().front().length, 0);
  EXPECT_TRUE(channel_.PendingRetries().front().payload.empty());
  clock_.Advance(milliseconds(500));
  ASSERT_EQ(driver_.sent.size(), 2u);
  EXPECT_EQ(driver_.sent[1].oid, 0x0D81011Au);
  EXPECT_TRUE(driver_.sent[1].payload.empty());
  EXPECT_TRUE(channel_.PendingRetries().empty());
}

TEST_F(OidChannelTest, SetFlagIsOredInWhateverFormIsPassed) {
  const struct {
    std::uint32_t passed;
    std::uint32_t sent;
  } cases[] = {
      {0x0D81011D, 0x0D81011D}, {0x0D01011D, 0x0D81011D}, {0x0D710118, 0x0DF10118},
      {0x0DF10118, 0x0DF10118}, {0x00010110, 0x00810110},
  };
  for (const auto& c : cases) {
    // Clears the log so that index 0 is this case's request.
    driver_.sent.clear();
    EXPECT_TRUE(channel_.SetU32(c.passed, 0, 3));
    ASSERT_EQ(driver_.sent.size(), 1u);
    EXPECT_EQ(driver_.sent[0].oid, c.sent) << std::hex << c.passed;
  }
}

TEST_F(OidChannelTest, VanishedDeviceDropsEveryPendingRetryAtTheNextFiring) {
  // One refusal for each first send, at 0, 100 and 200 ms, so the three retries would fall due at
  // 500, 600 and 700.
  driver_.refuseNext = 3;
  channel_.SetU32(OID_CARD_RADIO, 1, 3);
  clock_.Advance(milliseconds(100));
  channel_.SetU32(OID_CARD_TX_POWER, 100, 3);
  clock_.Advance(milliseconds(100));
  channel_.SetU32(OID_CARD_PREAMBLE, 2, 3);
  const auto timers = PendingTimers();
  ASSERT_EQ(timers.size(), 3u);

  driver_.absent = true;
  clock_.Advance(milliseconds(300));  // the first retry fires at 500
  // The firing at 500 cannot open the device, and that drops all three entries, including the two
  // not yet due.
  EXPECT_TRUE(channel_.PendingRetries().empty());
  for (platform::TimerId id : timers) EXPECT_FALSE(clock_.IsActive(id));
  EXPECT_EQ(clock_.ActiveCount(), 0u);
  // Still only the three first sends: the failed open comes before any request.
  EXPECT_EQ(driver_.sent.size(), 3u);
  ASSERT_EQ(settled_.size(), 3u);
  // Dropped entries are reported one by one, not as a single event.
  for (const auto& s : settled_) EXPECT_EQ(s.second, OidChannel::RetryOutcome::kDeviceGone);
}

TEST_F(OidChannelTest, UnopenableDeviceFailsAtOnce) {
  const struct {
    const char* name;
    std::string path;
    bool absent;
  } cases[] = {{"empty path", "", false}, {"card gone", "/run/card.sock", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    channel_.SetDevicePath(c.path);
    driver_.absent = c.absent;
    ByteVec buffer{3, 3, 3, 3};
    std::uint32_t bytesReturned = 1234;
    EXPECT_FALSE(channel_.Query(OID_802_11_RSSI, buffer, bytesReturned));
    EXPECT_EQ(buffer, (ByteVec{3, 3, 3, 3}));
    // Untouched, because the open fails before the count is reset. A refusal by an open device
    // sets it to 0 instead.
    EXPECT_EQ(bytesReturned, 1234u);
    EXPECT_FALSE(channel_.Set(OID_CARD_RADIO, buffer, bytesReturned, 3));
    EXPECT_EQ(bytesReturned, 1234u);
    // Three tries were allowed, yet nothing is queued: retries are for a driver that refuses, not
    // for one that cannot be opened.
    EXPECT_TRUE(channel_.PendingRetries().empty());
    EXPECT_EQ(clock_.ActiveCount(), 0u);
    EXPECT_FALSE(channel_.IsDevicePresent());
  }
  EXPECT_TRUE(driver_.sent.empty());
}

TEST_F(OidChannelTest, QueryFillsOnSuccessAndKeepsTheBufferOnRefusal) {
  EXPECT_TRUE(channel_.IsDevicePresent());
  ByteVec buffer(4, 0);
  std::uint32_t bytesReturned = 0;
  EXPECT_TRUE(channel_.Query(OID_802_11_RSSI, buffer, bytesReturned));
  EXPECT_EQ(buffer, ByteVec(4, 0xA5));
  EXPECT_EQ(bytesReturned, 4u);
  EXPECT_EQ(driver_.sent.back().oid, OID_802_11_RSSI);

  driver_.refuseNext = 1;
  ByteVec cleared(4, 0);
  bytesReturned = 77;
  EXPECT_FALSE(channel_.Query(OID_802_11_RSSI, cleared, bytesReturned));
  EXPECT_EQ(cleared, ByteVec(4, 0));
  EXPECT_EQ(bytesReturned, 0u);                    // zeroed before the request
  EXPECT_TRUE(channel_.PendingRetries().empty());  // queries are never retried
}

TEST_F(OidChannelTest, DiscardRetriesStopsEveryTimer) {
  // The two first sends use up both refusals, so a retry that survived the discard would be logged
  // as a third request.
  driver_.refuseNext = 2;
  channel_.SetU32(OID_CARD_RADIO, 1, 3);
  channel_.SetU32(OID_CARD_TX_POWER, 1, 3);
  ASSERT_EQ(clock_.ActiveCount(), 2u);
  channel_.DiscardRetries();
  EXPECT_TRUE(channel_.PendingRetries().empty());
  EXPECT_EQ(clock_.ActiveCount(), 0u);
  clock_.Advance(milliseconds(2000));
  EXPECT_EQ(driver_.sent.size(), 2u);
}

// Key records carry KeyIndex at byte 4; the rest does not matter here.
ByteVec KeyRecord(std::uint32_t keyIndex, std::uint8_t marker) {
  ByteVec record(16, 0);
  WriteU32Le(record, 0, 16);
  WriteU32Le(record, 4, keyIndex);
  // The marker sits in the last byte, away from the index, so two records for the same slot still
  // differ and can be told apart in the log.
  record[15] = marker;
  return record;
}

// A refused write stays pending; a newer direct write must win whether it
// gets through or not, so the older value never reaches the driver later.
TEST_F(OidChannelTest, NewerDirectSetSupersedesOlderPendingRetry) {
  // The slot is the low two bits of KeyIndex, so 0x80000001 and 1 both mean slot 1. Add and remove
  // compete for the same slots, so either can replace a pending write of the other; different
  // slots stay independent.
  const struct {
    const char* name;
    std::uint32_t pendingOid;
    ByteVec pendingValue;
    std::uint32_t newOid;
    ByteVec newValue;
    bool superseded;
  } cases[] = {
      {"same OID", OID_CARD_TX_POWER, {50, 0, 0, 0}, OID_CARD_TX_POWER, {100, 0, 0, 0}, true},
      {"same OID in flagged form", OID_CARD_TX_POWER, {50, 0, 0, 0}, 0x0DF10118, {100, 0, 0, 0}, true},
      {"other OID", OID_CARD_TX_POWER, {50, 0, 0, 0}, OID_CARD_RADIO, {1, 0, 0, 0}, false},
      {"add key, same slot", OID_802_11_ADD_KEY, KeyRecord(1, 0xA1), OID_802_11_ADD_KEY_SET,
       KeyRecord(0x80000001, 0xB1), true},
      {"add key, other slot", OID_802_11_ADD_KEY, KeyRecord(1, 0xA1), OID_802_11_ADD_KEY, KeyRecord(2, 0xB2), false},
      {"remove key, other slot", OID_802_11_REMOVE_KEY, KeyRecord(0, 0xA0), OID_802_11_REMOVE_KEY, KeyRecord(3, 0xB3),
       false},
      {"remove then add, same slot", OID_802_11_REMOVE_KEY, KeyRecord(2, 0xA2), OID_802_11_ADD_KEY, KeyRecord(2, 0xB2),
       true},
      {"add then remove, same slot", OID_802_11_ADD_KEY, KeyRecord(0x80000003, 0xA3), OID_802_11_REMOVE_KEY,
       KeyRecord(3, 0xB3), true},
  };
  for (bool newSetFails : {false, true}) {
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(c.name) + (newSetFails ? ", newer set refused" : ""));
      // A fresh channel for each case keeps pending entries apart. The driver and clock are
      // shared, so the log is cleared and only time differences count.
      OidChannel channel(driver_, clock_);
      channel.SetDevicePath("/run/card.sock");
      driver_.sent.clear();

      driver_.refuseNext = 1;
      ASSERT_FALSE(channel.Set(c.pendingOid, c.pendingValue, 3));
      const platform::TimerId olderTimer = channel.PendingRetries().front().timerId;
      // Stays short of the 500 ms period, so the older write is still pending when the newer one
      // arrives.
      clock_.Advance(milliseconds(200));
      driver_.refuseNext = newSetFails ? 1 : 0;
      EXPECT_EQ(channel.Set(c.newOid, c.newValue, 3), !newSetFails);

      // The older entry counts unless it was replaced, and a refused newer write adds its own. For
      // example, another OID refused gives 1 + 1 = 2, while the same OID refused gives 0 + 1 = 1.
      const std::size_t pendingNow = (c.superseded ? 0 : 1) + (newSetFails ? 1 : 0);
      EXPECT_EQ(channel.PendingRetries().size(), pendingNow);
      EXPECT_EQ(clock_.IsActive(olderTimer), !c.superseded);

      clock_.Advance(milliseconds(2000));
      EXPECT_TRUE(channel.PendingRetries().empty());
      EXPECT_EQ(clock_.ActiveCount(), 0u);
      // The older value reached the driver again only when nothing superseded it.
      int olderSent = 0;
      // The refused first try is logged too, so a replaced write counts 1 and one that was retried
      // counts 2. This relies on the two payloads of each case being different.
      for (const auto& s : driver_.sent) olderSent += s.payload == c.pendingValue;
      EXPECT_EQ(olderSent, c.superseded ? 1 : 2);
      if (c.superseded) {
        EXPECT_EQ(driver_.sent.back().payload, c.newValue);
      }
    }
  }
}

TEST(SupersedesPendingSet, KeyRecordsTooShortToNameTheirSlotDecideNothing) {
  const ByteVec shortRecord{1, 2, 3};
  const ByteVec slot0 = KeyRecord(0, 0);
  const std::uint32_t add = SetFormOf(OID_802_11_ADD_KEY);
  // KeyIndex takes bytes 4 to 7, so three bytes cannot name a slot. Without one on both sides
  // there is no match, whichever side is short, and the pending write is kept.
  EXPECT_FALSE(SupersedesPendingSet(add, shortRecord, add, slot0));
  EXPECT_FALSE(SupersedesPendingSet(add, slot0, add, shortRecord));
  EXPECT_TRUE(SupersedesPendingSet(add, slot0, add, KeyRecord(4, 0)));  // 4 & 3 == slot 0
}

TEST_F(OidChannelTest, SetAndReportTellsOnceWhetherTheCardTookTheValue) {
  // What happens right after the write, before the clock moves.
  enum class Then { kNothing, kNewerWrite, kCardGone, kDiscard };
  struct Case {
    const char* name;
    int refusals;
    int tries;
    Then then;
    // An empty optional means that the callback has not run, which differs from being told false.
    std::optional<bool> toldAtOnce;  // before any retry timer ran
    std::optional<bool> toldAtLast;
  };
  const Case cases[] = {
      {"first try", 0, 3, Then::kNothing, true, true},
      {"single try refused", 1, 1, Then::kNothing, false, false},
      {"taken on the third try", 2, 3, Then::kNothing, std::nullopt, true},
      {"refused on every try", 5, 3, Then::kNothing, std::nullopt, false},
      {"a newer write of the OID", 1, 3, Then::kNewerWrite, false, false},
      {"the card goes away", 1, 3, Then::kCardGone, std::nullopt, false},
      {"retries discarded", 1, 3, Then::kDiscard, std::nullopt, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    OidChannel channel(driver_, clock_);
    channel.SetDevicePath("/run/card.sock");
    // The case where the card goes away leaves the driver absent, and the next case needs it back.
    driver_.absent = false;
    driver_.refuseNext = c.refusals;
    std::vector<bool> told;
    const ByteVec off{0, 0, 0, 0};
    channel.SetAndReport(OID_CARD_RADIO, off, c.tries, [&told](bool written) { told.push_back(written); });
    // The newer write is accepted, yet the older one is told false during this very call, because
    // its own value will no longer be sent.
    if (c.then == Then::kNewerWrite) channel.Set(OID_CARD_RADIO, ByteVec{1, 0, 0, 0}, 1);
    if (c.then == Then::kCardGone) driver_.absent = true;
    // Discarding drops the callback without running it, so this is the one case that never hears
    // an answer.
    if (c.then == Then::kDiscard) channel.DiscardRetries();
    EXPECT_EQ(told.empty() ? std::nullopt : std::optional<bool>(told.front()), c.toldAtOnce);
    // Four periods outlast the two retries that three tries allow. A write refused twice is sent
    // at 0, 500 and 1000 ms and is told true only then.
    clock_.Advance(milliseconds(OidChannel::kRetryPeriodMs * 4));
    ASSERT_LE(told.size(), 1u) << "told once at most";
    EXPECT_EQ(told.empty() ? std::nullopt : std::optional<bool>(told.front()), c.toldAtLast);
    driver_.refuseNext = 0;
  }
}

TEST_F(OidChannelTest, OnlyTheBssListQueryMayTakeLonger) {
  ByteVec list(64, 0);
  ASSERT_TRUE(channel_.Query(OID_802_11_BSSID_LIST, list));
  ByteVec ssid(36, 0);
  // Follows the list query on purpose: the longer limit must not carry over to the next request.
  ASSERT_TRUE(channel_.Query(OID_802_11_SSID, ssid));
  // The scan that fills the list is a plain set and keeps the usual limit; only reading the list
  // gets the longer one.
  ASSERT_TRUE(channel_.Set(OID_802_11_BSSID_LIST_SCAN, ByteVec{}, 1));
  ASSERT_EQ(driver_.sent.size(), 3u);
  EXPECT_EQ(driver_.sent[0].limit, OidChannel::kBssListLimit);
  EXPECT_EQ(driver_.sent[1].limit, std::nullopt);
  EXPECT_EQ(driver_.sent[2].limit, std::nullopt);
}

}  // namespace
}  // namespace tessaly::driver
