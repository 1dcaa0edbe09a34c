#pragma once
// Versions and dates of files as the About page shows them.
#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace tessaly::status {

using FileVersion = std::array<std::uint16_t, 4>;

// "a", "a.b", "a.b.c" or "a.b.c.d" with decimal parts of 0-65535; missing
// parts are 0. Surrounding white space is allowed, anything else is not.
std::optional<FileVersion> ParseFileVersion(std::string_view text);
// "a.b.c.d".
std::string FileVersionText(const FileVersion& version);
// The file's modification date in local time as "%m-%d-%Y"; empty when the
// file cannot be examined. Symbolic links are followed (/proc/self/exe).
std::string FileDateText(const std::filesystem::path& file);
// The first line of a small text file; nullopt when it cannot be read or is
// larger than `maxSize`.
std::optional<std::string> ReadSmallTextFile(const std::filesystem::path& file, std::size_t maxSize = 256);

}  // namespace tessaly::status
