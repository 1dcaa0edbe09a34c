#pragma once
// Configuration activation: turns the configuration in force (the adapter
// key's values) into one ConnectRequest and hands it to the command queue
// through ActivationSink.
// It is the only way the stored configuration reaches the card.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "driver/card_state.h"
#include "driver/oid_channel.h"
#include "platform/data_protection.h"
#include "platform/registry.h"
#include "profiles/activation_sink.h"
#include "profiles/connect_request.h"

namespace tessaly::profiles {

// The desired-rates record for a wireless mode and "TransRate" (absent:
// nullopt), in 500 kbit/s units with zeros after the last rate.
std::array<std::uint8_t, driver::kDesiredRatesSize> RateSetFor(std::uint32_t wirelessMode,
                                                               std::optional<std::uint32_t> transRate);

// How an activation went. Nothing reaches the card unless it was enqueued.
enum class ActivationResult {
  kEnqueued,
  kNoAdapterKey,
  // A secret the configuration needs is stored protected and cannot be
  // revealed with the current protection key (the key was lost or replaced).
  // Sending it without would configure the card half-way.
  kSecretsUnrevealable,
};

class ConfigurationActivation {
 public:
  using AvailabilityQuery = std::function<bool()>;

  ConfigurationActivation(platform::Registry& registry, const platform::DataProtection& protection,
                          driver::OidChannel& channel, driver::CardState& card, ActivationSink& queue,
                          AvailabilityQuery supplicantAvailable);

  // Builds the request from the adapter key and enqueues it as an
  // activation, running the queue when it was idle. With the flag the
  // request also carries the adapter-wide settings. Reports, never shows.
  ActivationResult ApplyAdapterConfiguration(bool applyAdapterSettings);

  // The request ApplyAdapterConfiguration would enqueue; nullptr when the
  // adapter key cannot be opened or a needed secret cannot be revealed
  // (`result`, when given, says which). Sets CurrentWirelessMode with the flag.
  std::unique_ptr<ConnectRequest> BuildRequest(bool applyAdapterSettings, ActivationResult* result = nullptr);

  // True while the card's configuration came from the adapter key. Set by
  // every activation; the site survey clears it when it joins directly.
  bool ProfileActivated() const { return profileActivated_; }
  void SetProfileActivated(bool activated) { profileActivated_ = activated; }

 private:
  class KeyReader;
  void ReadAdapterSettings(const KeyReader& key, ConnectRequest& request);
  void ReadLeap(const KeyReader& key, ConnectRequest& request);
  void ReadDot1x(const KeyReader& key, ConnectRequest& request);
  void ReadKeys(const KeyReader& key, ConnectRequest& request);
  void ReadRadioMode(const KeyReader& key, ConnectRequest& request);

  platform::Registry& registry_;
  const platform::DataProtection& protection_;
  driver::OidChannel& channel_;
  driver::CardState& card_;
  ActivationSink& queue_;
  AvailabilityQuery supplicantAvailable_;
  bool profileActivated_ = false;
};

}  // namespace tessaly::profiles
