#pragma once
// A transport in front of another that, once told to, keeps the card's
// connection open between exchanges, so a program connects once instead of
// once per question. Each open then hands out the kept connection without
// asking the card whether it still holds it (that would cost a system call
// per question); a request the card closed the connection on before
// answering (it dropped a connection that sat idle, it takes one request per
// connection, or it went away) is sent once more on a new one. Only the
// presence check asks whether the kept connection is still open.
#include <chrono>
#include <memory>
#include <string>

#include "platform/device_transport.h"

namespace tessaly::platform {

class KeptConnection final : public DeviceTransport {
 public:
  explicit KeptConnection(DeviceTransport& inner) : inner_(inner) {}

  // Off by default: every open is the inner transport's own.
  void Keep(bool keep);

  std::unique_ptr<DeviceConnection> Open(const std::string& devicePath) override;
  bool IsPresent(const std::string& devicePath) override;
  bool LastOpenTimedOut() const override { return inner_.LastOpenTimedOut(); }

 private:
  class Handle;
  // Keeps a connection just opened or answered on (when keeping).
  void Remember(const std::string& devicePath, const std::shared_ptr<DeviceConnection>& connection);
  bool HoldsConnectionTo(const std::string& devicePath) const;

  DeviceTransport& inner_;
  bool keep_ = false;
  std::string keptPath_;
  std::shared_ptr<DeviceConnection> kept_;
};

}  // namespace tessaly::platform
