// Feeds arbitrary bytes as the card's answer on its control socket, as the
// client reads it: the whole reply decoded at once, the same reply read in
// pieces as it arrives (which must give the same result), and a reply that
// decodes must survive encoding and decoding again. The handshake's status
// line read from a reply must read back as it was formatted.
//
// Input: one byte giving the size of the pieces, then the reply.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "cardline/control_wire.h"
#include "cardline/port_credentials_codec.h"
#include "fuzz_support.h"

namespace {

using namespace tessaly;
using fuzz::Require;

// A failure's message travels on one line: the encoder turns line breaks
// into spaces.
std::string OnOneLine(std::string message) {
  std::replace(message.begin(), message.end(), '\r', ' ');
  std::replace(message.begin(), message.end(), '\n', ' ');
  return message;
}

void CheckPiecewiseReading(std::string_view text, std::size_t pieceSize, bool decoded,
                           const cardline::ControlReply& whole) {
  cardline::ControlReplyReader reader;
  std::vector<std::string> lines;
  for (std::size_t at = 0; at < text.size(); at += pieceSize) {
    reader.Feed(text.substr(at, pieceSize), [&lines](std::string_view line) { lines.emplace_back(line); });
  }
  Require(reader.Finish() == decoded, "read in pieces, the reply is whole exactly when it is whole at once");
  if (!decoded) return;
  Require(lines == whole.lines, "read in pieces, the same lines");
  Require((reader.status() == cardline::ControlReplyReader::Status::Ok) == whole.ok, "read in pieces, the same status");
  Require(reader.message() == whole.message, "read in pieces, the same message");
}

void CheckJudgement(std::string_view line) {
  const auto judgement = cardline::ParseJudgement(line);
  if (!judgement) return;
  const auto again = cardline::ParseJudgement(cardline::FormatJudgement(*judgement));
  Require(again && *again == *judgement, "a judgement survives formatting");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::size_t pieceSize = data[0] % 32u + 1;
  const std::string text(fuzz::AsText(data + 1, size - 1));

  cardline::ControlReply reply;
  const bool decoded = cardline::DecodeControlReply(text, reply);
  CheckPiecewiseReading(text, pieceSize, decoded, reply);
  CheckJudgement(text);
  if (!decoded) return 0;
  for (const std::string& line : reply.lines) CheckJudgement(line);

  cardline::ControlReply again;
  Require(cardline::DecodeControlReply(cardline::EncodeControlReply(reply), again),
          "a decoded reply encodes well-formed");
  Require(again.ok == reply.ok, "the status survives encoding");
  Require(again.lines == reply.lines, "the lines survive encoding");
  Require(again.message == OnOneLine(reply.message), "the message survives encoding");
  return 0;
}
