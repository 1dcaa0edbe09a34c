#pragma once
// The Unix-socket device transport. The device path is the path of the card's
// stream socket; one exchange is connect, one request frame, one answer
// frame, close. Frames are little-endian:
//   request: u32 OID, u32 length, payload[length]
//   answer:  u32 status (0 success), u32 bytes returned, u32 length, payload[length]
// No payload may exceed kMaxFramePayload; anything larger or malformed is
// refused and the connection dropped.
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/byte_order.h"
#include "platform/device_transport.h"
#include "platform/socket_listener.h"

namespace tessaly::platform {

inline constexpr std::uint32_t kMaxFramePayload = 65536;

struct RequestFrame {
  std::uint32_t oid = 0;
  std::vector<std::uint8_t> payload;
};

struct AnswerFrame {
  bool success = false;
  std::uint32_t bytesReturned = 0;
  std::vector<std::uint8_t> payload;
};

// Frame encoding and bounded decoding, shared by both sides. The encoders
// return an empty vector for a payload above kMaxFramePayload. The decoders
// take exactly one whole frame: a length above the limit, a short frame or
// trailing bytes are refused (false, `out` untouched).
std::vector<std::uint8_t> EncodeRequest(const RequestFrame& frame);
std::vector<std::uint8_t> EncodeAnswer(const AnswerFrame& frame);
bool DecodeRequest(Bytes frame, RequestFrame& out);
bool DecodeAnswer(Bytes frame, AnswerFrame& out);
inline constexpr std::size_t kRequestHeaderSize = 8;
inline constexpr std::size_t kAnswerHeaderSize = 12;

class SocketTransport final : public DeviceTransport {
 public:
  std::unique_ptr<DeviceConnection> Open(const std::string& devicePath) override;
  bool LastOpenTimedOut() const override { return lastOpenTimedOut_; }

 private:
  bool lastOpenTimedOut_ = false;
};

// Serves a device path: accepts connections and answers each request frame
// with the handler's answer. Runs its own thread; the handler is called on
// that thread, one request at a time. A client may send further requests on
// the same connection; it is served until it closes, stays idle for
// kKeptConnectionIdle, or another client waits to be accepted (then it is
// closed between two requests, and the client opens again).
class SocketServer {
 public:
  using Handler = std::function<AnswerFrame(const RequestFrame&)>;
  // Decides, from the accepted connection, whether its peer may talk to the
  // card at all; a refused peer is dropped before anything is read.
  using Admission = std::function<bool(int client)>;

  // Longer than the tray's 2 s poll, so its connection lasts from tick to
  // tick; a kept connection costs the others nothing, as it gives way.
  static constexpr std::chrono::milliseconds kKeptConnectionIdle{5000};

  SocketServer() = default;
  ~SocketServer();
  SocketServer(const SocketServer&) = delete;
  SocketServer& operator=(const SocketServer&) = delete;

  // Binds (replacing a stale socket file) and starts serving. False when the
  // path cannot be bound or a live server holds it.
  bool Start(const std::string& socketPath, Handler handler, Admission admit = {});
  void Stop();  // closes the socket and removes its file
  const std::string& path() const { return listener_.path(); }

 private:
  void ServeOne(int client, int stopFd);

  Handler handler_;
  Admission admit_;
  UnixSocketListener listener_;
};

}  // namespace tessaly::platform
