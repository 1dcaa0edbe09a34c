#pragma once
// Records what the command queue asks of the supplicant session.
#include <functional>
#include <string>
#include <vector>

#include "profiles/connect_request.h"
#include "shell/authentication_control.h"

namespace tessaly::testing {

class FakeAuthentication final : public shell::AuthenticationControl {
 public:
  bool IsAvailable() const override { return available; }
  void StopAuthentication() override { calls.push_back("stop"); }
  void Set8021xValues() override { calls.push_back("values"); }
  void Start8021xSession(const profiles::ConnectRequest& request) override {
    calls.push_back("8021x:" + driver::SsidText(request.ssid));
    if (duringStart) duringStart();
  }
  void StartPskSession(const profiles::ConnectRequest& request) override { calls.push_back("psk:" + request.wpaPsk); }

  bool available = false;
  std::vector<std::string> calls;
  // Runs inside Start8021xSession, as the one-time password dialog's nested
  // message loop would.
  std::function<void()> duringStart;
};

}  // namespace tessaly::testing
