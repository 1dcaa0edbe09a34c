#include "platform/kept_connection.h"

#include <algorithm>
#include <optional>
#include <utility>

namespace tessaly::platform {

class KeptConnection::Handle final : public DeviceConnection {
 public:
  Handle(KeptConnection& owner, std::string devicePath, std::shared_ptr<DeviceConnection> connection, bool reused)
      : owner_(owner), devicePath_(std::move(devicePath)), connection_(std::move(connection)), reused_(reused) {}

  bool Request(std::uint32_t oid, std::span<std::uint8_t> payload, std::uint32_t& bytesReturned) override {
    if (limit_) connection_->SetRequestLimit(*limit_);
    if (connection_->Request(oid, payload, bytesReturned)) return Answered();
    // Only a connection that had served before may have been dropped for
    // sitting idle; a fresh one closed unanswered is the card's refusal.
    if (!reused_ || !connection_->ClosedUnanswered()) return false;
    std::shared_ptr<DeviceConnection> fresh = owner_.inner_.Open(devicePath_);
    if (!fresh) return false;
    connection_ = std::move(fresh);
    reused_ = false;
    if (limit_) connection_->SetRequestLimit(*limit_);
    return connection_->Request(oid, payload, bytesReturned) && Answered();
  }
  void RequestBatch(std::span<BatchRequest> requests) override {
    if (limit_) connection_->SetRequestLimit(*limit_);
    connection_->RequestBatch(requests);
    const auto unanswered = std::find_if(requests.begin(), requests.end(), [](const BatchRequest& request) {
      return request.outcome == BatchOutcome::kNoAnswer;
    });
    if (unanswered == requests.end()) {
      Answered();
      return;
    }
    // As for one request: the rest goes out once more on a new connection
    // when the card had dropped one that had served before.
    const bool someAnswered = unanswered != requests.begin();
    if (!(reused_ || someAnswered) || !connection_->ClosedUnanswered()) return;
    std::shared_ptr<DeviceConnection> fresh = owner_.inner_.Open(devicePath_);
    if (!fresh) return;
    connection_ = std::move(fresh);
    reused_ = false;
    if (limit_) connection_->SetRequestLimit(*limit_);
    const std::span<BatchRequest> rest(unanswered, requests.end());
    connection_->RequestBatch(rest);
    if (rest.back().outcome != BatchOutcome::kNoAnswer) Answered();
  }
  bool TimedOut() const override { return connection_->TimedOut(); }
  bool ClosedUnanswered() const override { return connection_->ClosedUnanswered(); }
  bool Reusable() const override { return connection_->Reusable(); }
  bool NoFailureSeen() const override { return connection_->NoFailureSeen(); }
  void SetRequestLimit(std::chrono::milliseconds limit) override { limit_ = limit; }

 private:
  bool Answered() {
    reused_ = true;
    limit_.reset();
    owner_.Remember(devicePath_, connection_);
    return true;
  }

  KeptConnection& owner_;
  std::string devicePath_;
  std::shared_ptr<DeviceConnection> connection_;
  bool reused_;
  std::optional<std::chrono::milliseconds> limit_;
};

void KeptConnection::Keep(bool keep) {
  keep_ = keep;
  if (!keep) {
    kept_.reset();
    keptPath_.clear();
  }
}

void KeptConnection::Remember(const std::string& devicePath, const std::shared_ptr<DeviceConnection>& connection) {
  if (!keep_) return;
  keptPath_ = devicePath;
  kept_ = connection;
}

bool KeptConnection::HoldsConnectionTo(const std::string& devicePath) const {
  return keep_ && kept_ && keptPath_ == devicePath;
}

bool KeptConnection::IsPresent(const std::string& devicePath) {
  // A kept connection the card still holds says it is there; one it hung up
  // on says nothing, and the open tells, as it always did. That open is
  // kept in turn, so the questions after the check do not connect again.
  if (HoldsConnectionTo(devicePath)) {
    if (kept_->Reusable()) return true;
    kept_.reset();
    keptPath_.clear();
  }
  return Open(devicePath) != nullptr;
}

std::unique_ptr<DeviceConnection> KeptConnection::Open(const std::string& devicePath) {
  if (!keep_) return inner_.Open(devicePath);
  if (HoldsConnectionTo(devicePath) && kept_->NoFailureSeen()) {
    return std::make_unique<Handle>(*this, devicePath, kept_, true);
  }
  // Kept from the open on: discovery's open that asks whether the card is
  // there becomes the command's one connection. The card gives an idle
  // connection up to any other client, so keeping it holds no one up.
  std::shared_ptr<DeviceConnection> connection = inner_.Open(devicePath);
  if (!connection) return nullptr;
  Remember(devicePath, connection);
  return std::make_unique<Handle>(*this, devicePath, std::move(connection), false);
}

}  // namespace tessaly::platform
