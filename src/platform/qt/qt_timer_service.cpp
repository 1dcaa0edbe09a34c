/*
 * Start records each timer in two maps, timerEvent goes from Qt's id through byQtId_ to the
 * callback in timers_, and Stop erases both entries together.
 */
#include "platform/qt/qt_timer_service.h"

#include <QTimerEvent>

namespace tessaly::platform {

QtTimerService::QtTimerService(QObject* parent) : QObject(parent) {}

QtTimerService::~QtTimerService() {
  for (const auto& [qtId, id] : byQtId_) killTimer(qtId);
}

TimerId QtTimerService::Start(std::chrono::milliseconds period, TimerCallback callback) {
  const int qtId = startTimer(period, Qt::PreciseTimer);
  // Qt reports failure as 0, which is passed on with neither map touched.
  if (qtId == 0) return 0;
  const TimerId id = nextId_++;
  byQtId_[qtId] = id;
  timers_[id] = {qtId, std::move(callback)};
  return id;
}

void QtTimerService::Stop(TimerId id) {
  auto it = timers_.find(id);
  if (it == timers_.end()) return;
  killTimer(it->second.first);
  byQtId_.erase(it->second.first);
  timers_.erase(it);
}

void QtTimerService::timerEvent(QTimerEvent* event) {
  auto byQt = byQtId_.find(event->timerId());
  if (byQt == byQtId_.end()) return;
  const TimerId id = byQt->second;
  // Copy the callback: it may stop its own timer while running.
  TimerCallback callback = timers_[id].second;
  // Nothing after this reads the maps, which the callback may have changed.
  callback(id);
}

}  // namespace tessaly::platform
