#pragma once
// UTF-8 text held in fields measured in bytes.
#include <cstddef>
#include <string>
#include <string_view>

namespace tessaly::platform {

// The first `maxBytes` bytes of UTF-8 text, never cutting a character: the
// cut steps back over continuation bytes.
inline std::string CutUtf8(std::string_view text, std::size_t maxBytes) {
  if (text.size() <= maxBytes) return std::string(text);
  std::size_t cut = maxBytes;
  while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0u) == 0x80u) --cut;
  return std::string(text.substr(0, cut));
}

}  // namespace tessaly::platform
