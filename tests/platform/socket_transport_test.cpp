/*
 * Tests a request and answer protocol over Unix stream sockets, from the frame codec up to a
 * running server and its client. Most cases share a fixture that starts a server on a temporary
 * path and hands decoded requests to an in-memory card, which counts them and picks the answer by
 * oid. A test drives the client transport or writes raw bytes at the socket, then compares what
 * came back with what the card recorded. Further tests play the server themselves, with a bare
 * listener or canned bytes, to reach client failures a working server would not cause.
 */
#include "platform/socket_transport.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <optional>
#include <thread>

#include "support/test_root.h"

namespace tessaly::platform {
namespace {

using ByteVec = std::vector<std::uint8_t>;

// Builds frame words by hand, lowest byte first, so tests can write headers the encoders refuse to
// make. For 0x1234 the shifts by 0, 8, 16 and 24 give 34 12 00 00.
ByteVec U32s(std::initializer_list<std::uint32_t> values) {
  ByteVec out;
  for (std::uint32_t v : values) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
  }
  return out;
}

ByteVec Concat(ByteVec a, const ByteVec& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// A plain connected client socket, for writing raw bytes at a server.
int ConnectRaw(const std::string& path) {
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // The address starts zeroed and the copy leaves out the last byte, so the path stays terminated.
  std::strncpy(address.sun_path, path.c_str(), sizeof(address.sun_path) - 1);
  if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0) {
    ::close(fd);
    return -1;
  }
  // Bounds each later recv at five seconds, so a server that never answers fails the test instead
  // of hanging it.
  timeval tv{5, 0};
  ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof(tv));
  return fd;
}

// Reads what the server sends until it closes.
ByteVec ReadToEnd(int fd) {
  ByteVec out;
  std::uint8_t chunk[256];
  for (;;) {
    const ssize_t n = ::recv(fd, chunk, sizeof(chunk), 0);
    // Zero means the peer closed. An error, the receive timeout included, ends the loop too, and
    // the bytes gathered so far are returned.
    if (n <= 0) break;
    out.insert(out.end(), chunk, chunk + n);
  }
  return out;
}

// A payload of the largest size a frame may carry, no two neighbours equal.
ByteVec FullFrame() {
  ByteVec out(kMaxFramePayload);
  // The pattern repeats every 251 bytes, which is out of step with power-of-two blocks: byte 256
  // holds 5, not 0, so a block repeated or dropped at such a boundary shows up in a comparison.
  for (std::size_t i = 0; i < out.size(); ++i) out[i] = static_cast<std::uint8_t>(i % 251);
  return out;
}

// A card that answers queries of 0x1234 with 4 bytes and of 0x5678 with a
// full frame, and records every set.
class EchoCard {
 public:
  AnswerFrame Handle(const RequestFrame& request) {
    // Requests arrive on the server's thread while the test reads the counters from its own, so
    // all access to the two fields takes this lock.
    std::lock_guard lock(mutex_);
    ++calls_;
    requests_.push_back(request);
    if (request.oid == 0x00001234) return {true, 4, {0xDE, 0xAD, 0xBE, 0xEF}};
    if (request.oid == 0x00005678) return {true, kMaxFramePayload, FullFrame()};
    // This bit marks a set. 0x0DF10118 has it, since its second byte is 0xF1, while 0x1234 and
    // 0x9999 do not. A set reports its payload size and sends no payload back, so the caller's
    // buffer keeps what was sent.
    if (request.oid & 0x00800000) return {true, static_cast<std::uint32_t>(request.payload.size()), {}};
    // Any other oid is refused, yet it has already been counted and recorded above.
    return {false, 0, {}};
  }
  int calls() {
    std::lock_guard lock(mutex_);
    return calls_;
  }
  // Returns a copy, so the test can go through it without holding the lock.
  std::vector<RequestFrame> requests() {
    std::lock_guard lock(mutex_);
    return requests_;
  }

 private:
  std::mutex mutex_;
  int calls_ = 0;
  std::vector<RequestFrame> requests_;
};

class SocketTransportTest : public ::testing::Test {
 protected:
  void SetUp() override {
    path_ = (root_ / "card.sock").string();
    // A fatal failure here makes the framework skip the test body, so tests may take a listening
    // server for granted.
    ASSERT_TRUE(server_.Start(path_, [this](const RequestFrame& r) { return card_.Handle(r); }));
  }

  // Runs one exchange on a connection of its own. The buffer is both the request payload and the
  // place for the answer. False means that either the open or the request failed.
  bool QueryCard(std::uint32_t oid, ByteVec& buffer, std::uint32_t& bytesReturned) {
    auto connection = transport_.Open(path_);
    return connection && connection->Request(oid, buffer, bytesReturned);
  }

  // Members are destroyed in reverse order: the server goes before the card its handler calls and
  // before the directory that holds its socket. Keep the card declared ahead of the server.
  testing::TestRoot root_;
  std::string path_;
  EchoCard card_;
  SocketServer server_;
  SocketTransport transport_;
};

TEST_F(SocketTransportTest, AnswersAQueryAndASet) {
  ByteVec buffer(8, 0);
  // Starts at a value no answer gives, so the check for 4 proves that the call wrote it.
  std::uint32_t bytesReturned = 99;
  ASSERT_TRUE(QueryCard(0x00001234, buffer, bytesReturned));
  EXPECT_EQ(bytesReturned, 4u);
  // The four answer bytes go to the front, and the rest of the eight-byte buffer keeps its zeros.
  EXPECT_EQ(buffer, (ByteVec{0xDE, 0xAD, 0xBE, 0xEF, 0, 0, 0, 0}));

  ByteVec value{1, 2, 3};
  ASSERT_TRUE(QueryCard(0x0DF10118, value, bytesReturned));
  EXPECT_EQ(bytesReturned, 3u);
  const auto seen = card_.requests();
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[1].oid, 0x0DF10118u);
  EXPECT_EQ(seen[1].payload, (ByteVec{1, 2, 3}));
}

TEST_F(SocketTransportTest, CarriesFullSizedFramesButNoLarger) {
  ByteVec value = FullFrame();
  std::uint32_t bytesReturned = 0;
  ASSERT_TRUE(QueryCard(0x0DF10118, value, bytesReturned));
  EXPECT_EQ(bytesReturned, kMaxFramePayload);
  ASSERT_EQ(card_.requests().size(), 1u);
  EXPECT_EQ(card_.requests()[0].payload, FullFrame());

  ByteVec buffer(kMaxFramePayload, 0);
  ASSERT_TRUE(QueryCard(0x00005678, buffer, bytesReturned));
  EXPECT_EQ(buffer, FullFrame());

  ByteVec tooLarge(kMaxFramePayload + 1, 3);
  EXPECT_FALSE(QueryCard(0x0DF10118, tooLarge, bytesReturned));
  // The set and the query make two calls. The payload one byte over the limit failed before
  // reaching the card.
  EXPECT_EQ(card_.calls(), 2);
}

TEST_F(SocketTransportTest, RefusedRequestLeavesTheBufferAlone) {
  ByteVec buffer{7, 7, 7, 7};
  std::uint32_t bytesReturned = 5;
  // This oid matches no branch of the card, so a well-formed answer comes back that carries a
  // refusal.
  EXPECT_FALSE(QueryCard(0x00009999, buffer, bytesReturned));
  EXPECT_EQ(buffer, (ByteVec{7, 7, 7, 7}));
}

TEST_F(SocketTransportTest, LongerAnswerFillsOnlyTheCallersBuffer) {
  ByteVec buffer(2, 0);
  std::uint32_t bytesReturned = 0;
  ASSERT_TRUE(QueryCard(0x00001234, buffer, bytesReturned));
  // The card sends four bytes but the buffer has room for two. The request still succeeds, with
  // the answer cut to the buffer's size.
  EXPECT_EQ(buffer, (ByteVec{0xDE, 0xAD}));
}

TEST_F(SocketTransportTest, OneConnectionServesManyExchanges) {
  auto connection = transport_.Open(path_);
  ASSERT_NE(connection, nullptr);
  ByteVec buffer(4, 0);
  std::uint32_t bytesReturned = 0;
  ASSERT_TRUE(connection->Request(0x00001234, buffer, bytesReturned));
  EXPECT_TRUE(connection->Reusable());
  ByteVec set{7, 8};
  ASSERT_TRUE(connection->Request(0x0DF10118, set, bytesReturned));
  EXPECT_EQ(bytesReturned, 2u);
  EXPECT_EQ(card_.calls(), 2);
}

// One thread serves every client: a connection kept open between requests
// gives way as soon as another client waits, and its owner learns that the
// card closed it unanswered, so it may ask again on a new one.
TEST_F(SocketTransportTest, AKeptConnectionGivesWayToAnotherClient) {
  auto kept = transport_.Open(path_);
  ASSERT_NE(kept, nullptr);
  ByteVec buffer(4, 0);
  std::uint32_t bytesReturned = 0;
  ASSERT_TRUE(kept->Request(0x00001234, buffer, bytesReturned));

  ASSERT_TRUE(QueryCard(0x00001234, buffer, bytesReturned));
  EXPECT_FALSE(kept->Reusable());
  // The failure must be reported as closed unanswered, not as a timeout. The call count of 2 below
  // confirms that this request never reached the card, which is what makes asking again harmless.
  EXPECT_FALSE(kept->Request(0x00001234, buffer, bytesReturned));
  EXPECT_TRUE(kept->ClosedUnanswered());
  EXPECT_FALSE(kept->TimedOut());
  EXPECT_EQ(card_.calls(), 2);
}

// Several requests go out before the first answer is awaited; each comes
// back as its own exchange would, a refusal included, and the connection
// stays in step for more.
TEST_F(SocketTransportTest, ABatchIsAnsweredInOrderOnOneConnection) {
  auto connection = transport_.Open(path_);
  ASSERT_NE(connection, nullptr);
  ByteVec word(4, 0);
  ByteVec refused{5, 5};
  ByteVec set{7, 8};
  // The entries refer to the caller's vectors rather than copying them: the answer shows up in
  // word itself. The vectors must therefore outlive the batch call.
  std::array<BatchRequest, 3> batch = {BatchRequest{0x00001234, word}, BatchRequest{0x00009999, refused},
                                       BatchRequest{0x0DF10118, set}};
  connection->RequestBatch(batch);
  EXPECT_EQ(batch[0].outcome, BatchOutcome::kDone);
  EXPECT_EQ(word, (ByteVec{0xDE, 0xAD, 0xBE, 0xEF}));
  EXPECT_EQ(batch[0].bytesReturned, 4u);
  EXPECT_EQ(batch[1].outcome, BatchOutcome::kRefused);
  EXPECT_EQ(refused, (ByteVec{5, 5}));
  EXPECT_EQ(batch[2].outcome, BatchOutcome::kDone);
  EXPECT_EQ(batch[2].bytesReturned, 2u);
  ASSERT_EQ(card_.requests().size(), 3u);
  EXPECT_EQ(card_.requests()[2].payload, set);
  EXPECT_TRUE(connection->Reusable());
  // If an answer of the batch had been left unread, this exchange would pick it up instead of its
  // own. It brings the count to 3 + 1 = 4.
  ASSERT_TRUE(connection->Request(0x00001234, word, batch[0].bytesReturned));
  EXPECT_EQ(card_.calls(), 4);
}

// A client that writes two requests at once gets both answered, in order, on
// the same connection (the card once dropped what followed the first frame).
TEST_F(SocketTransportTest, RequestsWrittenTogetherAreAllAnswered) {
  const int fd = ConnectRaw(path_);
  ASSERT_GE(fd, 0);
  // Request headers are two words, oid and payload length, so this is 12 + 10 = 22 bytes in one
  // send. Answer headers have three words, which makes the expected reply 16 + 12 = 28 bytes.
  const ByteVec requests = Concat(EncodeRequest({0x00001234, {0, 0, 0, 0}}), EncodeRequest({0x0DF10118, {7, 8}}));
  ASSERT_EQ(::send(fd, requests.data(), requests.size(), MSG_NOSIGNAL), static_cast<ssize_t>(requests.size()));
  const ByteVec expected = Concat(EncodeAnswer({true, 4, {0xDE, 0xAD, 0xBE, 0xEF}}), EncodeAnswer({true, 2, {}}));
  ByteVec got(expected.size());
  // A stream may deliver the two answers in pieces, so this waits for the full length, within the
  // socket's receive timeout.
  const ssize_t n = ::recv(fd, got.data(), got.size(), MSG_WAITALL);
  ::close(fd);
  ASSERT_EQ(n, static_cast<ssize_t>(expected.size()));
  EXPECT_EQ(got, expected);
  EXPECT_EQ(card_.calls(), 2);
}

// A malformed request behind good ones ends the connection, but the good
// ones written with it are still answered.
TEST_F(SocketTransportTest, RequestsBeforeAMalformedOneAreStillAnswered) {
  const int fd = ConnectRaw(path_);
  ASSERT_GE(fd, 0);
  // The second header claims one byte more than a frame may carry. No payload follows, because the
  // length alone must be enough to refuse it.
  const ByteVec bytes = Concat(EncodeRequest({0x00001234, {0, 0, 0, 0}}), U32s({0x00001234, kMaxFramePayload + 1}));
  ASSERT_EQ(::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL), static_cast<ssize_t>(bytes.size()));
  // The test keeps its sending side open, so the end of the stream has to come from the server
  // closing.
  const ByteVec got = ReadToEnd(fd);
  ::close(fd);
  EXPECT_EQ(got, EncodeAnswer({true, 4, {0xDE, 0xAD, 0xBE, 0xEF}}));
  EXPECT_EQ(card_.calls(), 1);
}

TEST_F(SocketTransportTest, BadFramesAreDroppedAndTheServerGoesOn) {
  // The first two cases stop before the frame is complete, the second after 3 of 10 promised
  // bytes. The last two have a whole header whose length is over the limit.
  const struct {
    const char* name;
    ByteVec bytes;
  } cases[] = {
      {"short header", {0x34, 0x12}},
      {"truncated payload", Concat(U32s({0x1234, 10}), {1, 2, 3})},
      {"oversized length", U32s({0x1234, kMaxFramePayload + 1})},
      {"garbage length", U32s({0xFFFFFFFF, 0xFFFFFFFF})},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const int fd = ConnectRaw(path_);
    ASSERT_GE(fd, 0);
    // Closing the sending side turns an incomplete frame into an end of stream, so the server need
    // not wait for more, while the test can still read.
    ASSERT_EQ(::send(fd, c.bytes.data(), c.bytes.size(), MSG_NOSIGNAL), static_cast<ssize_t>(c.bytes.size()));
    ::shutdown(fd, SHUT_WR);
    EXPECT_TRUE(ReadToEnd(fd).empty());  // dropped without an answer
    ::close(fd);
  }
  EXPECT_EQ(card_.calls(), 0);

  ByteVec buffer(4, 0);
  std::uint32_t bytesReturned = 0;
  // A good query after the four bad clients shows that the server's thread survived them.
  EXPECT_TRUE(QueryCard(0x00001234, buffer, bytesReturned));
}

TEST_F(SocketTransportTest, StalledClientDoesNotBlockTheServer) {
  const int stalled = ConnectRaw(path_);
  ASSERT_GE(stalled, 0);
  // Three bytes of an eight-byte header, with the connection left open: the server sees neither a
  // full request nor an end of stream.
  const ByteVec partial{0x34, 0x12, 0x00};
  ::send(stalled, partial.data(), partial.size(), MSG_NOSIGNAL);
  // The server gives up on the stalled client and answers the next one.
  ByteVec buffer(4, 0);
  std::uint32_t bytesReturned = 0;
  EXPECT_TRUE(QueryCard(0x00001234, buffer, bytesReturned));
  ::close(stalled);
  // The one call is the second client's, as the partial header never became a request.
  EXPECT_EQ(card_.calls(), 1);
}

TEST_F(SocketTransportTest, ClientThatHangsUpEarlyDoesNotHurtTheServer) {
  for (int i = 0; i < 3; ++i) {
    const int fd = ConnectRaw(path_);
    // Writing to a socket whose peer has closed raises SIGPIPE by default. The server runs inside
    // the test process, so an unguarded answer could end the whole run.
    const ByteVec request = EncodeRequest({0x00001234, {}});
    ::send(fd, request.data(), request.size(), MSG_NOSIGNAL);
    ::close(fd);  // never reads the answer
  }
  ByteVec buffer(4, 0);
  std::uint32_t bytesReturned = 0;
  EXPECT_TRUE(QueryCard(0x00001234, buffer, bytesReturned));
}

TEST_F(SocketTransportTest, StopRemovesTheSocketAndLaterOpensFail) {
  server_.Stop();
  EXPECT_FALSE(std::filesystem::exists(path_));
  EXPECT_EQ(transport_.Open(path_), nullptr);
}

TEST(SocketTransportClient, ARequestWaitsAsLongAsItsLimit) {
  testing::TestRoot root;
  const std::string path = (root / "slow.sock").string();
  SocketServer server;
  // Answers each request after 300 ms.
  ASSERT_TRUE(server.Start(path, [](const RequestFrame&) {
    // The delay sits between the 50 ms and 10 s limits below. When the 50 ms request gives up,
    // this handler may still have about 250 ms to sleep, so the next case can wait some 550 ms in
    // all, well within its limit.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    return AnswerFrame{true, 4, {1, 2, 3, 4}};
  }));
  SocketTransport transport;
  struct Case {
    const char* name;
    std::optional<std::chrono::milliseconds> limit;
    bool answered;
  };
  const Case cases[] = {
      {"the usual limit", std::nullopt, true},
      {"a limit shorter than the card needs", std::chrono::milliseconds(50), false},
      {"a longer limit", std::chrono::milliseconds(10000), true},
  };
  for (const Case& c : cases) {
    // A new connection for each case keeps the late answer to the timed-out request away from the
    // next one.
    auto connection = transport.Open(path);
    ASSERT_NE(connection, nullptr) << c.name;
    if (c.limit) connection->SetRequestLimit(*c.limit);
    ByteVec buffer(4, 0);
    std::uint32_t bytesReturned = 0;
    EXPECT_EQ(connection->Request(0x00001234, buffer, bytesReturned), c.answered) << c.name;
    EXPECT_EQ(connection->TimedOut(), !c.answered) << c.name;
  }
}

TEST(SocketTransportOpen, MissingEmptyOrOverlongPathsFail) {
  testing::TestRoot root;
  SocketTransport transport;
  EXPECT_EQ(transport.Open((root / "absent.sock").string()), nullptr);
  EXPECT_EQ(transport.Open(""), nullptr);
  // A 200-character name does not fit in a Unix socket address, which holds about a hundred bytes,
  // so the open must fail rather than use a shortened path.
  EXPECT_EQ(transport.Open((root / std::string(200, 'x')).string()), nullptr);
}

// A card that is alive but too busy to accept: its backlog holds one
// connection. A later open waits for room, but never longer than an exchange
// may take.
TEST(SocketTransportOpen, FullBacklogWaitsForRoomButNotForever) {
  testing::TestRoot root;
  const std::string path = (root / "busy.sock").string();
  const int listener = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::strncpy(address.sun_path, path.c_str(), sizeof(address.sun_path) - 1);
  ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
  ASSERT_EQ(::listen(listener, 0), 0);
  SocketTransport transport;
  // Connecting succeeds without an accept, because the kernel queues the connection. Holding it
  // keeps the only place taken.
  auto queued = transport.Open(path);
  ASSERT_NE(queued, nullptr);
  EXPECT_EQ(transport.Open(path), nullptr);  // gives up instead of hanging

  std::thread card([listener] {
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    const int client = ::accept(listener, nullptr, nullptr);
    if (client >= 0) ::close(client);
  });
  // Only succeeds if the open waits past the thread's 200 ms sleep. A non-fatal check is used
  // because returning before the join would destroy a running thread and terminate the process.
  EXPECT_NE(transport.Open(path), nullptr);  // the accept made room
  card.join();
  ::close(listener);
}

TEST(SocketServerStart, ReplacesAStaleSocketButNotALiveOneOrAFile) {
  testing::TestRoot root;
  const std::string path = (root / "card.sock").string();
  {
    // Leave a socket file behind with nobody listening on it.
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, path.c_str(), sizeof(address.sun_path) - 1);
    // Binding creates the socket file and closing the descriptor does not remove it, so a plain
    // bind to this path would now fail with the address in use.
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
    ::close(fd);
  }
  auto answer = [](const RequestFrame&) { return AnswerFrame{true, 0, {}}; };
  SocketServer first;
  EXPECT_TRUE(first.Start(path, answer));
  SocketServer second;
  // The first server is still listening, so its socket must not be taken for a stale one.
  EXPECT_FALSE(second.Start(path, answer));

  const std::string file = (root / "plain").string();
  // The temporary stream closes at the end of this statement, so the file is complete before the
  // server tries the path.
  std::ofstream(file) << "keep me";
  SocketServer third;
  EXPECT_FALSE(third.Start(file, answer));
  EXPECT_TRUE(std::filesystem::exists(file));
  EXPECT_FALSE(third.Start((root / std::string(200, 'y')).string(), answer));
}

// A card that answers every connection with the same raw bytes, to show the
// client what a broken driver might send.
class RawCard {
 public:
  RawCard(const std::string& path, ByteVec answer) : answer_(std::move(answer)) {
    listener_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, path.c_str(), sizeof(address.sun_path) - 1);
    ok_ = ::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0 && ::listen(listener_, 4) == 0;
    // The thread starts once the socket is listening, so a client may connect as soon as the
    // constructor returns, even before the accept.
    if (ok_) thread_ = std::thread([this] { ServeOnce(); });
  }
  ~RawCard() {
    // Joins before closing the listener the thread uses. The thread waits in accept until a client
    // connects, so a card that started well needs one connection before it is destroyed.
    if (thread_.joinable()) thread_.join();
    ::close(listener_);
  }
  bool ok() const { return ok_; }

 private:
  void ServeOnce() {
    const int client = ::accept(listener_, nullptr, nullptr);
    if (client < 0) return;
    // Reading a request header first means the client has begun its request before the canned
    // answer and the close arrive.
    std::uint8_t header[8];
    ::recv(client, header, sizeof(header), MSG_WAITALL);
    ::send(client, answer_.data(), answer_.size(), MSG_NOSIGNAL);
    ::close(client);
  }
  int listener_ = -1;
  bool ok_ = false;
  ByteVec answer_;
  std::thread thread_;
};

TEST(SocketTransportClient, MalformedAnswersFailAndLeaveTheBufferAlone) {
  // The answer header is success, bytes returned and payload length. The last case promises 8
  // payload bytes and delivers 3, and even those must not reach the caller.
  const struct {
    const char* name;
    ByteVec answer;
  } cases[] = {
      {"nothing", {}},
      {"short header", U32s({0, 4})},
      {"length above the limit", Concat(U32s({0, 4, kMaxFramePayload + 1}), {1, 2, 3, 4})},
      {"truncated payload", Concat(U32s({0, 8, 8}), {1, 2, 3})},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    testing::TestRoot root;
    const std::string path = (root / "raw.sock").string();
    RawCard card(path, c.answer);
    ASSERT_TRUE(card.ok());
    SocketTransport transport;
    auto connection = transport.Open(path);
    ASSERT_NE(connection, nullptr);
    ByteVec buffer{9, 9, 9, 9};
    std::uint32_t bytesReturned = 77;
    EXPECT_FALSE(connection->Request(0x00001234, buffer, bytesReturned));
    EXPECT_EQ(buffer, (ByteVec{9, 9, 9, 9}));
    // With the buffer still at 9s and this still 77, a failed answer has written nothing to the
    // caller.
    EXPECT_EQ(bytesReturned, 77u);
  }
}

TEST(FrameCodec, RoundTripsAndRefusesMalformedFrames) {
  RequestFrame request;
  ASSERT_TRUE(DecodeRequest(EncodeRequest({0x0DF10118, {1, 2, 3}}), request));
  EXPECT_EQ(request.oid, 0x0DF10118u);
  EXPECT_EQ(request.payload, (ByteVec{1, 2, 3}));
  AnswerFrame answer;
  ASSERT_TRUE(DecodeAnswer(EncodeAnswer({false, 12, {4, 5}}), answer));
  EXPECT_FALSE(answer.success);
  // The byte count travels separately from the payload length: here 12 is reported although two
  // bytes are carried.
  EXPECT_EQ(answer.bytesReturned, 12u);
  EXPECT_EQ(answer.payload, (ByteVec{4, 5}));

  // An oversized payload encodes to an empty vector, while one of exactly the limit is accepted.
  EXPECT_TRUE(EncodeRequest({1, ByteVec(kMaxFramePayload + 1)}).empty());
  EXPECT_TRUE(EncodeAnswer({true, 0, ByteVec(kMaxFramePayload + 1)}).empty());
  EXPECT_FALSE(EncodeRequest({1, ByteVec(kMaxFramePayload)}).empty());

  // Decoding takes exactly one frame: a short header, a missing byte, a surplus byte and a length
  // over the limit are all refused.
  const ByteVec badRequests[] = {
      {1, 2, 3},
      Concat(U32s({1, 3}), {1, 2}),
      Concat(U32s({1, 1}), {1, 2}),
      U32s({1, kMaxFramePayload + 1}),
  };
  for (const ByteVec& bytes : badRequests) {
    RequestFrame untouched{42, {7}};
    EXPECT_FALSE(DecodeRequest(bytes, untouched));
    EXPECT_EQ(untouched.oid, 42u);
  }
  // A missing length word, a payload one byte short, and the largest length. Adding the 12 header
  // bytes to that length in 32 bits would wrap to 11 and slip past a simple size check.
  const ByteVec badAnswers[] = {U32s({0, 0}), Concat(U32s({0, 0, 2}), {1}), U32s({0, 0, 0xFFFFFFFF})};
  for (const ByteVec& bytes : badAnswers) EXPECT_FALSE(DecodeAnswer(bytes, answer));
}

}  // namespace
}  // namespace tessaly::platform
