#pragma once
// Settings files in the Windows INI format, read the way the platform reads
// them: section and key names compare without regard to case, the first
// matching section and the first matching key in it win, values are trimmed
// and cut to the caller's room. A file that is missing, unreadable or larger
// than the limit reads as empty.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tessaly::installer {

inline constexpr std::uintmax_t kIniMaxFileSize = std::uintmax_t{1024} * 1024;
inline constexpr std::size_t kDefaultRoom = 254;

class IniFile {
 public:
  static IniFile Load(const std::filesystem::path& file);
  static IniFile Parse(std::string_view text);

  // nullopt when the section or key is missing; the value holds at most
  // `room` characters.
  std::optional<std::string> Find(std::string_view section, std::string_view key,
                                  std::size_t room = kDefaultRoom) const;
  // A missing key reads as empty.
  std::string Read(std::string_view section, std::string_view key, std::size_t room = kDefaultRoom) const;
  // The keys of the section that are numbers from `first` to `last`, written
  // in decimal without leading zeros (as a caller writes key k), in order.
  std::vector<std::uint32_t> NumberKeys(std::string_view section, std::uint32_t first, std::uint32_t last) const;

 private:
  struct Entry {
    std::string key;
    std::string value;
  };
  struct Section {
    std::string name;
    std::vector<Entry> entries;
  };
  const Section* FindSection(std::string_view name) const;

  std::vector<Section> sections_;
};

// The number in the leading decimal digits of a text; 0 when it does not
// start with a digit; saturates instead of wrapping.
std::uint32_t LeadingNumber(std::string_view text);

}  // namespace tessaly::installer
