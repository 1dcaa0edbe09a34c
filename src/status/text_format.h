#pragma once
// printf-style formatting into a std::string, for the pages' fixed display
// formats ("%.1f", "%02X-...", "%d%%").
#include <cstdarg>
#include <cstdio>
#include <string>

namespace tessaly::status {

[[gnu::format(printf, 1, 2)]] inline std::string Format(const char* format, ...) {
  char small[128];
  va_list args;
  va_start(args, format);
  const int needed = std::vsnprintf(small, sizeof small, format, args);
  va_end(args);
  if (needed < 0) return {};
  if (static_cast<std::size_t>(needed) < sizeof small) return std::string(small, static_cast<std::size_t>(needed));
  std::string out(static_cast<std::size_t>(needed) + 1, '\0');
  va_start(args, format);
  std::vsnprintf(out.data(), out.size(), format, args);
  va_end(args);
  out.resize(static_cast<std::size_t>(needed));
  return out;
}

}  // namespace tessaly::status
