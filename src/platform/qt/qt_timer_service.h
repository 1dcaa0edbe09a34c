/*
 * Keeps its own timer ids apart from Qt's, with one map for each direction.
 */
#pragma once
// Timers served by Qt's event loop, for the windowed program.
#include <QObject>
#include <map>

#include "platform/timer_service.h"

namespace tessaly::platform {

class QtTimerService final : public QObject, public TimerService {
 public:
  explicit QtTimerService(QObject* parent = nullptr);
  ~QtTimerService() override;

  TimerId Start(std::chrono::milliseconds period, TimerCallback callback) override;
  void Stop(TimerId id) override;

 protected:
  void timerEvent(QTimerEvent* event) override;

 private:
  // Counts up from 1 without reuse, while Qt may give a killed timer's id out again; 0 means Start
  // failed.
  TimerId nextId_ = 1;
  std::map<int, TimerId> byQtId_;
  std::map<TimerId, std::pair<int, TimerCallback>> timers_;
};

}  // namespace tessaly::platform
