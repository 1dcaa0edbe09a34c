/*
 * Builds and takes down the services both front ends share. Open checks access to the machine
 * state and opens the registry before it constructs anything, so these failures come back as text;
 * the constructor then passes earlier members by reference to later ones.
 */
#include "shell/core_services.h"

#include "platform/machine_state.h"
#include "platform/system_root.h"

namespace tessaly::shell {

std::unique_ptr<CoreServices> CoreServices::Open(const CoreOptions& options, std::string& error) {
  if (std::string problem = platform::MachineStateAccessProblem(); !problem.empty()) {
    error = std::move(problem);
    return nullptr;
  }
  std::unique_ptr<platform::Registry> registry = platform::OpenSystemRegistry();
  if (!registry) {
    error = "cannot open the registry " + platform::MachineRegistryFile().string();
    return nullptr;
  }
  return std::make_unique<CoreServices>(std::move(registry), options);
}

// Members are built in the order the class declares them, so a member must be declared after those
// it uses: channel_ before cardAddress_, session_ before queue_. The registry must not be null,
// since it is dereferenced here.
CoreServices::CoreServices(std::unique_ptr<platform::Registry> registry, const CoreOptions& options)
    : registry_(std::move(registry)),
      protection_(platform::DataProtection::ForMachineState()),
      devices_(platform::DeviceTree::ForSystemRoot(options.deviceListing)),
      timers_(options.timers),
      channel_(transport_, timers_),
      supplicantLibrary_(options.supplicantFile),
      cardAddress_(channel_),
      session_(supplicantLibrary_, cardAddress_, options.otpPrompt),
      sessionContexts_(session_),
      sessionAuthentication_(session_),
      wepCheck_(channel_, card_, timers_),
      queue_(channel_, card_, sessionAuthentication_, wepCheck_, timers_, *registry_),
      activation_(*registry_, protection_, channel_, card_, queue_, [this] { return session_.IsAvailable(); }),
      discovery_(devices_, *registry_, transport_, options.chooser),
      finder_(discovery_),
      bringup_(driver::BringupServices{systemProbe_, rightsProbe_, devices_, *registry_, transport_, options.chooser},
               channel_) {}

CoreServices::~CoreServices() {
  // This body runs before any member is destroyed, so queue and channel still exist.
  wepCheck_.StopTimer();
  queue_.Clear();
  channel_.DiscardRetries();
}

}  // namespace tessaly::shell
