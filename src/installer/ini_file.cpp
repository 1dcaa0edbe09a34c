/*
 * Splits INI text into sections and entries kept in file order, then answers lookups by searching
 * them from the front. Load checks the file and hands its whole text to Parse; Find, Read and
 * NumberKeys then all start from FindSection. Load reports no errors, so a caller cannot tell a
 * failed read from a file without settings.
 */
#include "installer/ini_file.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <limits>

#include "installer/text_util.h"
#include "platform/ascii_case.h"

namespace tessaly::installer {
namespace {

std::string_view Trim(std::string_view text) {
  constexpr std::string_view kSpace = " \t\r\n\v\f";
  const std::size_t first = text.find_first_not_of(kSpace);
  if (first == std::string_view::npos) return {};
  const std::size_t last = text.find_last_not_of(kSpace);
  return text.substr(first, last - first + 1);
}

// Removes one matching pair and does not trim again, so quoted values keep their inner spaces. A
// lone quote is too short to be a pair and stays.
std::string_view StripQuotes(std::string_view value) {
  if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front()) {
    return value.substr(1, value.size() - 2);
  }
  return value;
}

}  // namespace

IniFile IniFile::Load(const std::filesystem::path& file) {
  std::error_code ec;
  if (!std::filesystem::is_regular_file(file, ec)) return {};
  const auto size = std::filesystem::file_size(file, ec);
  if (ec || size > kIniMaxFileSize) return {};
  std::ifstream in(file, std::ios::binary);
  if (!in) return {};
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) return {};
  return Parse(text);
}

IniFile IniFile::Parse(std::string_view text) {
  IniFile ini;
  // Points into sections_, whose growth may move the elements; it stays valid because it is set
  // anew after each push_back. While it is null, entries ahead of the first section are dropped.
  Section* current = nullptr;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
    // The platform reads texts up to their first NUL.
    if (const std::size_t nul = line.find('\0'); nul != std::string_view::npos) line = line.substr(0, nul);
    line = Trim(line);
    if (line.empty() || line.front() == ';') continue;
    if (line.front() == '[') {
      const std::size_t close = line.find(']');
      // A header without its bracket is skipped and the section before stays current, so the keys
      // below it land there.
      if (close == std::string_view::npos) continue;
      // A repeated section name gets an element of its own, which FindSection never reaches
      // because it stops at the first.
      ini.sections_.push_back({std::string(Trim(line.substr(1, close - 1))), {}});
      current = &ini.sections_.back();
      continue;
    }
    // The first equals sign splits the line, so "a=b=c" gives key a and value b=c.
    const std::size_t eq = line.find('=');
    if (!current || eq == std::string_view::npos) continue;
    current->entries.push_back(
        {std::string(Trim(line.substr(0, eq))), std::string(StripQuotes(Trim(line.substr(eq + 1))))});
  }
  return ini;
}

const IniFile::Section* IniFile::FindSection(std::string_view name) const {
  for (const Section& section : sections_) {
    if (platform::EqualsIgnoringCase(section.name, name)) return &section;
  }
  return nullptr;
}

std::optional<std::string> IniFile::Find(std::string_view section, std::string_view key, std::size_t room) const {
  const Section* found = FindSection(section);
  if (!found) return std::nullopt;
  for (const Entry& entry : found->entries) {
    // The stored value keeps its full length; only the returned copy is cut to the room.
    if (platform::EqualsIgnoringCase(entry.key, key)) return entry.value.substr(0, room);
  }
  return std::nullopt;
}

std::string IniFile::Read(std::string_view section, std::string_view key, std::size_t room) const {
  return Find(section, key, room).value_or(std::string());
}

std::vector<std::uint32_t> IniFile::NumberKeys(std::string_view section, std::uint32_t first,
                                               std::uint32_t last) const {
  std::vector<std::uint32_t> numbers;
  const Section* found = FindSection(section);
  if (!found) return numbers;
  for (const Entry& entry : found->entries) {
    const std::string& key = entry.key;
    if (key.empty() || key.find_first_not_of("0123456789") != std::string::npos) continue;
    // "007" gives 7 and "4294967296" saturates to 4294967295; neither number prints back as its
    // key.
    const std::uint32_t number = LeadingNumber(key);
    // Leading zeros, or a number too large to be read back: no key k names it.
    if (std::to_string(number) != key) continue;
    if (number >= first && number <= last) numbers.push_back(number);
  }
  // Entries come in file order and a key may repeat. unique drops only neighbouring duplicates, so
  // the sort has to come first.
  std::sort(numbers.begin(), numbers.end());
  numbers.erase(std::unique(numbers.begin(), numbers.end()), numbers.end());
  return numbers;
}

std::uint32_t LeadingNumber(std::string_view text) {
  std::uint64_t number = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') break;
    number = number * 10 + static_cast<unsigned>(c - '0');
    // Checked after each digit, so the number is at most 4294967295 before the next multiplication
    // and the 64-bit sum cannot overflow.
    if (number > std::numeric_limits<std::uint32_t>::max()) return std::numeric_limits<std::uint32_t>::max();
  }
  return static_cast<std::uint32_t>(number);
}

}  // namespace tessaly::installer
