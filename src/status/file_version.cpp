#include "status/file_version.h"

#include <sys/stat.h>

#include <charconv>
#include <ctime>
#include <fstream>

#include "status/text_format.h"

namespace tessaly::status {

std::optional<FileVersion> ParseFileVersion(std::string_view text) {
  const auto first = text.find_first_not_of(" \t\r\n");
  if (first == std::string_view::npos) return std::nullopt;
  text = text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);

  FileVersion version{};
  std::size_t part = 0;
  for (;;) {
    // Checked before the next part is parsed, so a fifth part is refused and never written past
    // the array. "1.2." also fails, on the empty part after its last dot.
    if (part == version.size()) return std::nullopt;
    const std::size_t dot = text.find('.');
    const std::string_view digits = text.substr(0, dot);
    if (digits.empty() || digits.find_first_not_of("0123456789") != std::string_view::npos) return std::nullopt;
    std::uint16_t value = 0;
    // Digits alone do not guarantee a fit: "65536" reports an out-of-range error here.
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    if (error != std::errc() || end != digits.data() + digits.size()) return std::nullopt;
    version[part++] = value;
    if (dot == std::string_view::npos) break;
    text.remove_prefix(dot + 1);
  }
  return version;
}

std::string FileVersionText(const FileVersion& version) {
  return Format("%u.%u.%u.%u", unsigned{version[0]}, unsigned{version[1]}, unsigned{version[2]}, unsigned{version[3]});
}

std::string FileDateText(const std::filesystem::path& file) {
  struct stat info {};
  if (::stat(file.c_str(), &info) != 0) return {};
  std::tm local{};
  const std::time_t when = info.st_mtime;
  if (localtime_r(&when, &local) == nullptr) return {};
  char text[32] = {};
  const std::size_t length = std::strftime(text, sizeof text, "%m-%d-%Y", &local);
  return std::string(text, length);
}

std::optional<std::string> ReadSmallTextFile(const std::filesystem::path& file, std::size_t maxSize) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return std::nullopt;
  // One byte more than allowed is requested: a file of exactly maxSize passes, a longer one shows
  // up as got > maxSize.
  std::string content(maxSize + 1, '\0');
  in.read(content.data(), static_cast<std::streamsize>(content.size()));
  const auto got = static_cast<std::size_t>(in.gcount());
  if (got > maxSize) return std::nullopt;
  content.resize(got);
  if (content.find('\0') != std::string::npos) return std::nullopt;
  return content.substr(0, content.find('\n'));
}

}  // namespace tessaly::status
