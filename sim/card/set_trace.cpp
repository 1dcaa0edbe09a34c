/*
 * Keeps a bounded history of received sets and renders it as text with secrets masked. Add charges
 * each entry the length of its text line and evicts from the front; WriteTraceText later formats
 * the kept entries in chunks. TraceLineBytes predicts what FormatTraceLine produces, so the two
 * must change together.
 */
#include "card/set_trace.h"

#include <algorithm>
#include <cstdio>
#include <span>

#include "driver/oid_catalog.h"
#include "platform/hex_text.h"
#include "security/key_rules.h"

namespace tessaly::sim {
namespace {

constexpr std::size_t kHeadBytes = 15;  // "SET 0x0D810108 "
constexpr std::string_view kRefusedMark = " refused";
constexpr std::string_view kSecretMark = "********";
// The LEAP block's password field (the user name before it is not secret).
constexpr std::size_t kLeapPasswordOffset = 264;
// Exclusive end: 520 - 264 leaves a field of 256 bytes.
constexpr std::size_t kLeapPasswordEnd = 520;

// Half-open range; the default 0..0 means no secret.
struct ByteRange {
  std::size_t begin = 0;
  std::size_t end = 0;
  std::size_t size() const { return end - begin; }
};

// The bytes of a set that carry a secret, bounded by its payload: the key
// material of a key record, the password of a LEAP block.
ByteRange SecretBytes(const TraceEntry& entry) {
  const std::size_t size = entry.payload.size();
  auto clipped = [size](std::size_t begin, std::size_t end) {
    return begin < size ? ByteRange{begin, std::min(end, size)} : ByteRange{};
  };
  // Entries hold the OID as received, so the comparison needs the flagged form.
  if (entry.oid == driver::SetFormOf(driver::OID_802_11_ADD_KEY)) {
    return clipped(security::kKeyRecordFixedSize, size);
  }
  if (entry.oid == driver::SetFormOf(driver::OID_CARD_LEAP_CONFIG)) {
    return clipped(kLeapPasswordOffset, kLeapPasswordEnd);
  }
  return {};
}

void AppendHex(std::string& line, const std::vector<std::uint8_t>& bytes, std::size_t begin, std::size_t end) {
  line += platform::LowerHex(std::span(bytes).subspan(begin, end - begin));
}

}  // namespace

std::string FormatTraceLine(const TraceEntry& entry) {
  std::string line;
  line.reserve(TraceLineBytes(entry));
  char head[kHeadBytes + 1];
  std::snprintf(head, sizeof head, "SET 0x%08X ", entry.oid);
  line += head;
  const ByteRange secret = SecretBytes(entry);
  if (secret.size() == 0) {
    AppendHex(line, entry.payload, 0, entry.payload.size());
  } else {
    AppendHex(line, entry.payload, 0, secret.begin);
    // The mark is eight characters whatever the length of the secret, so the line does not reveal
    // it.
    line += kSecretMark;
    AppendHex(line, entry.payload, secret.end, entry.payload.size());
  }
  if (entry.refused) line += kRefusedMark;
  return line;
}

// Four payload bytes cost 15 + 8 + 1 = 24 with the newline. Add and its eviction both use this, so
// the sum stays exact.
std::size_t TraceLineBytes(const TraceEntry& entry) {
  const std::size_t secret = SecretBytes(entry).size();
  return kHeadBytes + 2 * (entry.payload.size() - secret) + (secret > 0 ? kSecretMark.size() : 0) +
         (entry.refused ? kRefusedMark.size() : 0) + 1;
}

// Raising a small limit to the longest possible line lets Add always keep the newest set.
SetTrace::SetTrace(std::size_t byteLimit, std::size_t countLimit)
    : byteLimit_(std::max(byteLimit, kMinTraceLimitBytes)), countLimit_(std::max<std::size_t>(countLimit, 1)) {}

void SetTrace::Add(TraceEntry entry) {
  bytes_ += TraceLineBytes(entry);
  entries_.push_back(std::move(entry));
  while (entries_.size() > countLimit_ || bytes_ > byteLimit_) {
    bytes_ -= TraceLineBytes(entries_.front());
    entries_.pop_front();
    ++dropped_;
  }
}

void SetTrace::Clear() {
  entries_.clear();
  bytes_ = 0;
  dropped_ = 0;
}

std::string DroppedSetsLine(std::uint64_t dropped) {
  return "# " + std::to_string(dropped) + " older sets dropped";
}

// A chunk is written once it reaches `chunkBytes`, so it may exceed that by part of a line.
bool WriteTraceText(const SetTrace& trace, const std::function<bool(std::string_view)>& write, std::size_t chunkBytes) {
  std::string chunk;
  if (trace.dropped() > 0) chunk = DroppedSetsLine(trace.dropped()) + '\n';
  for (const TraceEntry& entry : trace.entries()) {
    chunk += FormatTraceLine(entry);
    chunk += '\n';
    if (chunk.size() >= chunkBytes) {
      if (!write(chunk)) return false;
      chunk.clear();
    }
  }
  // An empty trace writes nothing and succeeds.
  return chunk.empty() || write(chunk);
}

}  // namespace tessaly::sim
