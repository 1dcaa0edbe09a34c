#pragma once
// A process starter that starts nothing: it records what it was asked to
// start and answers with `processId`.
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "shell/process_starter.h"

namespace tessaly::testing {

class RecordingStarter final : public shell::ProcessStarter {
 public:
  std::optional<int> Start(const std::filesystem::path& program, const std::vector<std::string>& arguments) override {
    events.push_back("start");
    this->program = program;
    this->arguments = arguments;
    return processId;
  }

  std::optional<int> processId = 4242;
  // "start" for each start; a test adds its own marks to see the order.
  std::vector<std::string> events;
  std::filesystem::path program;
  std::vector<std::string> arguments;
};

}  // namespace tessaly::testing
