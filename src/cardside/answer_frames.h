#pragma once
// How every card answers its driver's requests on the device socket: a set
// taken or refused, a query answered when the caller's buffer holds it.
#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "platform/socket_transport.h"

namespace tessaly::cardside {

using Payload = std::vector<std::uint8_t>;

Payload U32Payload(std::uint32_t value);
Payload I32Payload(std::int32_t value);
template <std::size_t N>
Payload ToPayload(const std::array<std::uint8_t, N>& bytes) {
  return Payload(bytes.begin(), bytes.end());
}

// A set: taken, the driver reports the whole payload read.
platform::AnswerFrame SetAnswer(bool taken, std::size_t payloadSize);
// A query: fails when the card has no answer or the caller's buffer
// (`room` bytes) cannot hold all of it.
platform::AnswerFrame QueryAnswer(std::optional<Payload> data, std::size_t room);

}  // namespace tessaly::cardside
