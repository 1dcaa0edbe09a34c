#pragma once
// The Site Survey page's commands (scan, join, activate) onto the connection
// command queue: each is enqueued and the queue run when it holds only that
// one, as every other caller does.
#include "shell/command_queue.h"
#include "sitesurvey/site_surv_page.h"

namespace tessaly::shell {

class QueueSurveyCommands final : public sitesurvey::SurveyCommands {
 public:
  explicit QueueSurveyCommands(CommandQueue& queue) : queue_(queue) {}
  void RequestScan() override { queue_.RequestScan(); }
  void JoinSsid(const driver::SsidRecord& ssid) override { Enqueue(QueuedCommand::JoinSsid(ssid)); }
  void JoinBssid(const sitesurvey::Bssid& bssid) override { Enqueue(QueuedCommand::JoinBssid(bssid)); }
  void Activate(std::unique_ptr<profiles::ConnectRequest> request) override {
    Enqueue(QueuedCommand::Activate(std::move(request)));
  }

 private:
  void Enqueue(QueuedCommand command) {
    if (queue_.EnqueueCommand(std::move(command))) queue_.RunCommandQueue();
  }

  CommandQueue& queue_;
};

}  // namespace tessaly::shell
