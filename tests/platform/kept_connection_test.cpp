#include "platform/kept_connection.h"

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <string>
#include <vector>

#include "platform/socket_transport.h"
#include "support/test_root.h"

namespace tessaly::platform {
namespace {

constexpr std::uint32_t kQueryOid = 0x00010101;
constexpr std::uint32_t kSetOid = 0x00810101;

// A card that counts its connections (admissions) and answers every request.
class CountingCard : public ::testing::Test {
 protected:
  void SetUp() override {
    path_ = (root_ / "card.sock").string();
    ASSERT_TRUE(server_.Start(
        path_,
        [this](const RequestFrame& request) {
          ++requests_;
          return AnswerFrame{true, static_cast<std::uint32_t>(request.payload.size()), request.payload};
        },
        [this](int) {
          ++connections_;
          return true;
        }));
  }

  bool Ask(DeviceTransport& transport, std::uint32_t oid = kQueryOid) {
    auto connection = transport.Open(path_);
    std::vector<std::uint8_t> payload(4, 1);
    std::uint32_t bytesReturned = 0;
    return connection && connection->Request(oid, payload, bytesReturned) && bytesReturned == 4;
  }

  testing::TestRoot root_;
  std::string path_;
  std::atomic<int> connections_{0};
  std::atomic<int> requests_{0};
  SocketServer server_;
  SocketTransport sockets_;
};

TEST_F(CountingCard, KeepingConnectsOnceForManyExchanges) {
  struct Case {
    const char* name;
    bool keep;
    int connections;
  };
  const Case cases[] = {{"kept", true, 1}, {"not kept", false, 6}};
  for (const Case& c : cases) {
    connections_ = 0;
    requests_ = 0;
    KeptConnection transport(sockets_);
    transport.Keep(c.keep);
    for (int i = 0; i < 3; ++i) {
      EXPECT_TRUE(Ask(transport)) << c.name;
      EXPECT_TRUE(Ask(transport, kSetOid)) << c.name;
    }
    EXPECT_EQ(requests_, 6) << c.name;
    EXPECT_EQ(connections_, c.connections) << c.name;
  }
}

// The card drops the kept connection for another client; the next request
// goes out once more on a new connection, and is carried out once.
TEST_F(CountingCard, AsksAgainOnANewConnectionAfterTheCardDroppedTheKeptOne) {
  KeptConnection transport(sockets_);
  transport.Keep(true);
  ASSERT_TRUE(Ask(transport));
  auto held = transport.Open(path_);  // handed out before the card drops it
  ASSERT_NE(held, nullptr);
  ASSERT_TRUE(Ask(sockets_));  // another client: the card gives up the kept connection
  std::vector<std::uint8_t> payload(4, 2);
  std::uint32_t bytesReturned = 0;
  EXPECT_TRUE(held->Request(kSetOid, payload, bytesReturned));
  EXPECT_EQ(requests_, 3);
  EXPECT_EQ(connections_, 3);
  EXPECT_TRUE(Ask(transport));
  EXPECT_EQ(connections_, 3);  // the new connection is the one kept now
}

// A card that went away is told by the presence check and by the next
// request, not hidden behind the kept connection.
TEST_F(CountingCard, AGoneCardIsToldByThePresenceCheckAndTheNextRequest) {
  KeptConnection transport(sockets_);
  transport.Keep(true);
  ASSERT_TRUE(Ask(transport));
  ASSERT_TRUE(transport.IsPresent(path_));
  server_.Stop();
  EXPECT_FALSE(transport.IsPresent(path_));
  EXPECT_FALSE(Ask(transport));
  EXPECT_FALSE(transport.IsPresent(path_));
}

// The card went away and came back between two questions: the request on
// the dead kept connection fails, is sent once more on a new connection and
// carried out once; the new connection is the one kept from then on.
TEST_F(CountingCard, ARestartedCardIsReachedByTheNextRequestOnANewConnection) {
  KeptConnection transport(sockets_);
  transport.Keep(true);
  ASSERT_TRUE(Ask(transport));
  server_.Stop();
  ASSERT_TRUE(server_.Start(path_, [this](const RequestFrame& request) {
    ++requests_;
    return AnswerFrame{true, static_cast<std::uint32_t>(request.payload.size()), request.payload};
  }));
  EXPECT_TRUE(Ask(transport, kSetOid));
  EXPECT_EQ(requests_, 2);
  EXPECT_TRUE(Ask(transport));
  EXPECT_EQ(requests_, 3);
  EXPECT_TRUE(transport.IsPresent(path_));
}

// The card dropped the kept connection for another client: a batch on it
// goes out once more on a new connection, and each request is carried out once.
TEST_F(CountingCard, ABatchOnADroppedKeptConnectionGoesOutOnceMoreOnANewOne) {
  KeptConnection transport(sockets_);
  transport.Keep(true);
  ASSERT_TRUE(Ask(transport));
  auto held = transport.Open(path_);
  ASSERT_NE(held, nullptr);
  ASSERT_TRUE(Ask(sockets_));  // another client: the card gives up the kept connection
  std::vector<std::uint8_t> first(4, 1);
  std::vector<std::uint8_t> second(4, 2);
  std::array<BatchRequest, 2> batch = {BatchRequest{kQueryOid, first}, BatchRequest{kSetOid, second}};
  held->RequestBatch(batch);
  EXPECT_EQ(batch[0].outcome, BatchOutcome::kDone);
  EXPECT_EQ(batch[1].outcome, BatchOutcome::kDone);
  EXPECT_EQ(requests_, 4);
  EXPECT_EQ(connections_, 3);
  EXPECT_TRUE(Ask(transport));
  EXPECT_EQ(connections_, 3);  // the new connection is the one kept now
}

// A connection that tells how often it was asked whether it is still open.
class WatchedConnection final : public DeviceConnection {
 public:
  explicit WatchedConnection(int& liveChecks) : liveChecks_(liveChecks) {}
  bool Request(std::uint32_t, std::span<std::uint8_t>, std::uint32_t& bytesReturned) override {
    bytesReturned = 4;
    return true;
  }
  bool Reusable() const override {
    ++liveChecks_;
    return true;
  }
  bool NoFailureSeen() const override { return true; }

 private:
  int& liveChecks_;
};

class WatchedTransport final : public DeviceTransport {
 public:
  std::unique_ptr<DeviceConnection> Open(const std::string&) override {
    ++opens;
    return std::make_unique<WatchedConnection>(liveChecks);
  }
  int opens = 0;
  int liveChecks = 0;
};

// The poll asks a few questions every 2 s: none of them asks the card first
// whether the kept connection still stands (a system call each); only the
// presence check does, once.
TEST(KeptConnectionChecks, QuestionsOnTheKeptConnectionAskNothingFirst) {
  WatchedTransport inner;
  KeptConnection transport(inner);
  transport.Keep(true);
  for (int i = 0; i < 3; ++i) {
    auto connection = transport.Open("card");
    ASSERT_NE(connection, nullptr);
    std::vector<std::uint8_t> payload(4, 0);
    std::uint32_t bytesReturned = 0;
    EXPECT_TRUE(connection->Request(kQueryOid, payload, bytesReturned));
  }
  EXPECT_EQ(inner.opens, 1);
  EXPECT_EQ(inner.liveChecks, 0);
  EXPECT_TRUE(transport.IsPresent("card"));
  EXPECT_EQ(inner.liveChecks, 1);
  EXPECT_EQ(inner.opens, 1);
}

}  // namespace
}  // namespace tessaly::platform
