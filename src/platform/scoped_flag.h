#pragma once
// Raises a flag for as long as a scope lasts, then gives it back the value it
// had, so scopes may nest: "busy" while a handler (and the modal windows it
// opens) runs.

namespace tessaly::platform {

class ScopedFlag {
 public:
  explicit ScopedFlag(bool& flag) : flag_(flag), previous_(flag) { flag_ = true; }
  ~ScopedFlag() { flag_ = previous_; }
  ScopedFlag(const ScopedFlag&) = delete;
  ScopedFlag& operator=(const ScopedFlag&) = delete;

 private:
  bool& flag_;
  bool previous_;
};

}  // namespace tessaly::platform
