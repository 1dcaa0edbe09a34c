#pragma once
// The way to a card's driver: open by device path, requests carrying an OID
// and a payload, close. A connection is one "open"; it closes when destroyed.
#include <chrono>
#include <cstdint>
#include <memory>
#include <span>
#include <string>

namespace tessaly::platform {

// How one request of a batch went.
enum class BatchOutcome {
  kNoAnswer,  // not sent, or no answer came (the connection failed)
  kDone,      // answered with success
  kRefused,   // answered with a refusal
};

// One request of a batch: as the arguments and result of one Request.
struct BatchRequest {
  std::uint32_t oid = 0;
  std::span<std::uint8_t> payload;
  std::uint32_t bytesReturned = 0;
  BatchOutcome outcome = BatchOutcome::kNoAnswer;
};

class DeviceConnection {
 public:
  virtual ~DeviceConnection() = default;

  // Sends one request. For a query the driver fills `payload`; for a set (OID
  // carrying the set flag) it reads it. On failure `payload` is left as the
  // caller prepared it. `bytesReturned` is what the driver reports.
  virtual bool Request(std::uint32_t oid, std::span<std::uint8_t> payload, std::uint32_t& bytesReturned) = 0;
  // Sends the requests in order, each as Request would. A transport that
  // can sends them all before waiting for the first answer, so the card is
  // woken once for the lot. The requests after one that got no answer stay
  // unanswered; TimedOut and ClosedUnanswered tell about that one.
  virtual void RequestBatch(std::span<BatchRequest> requests) {
    for (BatchRequest& request : requests) request.outcome = BatchOutcome::kNoAnswer;
    for (BatchRequest& request : requests) {
      if (Request(request.oid, request.payload, request.bytesReturned)) {
        request.outcome = BatchOutcome::kDone;
      } else if (TimedOut() || ClosedUnanswered()) {
        return;
      } else {
        request.outcome = BatchOutcome::kRefused;
      }
    }
  }
  // Whether the last request failed because no answer came in time (as
  // opposed to a refusal or a card that went away).
  virtual bool TimedOut() const { return false; }
  // Whether the last request failed because the card had closed the
  // connection before answering anything (a card that serves one request per
  // connection, or one that dropped an idle connection): the request may be
  // sent again on a new connection.
  virtual bool ClosedUnanswered() const { return false; }
  // Whether another request may be sent on this connection. A transport
  // whose connections carry one request each says no. May ask the card.
  virtual bool Reusable() const { return false; }
  // As Reusable, from what this side has seen alone: no failure so far. A
  // card that hung up since is told by the next request failing.
  virtual bool NoFailureSeen() const { return Reusable(); }
  // Lets the next request take up to `limit` instead of the transport's
  // usual time, for an answer the card needs long to put together; a
  // transport without timeouts ignores it.
  virtual void SetRequestLimit(std::chrono::milliseconds limit) { (void)limit; }
};

class DeviceTransport {
 public:
  virtual ~DeviceTransport() = default;
  // nullptr when the path cannot be opened (no card, no driver, empty path).
  virtual std::unique_ptr<DeviceConnection> Open(const std::string& devicePath) = 0;
  // Whether the card is there now: the path can be opened. A transport may
  // answer from a connection it holds, when that connection is still open.
  virtual bool IsPresent(const std::string& devicePath) { return Open(devicePath) != nullptr; }
  // Whether the last failed open waited in vain for a card that is there.
  virtual bool LastOpenTimedOut() const { return false; }
};

}  // namespace tessaly::platform
