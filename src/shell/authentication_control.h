#pragma once
// What the command queue needs from the 802.1X supplicant session. The
// session implements it; tests substitute a recorder.
#include "profiles/connect_request.h"

namespace tessaly::shell {

class AuthenticationControl {
 public:
  virtual ~AuthenticationControl() = default;

  // True while an adapter context for the card is selected.
  virtual bool IsAvailable() const = 0;
  // First step of every activation: ends any running authentication.
  virtual void StopAuthentication() = 0;
  // Every activation, after the basic driver settings.
  virtual void Set8021xValues() = 0;
  // 802.1X, WPA or WPA2 activation; may run the modal one-time password
  // dialog, during which further commands can be enqueued.
  virtual void Start8021xSession(const profiles::ConnectRequest& request) = 0;
  // WPA-PSK or WPA2-PSK activation: the ssid block and the pre-shared key
  // text and length of the request.
  virtual void StartPskSession(const profiles::ConnectRequest& request) = 0;
};

}  // namespace tessaly::shell
