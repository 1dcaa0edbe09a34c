/*
 * Passes opens, presence checks and requests through to another transport and raises silent_ when
 * one of them times out. Connections hold a reference to the guard's flag, so the guard must
 * outlive them. Nothing here lowers the flag again; with stopAfterSilence_ set, it makes Open and
 * IsPresent fail without touching the inner transport.
 */
#include "platform/silence_guard.h"

#include <utility>

namespace tessaly::platform {

class SilenceGuard::Connection final : public DeviceConnection {
 public:
  Connection(std::unique_ptr<DeviceConnection> inner, bool& silent) : inner_(std::move(inner)), silent_(silent) {}

  bool Request(std::uint32_t oid, std::span<std::uint8_t> payload, std::uint32_t& bytesReturned) override {
    const bool ok = inner_->Request(oid, payload, bytesReturned);
    // A request that fails for another reason than time does not mark the card silent.
    if (!ok && inner_->TimedOut()) silent_ = true;
    return ok;
  }
  void RequestBatch(std::span<BatchRequest> requests) override {
    inner_->RequestBatch(requests);
    if (inner_->TimedOut()) silent_ = true;
  }
  bool TimedOut() const override { return inner_->TimedOut(); }
  bool NoFailureSeen() const override { return inner_->NoFailureSeen(); }
  void SetRequestLimit(std::chrono::milliseconds limit) override { inner_->SetRequestLimit(limit); }

 private:
  std::unique_ptr<DeviceConnection> inner_;
  bool& silent_;
};

std::unique_ptr<DeviceConnection> SilenceGuard::Open(const std::string& devicePath) {
  // Cleared before the early return, so an open refused because of earlier silence does not itself
  // report a timeout.
  lastOpenTimedOut_ = false;
  if (silent_ && stopAfterSilence_) return nullptr;
  auto connection = inner_.Open(devicePath);
  if (!connection) {
    NoteNoCard();
    return nullptr;
  }
  return std::make_unique<Connection>(std::move(connection), silent_);
}

bool SilenceGuard::IsPresent(const std::string& devicePath) {
  lastOpenTimedOut_ = false;
  if (silent_ && stopAfterSilence_) return false;
  if (inner_.IsPresent(devicePath)) return true;
  NoteNoCard();
  return false;
}

void SilenceGuard::NoteNoCard() {
  lastOpenTimedOut_ = inner_.LastOpenTimedOut();
  if (lastOpenTimedOut_) silent_ = true;
}

}  // namespace tessaly::platform
