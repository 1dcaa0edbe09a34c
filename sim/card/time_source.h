#pragma once
// Where the simulated world reads the time: the steady clock in the program,
// a hand-driven clock in tests, so scan times, counters and signal wander are
// tested without sleeping.
#include <chrono>

namespace tessaly::sim {

class TimeSource {
 public:
  virtual ~TimeSource() = default;
  virtual std::chrono::milliseconds Now() const = 0;
};

class SteadyTimeSource final : public TimeSource {
 public:
  std::chrono::milliseconds Now() const override {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start_);
  }

 private:
  std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
};

class ManualTimeSource final : public TimeSource {
 public:
  std::chrono::milliseconds Now() const override { return now_; }
  void Advance(std::chrono::milliseconds by) { now_ += by; }

 private:
  std::chrono::milliseconds now_{0};
};

}  // namespace tessaly::sim
