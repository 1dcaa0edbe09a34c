#pragma once
// Where configuration activation hands its finished request: the connection
// command queue, which sits above profiles and implements this one operation.
#include <memory>

#include "profiles/connect_request.h"

namespace tessaly::profiles {

class ActivationSink {
 public:
  virtual ~ActivationSink() = default;
  // Takes the request as an activation command and runs the queue when it
  // was idle.
  virtual void EnqueueActivation(std::unique_ptr<ConnectRequest> request) = 0;
};

}  // namespace tessaly::profiles
