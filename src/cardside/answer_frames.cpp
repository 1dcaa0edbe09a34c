/*
 * Packs integers into little-endian payloads and wraps the outcome of a set or query into the
 * frame that goes back to the driver's caller.
 */
#include "cardside/answer_frames.h"

#include "platform/byte_order.h"

namespace tessaly::cardside {

Payload U32Payload(std::uint32_t value) {
  Payload out(4);
  WriteU32Le(out, 0, value);
  return out;
}

Payload I32Payload(std::int32_t value) {
  Payload out(4);
  WriteI32Le(out, 0, value);
  return out;
}

platform::AnswerFrame SetAnswer(bool taken, std::size_t payloadSize) {
  platform::AnswerFrame answer;
  answer.success = taken;
  answer.bytesReturned = taken ? static_cast<std::uint32_t>(payloadSize) : 0;
  return answer;
}

platform::AnswerFrame QueryAnswer(std::optional<Payload> data, std::size_t room) {
  platform::AnswerFrame answer;
  // An answer that is too large is not cut short: 8 bytes for a room of 4 return the frame without
  // payload.
  if (!data || data->size() > room) return answer;
  answer.success = true;
  answer.bytesReturned = static_cast<std::uint32_t>(data->size());
  answer.payload = std::move(*data);
  return answer;
}

}  // namespace tessaly::cardside
