#pragma once
// A transport in front of another that remembers a card which stopped
// answering. Once told to, it then fails every later open at once, so a
// command over a hung card ends after one exchange's timeout instead of
// waiting out each of its exchanges in turn.
#include <memory>
#include <string>

#include "platform/device_transport.h"

namespace tessaly::platform {

class SilenceGuard final : public DeviceTransport {
 public:
  explicit SilenceGuard(DeviceTransport& inner) : inner_(inner) {}

  // Off by default: a long-running program keeps trying a card that was
  // only slow for a while.
  void StopAfterSilence(bool stop) { stopAfterSilence_ = stop; }
  // Whether an open or an exchange ran out of time since the start.
  bool CardSilent() const { return silent_; }

  std::unique_ptr<DeviceConnection> Open(const std::string& devicePath) override;
  bool IsPresent(const std::string& devicePath) override;
  bool LastOpenTimedOut() const override { return lastOpenTimedOut_; }

 private:
  class Connection;
  // Notes how an open or a presence check that found no card went.
  void NoteNoCard();

  DeviceTransport& inner_;
  bool stopAfterSilence_ = false;
  bool silent_ = false;
  bool lastOpenTimedOut_ = false;
};

}  // namespace tessaly::platform
