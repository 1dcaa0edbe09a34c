// Feeds arbitrary bytes to the card transport's frame readers: the in-memory
// decoders, the device server reading a client's request off its socket,
// and the client reading a card's answer off its socket. The socket readers
// must take exactly the frames the decoders take (bytes after a whole frame
// ignored) and leave the caller's buffer and bytes returned alone when they
// refuse one; frames that decode must encode back to the same frame.
//
// Input: one byte giving the client's buffer size, then the frame.
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "platform/socket_listener.h"
#include "platform/socket_transport.h"
#include "platform/unique_fd.h"

namespace {

using namespace tessaly;
using namespace tessaly::platform;
using fuzz::Require;
using Frame = std::vector<std::uint8_t>;
namespace fs = std::filesystem;

constexpr std::uint32_t kClientOid = 0x0D010102;
constexpr std::uint8_t kUntouched = 0xA5;
constexpr std::uint32_t kUntouchedBytesReturned = 0xDEADBEEF;

// The prefix that holds one whole frame with a header of `headerSize` whose
// length field sits at `lengthOffset`; none when the bytes hold no whole
// frame within the limit.
std::optional<Bytes> WholeFrame(Bytes bytes, std::size_t headerSize, std::size_t lengthOffset) {
  if (bytes.size() < headerSize) return std::nullopt;
  const std::uint32_t length = ReadU32Le(bytes, lengthOffset);
  if (length > kMaxFramePayload || bytes.size() - headerSize < length) return std::nullopt;
  return bytes.first(headerSize + length);
}

// libFuzzer's timer interrupts blocking calls: each is retried then.
template <typename Call>
auto Retried(Call call) {
  for (;;) {
    const auto result = call();
    if (result >= 0 || errno != EINTR) return result;
  }
}

// Sends all it can; false once the peer stops taking bytes.
bool SendAll(int fd, Bytes bytes) {
  for (std::size_t sent = 0; sent < bytes.size();) {
    const ssize_t n = Retried([&] { return ::send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL); });
    if (n <= 0) return false;
    sent += static_cast<std::size_t>(n);
  }
  return true;
}

// Everything the peer sends until it closes (or, without waiting, until
// nothing more is queued).
Frame Receive(int fd, int flags) {
  Frame received;
  std::uint8_t buffer[4096];
  for (ssize_t n; (n = Retried([&] { return ::recv(fd, buffer, sizeof buffer, flags); })) > 0;) {
    received.insert(received.end(), buffer, buffer + n);
  }
  return received;
}

void CheckDecoders(Bytes frame) {
  RequestFrame request;
  if (DecodeRequest(frame, request)) {
    Require(EncodeRequest(request) == Frame(frame.begin(), frame.end()), "a request frame re-encodes as it was");
  }
  AnswerFrame answer;
  if (DecodeAnswer(frame, answer)) {
    AnswerFrame again;
    Require(DecodeAnswer(EncodeAnswer(answer), again), "an answer re-encodes well-formed");
    Require(again.success == answer.success && again.bytesReturned == answer.bytesReturned &&
                again.payload == answer.payload,
            "an answer survives encoding");
  }
}

// The device server's side: whatever reaches the handler is what the
// decoder makes of the whole frame at the start of the bytes.
class ServerSide {
 public:
  explicit ServerSide(const fs::path& socketPath) : path_(socketPath.string()) {
    const bool started = server_.Start(path_, [this](const RequestFrame& request) {
      std::lock_guard<std::mutex> lock(mutex_);
      // The first request: a kept connection serves whole requests after it too.
      if (!seen_) seen_ = request;
      // Echo the payload back reversed, so the answer depends on the request.
      AnswerFrame answer{true, request.oid, request.payload};
      std::reverse(answer.payload.begin(), answer.payload.end());
      return answer;
    });
    Require(started, "the device server starts");
  }

  void Check(Bytes bytes) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      seen_.reset();
    }
    sockaddr_un address;
    Require(FillUnixAddress(path_, address), "the server's address");
    UniqueFd fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    Require(
        Retried([&] { return ::connect(fd.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address); }) == 0,
        "connect");
    // The server may drop us before taking everything: a refused write is fine.
    SendAll(fd.get(), bytes);
    ::shutdown(fd.get(), SHUT_WR);
    const Frame reply = Receive(fd.get(), 0);

    std::optional<RequestFrame> seen;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      seen = seen_;
    }
    const std::optional<Bytes> whole = WholeFrame(bytes, kRequestHeaderSize, 4);
    Require(whole.has_value() == seen.has_value(), "the server takes a request exactly when it is whole");
    if (!whole) {
      Require(reply.empty(), "a refused request gets no answer");
      return;
    }
    RequestFrame expected;
    Require(DecodeRequest(*whole, expected), "a whole request decodes");
    Require(seen->oid == expected.oid && seen->payload == expected.payload, "the server reads the request whole");
    AnswerFrame answer{true, expected.oid, expected.payload};
    std::reverse(answer.payload.begin(), answer.payload.end());
    const Frame first = EncodeAnswer(answer);
    Require(reply.size() >= first.size() && std::equal(first.begin(), first.end(), reply.begin()),
            "the server's first answer is the handler's");
  }

 private:
  std::string path_;
  SocketServer server_;
  std::mutex mutex_;
  std::optional<RequestFrame> seen_;
};

// The client's side: a card that answers with the bytes.
class ClientSide {
 public:
  explicit ClientSide(const fs::path& socketPath) : path_(socketPath.string()) {
    sockaddr_un address;
    Require(FillUnixAddress(path_, address), "the card's address");
    listening_ = UniqueFd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    Require(::bind(listening_.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0 &&
                ::listen(listening_.get(), 4) == 0,
            "the fake card listens");
  }

  void Check(Bytes bytes, std::size_t room) {
    SocketTransport transport;
    const std::unique_ptr<DeviceConnection> connection = transport.Open(path_);
    Require(connection != nullptr, "the client connects");
    UniqueFd card(Retried([&] { return ::accept(listening_.get(), nullptr, nullptr); }));
    Require(card.valid(), "the fake card accepts");
    Require(SendAll(card.get(), bytes), "the answer fits the socket");
    ::shutdown(card.get(), SHUT_WR);

    Frame buffer(room, kUntouched);
    std::uint32_t bytesReturned = kUntouchedBytesReturned;
    const bool ok = connection->Request(kClientOid, buffer, bytesReturned);

    Require(Receive(card.get(), MSG_DONTWAIT) == EncodeRequest({kClientOid, Frame(room, kUntouched)}),
            "the client sends its request frame");

    const std::optional<Bytes> whole = WholeFrame(bytes, kAnswerHeaderSize, 8);
    AnswerFrame answer;
    if (whole) Require(DecodeAnswer(*whole, answer), "a whole answer decodes");
    Require(ok == (whole && answer.success), "the client succeeds exactly on a whole successful answer");
    Require(bytesReturned == (whole ? answer.bytesReturned : kUntouchedBytesReturned),
            "bytes returned come from a whole answer only");
    Frame expected(room, kUntouched);
    if (ok) std::copy_n(answer.payload.begin(), std::min(room, answer.payload.size()), expected.begin());
    Require(buffer == expected, "the buffer takes a successful answer's payload, cut to its size");
  }

 private:
  std::string path_;
  UniqueFd listening_;
};

struct Sockets {
  Sockets()
      : folder(fuzz::TemporaryFolder("tessaly-frame-fuzz")),
        server(folder / "card.sock"),
        client(folder / "answer.sock") {}
  // Never destroyed: the server's thread runs until the process ends.
  static Sockets& Instance() {
    static Sockets* sockets = new Sockets;
    return *sockets;
  }
  fs::path folder;
  ServerSide server;
  ClientSide client;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::size_t room = data[0];
  const Bytes frame(data + 1, size - 1);
  CheckDecoders(frame);
  Sockets& sockets = Sockets::Instance();
  sockets.server.Check(frame);
  sockets.client.Check(frame, room);
  return 0;
}
