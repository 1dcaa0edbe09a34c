#include "platform/kept_connection.h"

#include <gtest/gtest.h>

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

// An open that carries nothing keeps nothing open; a card that went away is
// told by the open, not hidden behind the kept connection.
TEST_F(CountingCard, AGoneCardIsToldByTheNextOpen) {
  KeptConnection transport(sockets_);
  transport.Keep(true);
  ASSERT_TRUE(Ask(transport));
  server_.Stop();
  EXPECT_EQ(transport.Open(path_), nullptr);
  EXPECT_FALSE(Ask(transport));
}

}  // namespace
}  // namespace tessaly::platform
