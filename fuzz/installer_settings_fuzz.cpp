// Feeds arbitrary bytes as the installer's settings file: the INI reader and
// the settings read from it. Values stay within the room asked for, the
// lists within their limits, and a well-formed section after any text is
// still read.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz_support.h"
#include "installer/ini_file.h"
#include "installer/setup_settings.h"

namespace {

using namespace tessaly;
using namespace tessaly::installer;
using fuzz::Require;

constexpr std::string_view kTailSection = "FuzzTail";
constexpr std::string_view kTailKey = "Key";
constexpr std::string_view kTailValue = "Value";

// Only ASCII letters are folded. Writing the bound as a sum keeps it from wrapping: with 3
// characters of text and a word of 8, 8 <= 3 fails at once and the answer is false.
bool MentionsWithoutCase(std::string_view text, std::string_view word) {
  const auto lower = [](char c) { return static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c); };
  for (std::size_t at = 0; at + word.size() <= text.size(); ++at) {
    bool same = true;
    for (std::size_t i = 0; same && i < word.size(); ++i) same = lower(text[at + i]) == lower(word[i]);
    if (same) return true;
  }
  return false;
}

void CheckSettings(const IniFile& ini) {
  SetupSettings settings;
  ReadSetupSettings(ini, settings);
  Require(!settings.devices.empty() && settings.devices.size() <= kMaxDevices, "device list within its limit");
  Require(!settings.infFiles.empty() && settings.infFiles.size() <= kMaxInfFiles, "INF list within its limit");
  Require(settings.productName.size() <= kProductNameRoom, "product name within its room");
  Require(!settings.windowTitle.empty() && !settings.utilityFile.empty(), "titles fall back to the defaults");
  for (const SetupDevice& device : settings.devices) {
    Require(device.id.size() <= kDefaultRoom && device.name.size() <= kDefaultRoom, "device texts within room");
  }
  // Comes last because it drops the entries the checks above look at; those checks already proved
  // both lists non-empty, so there is an entry 0 to keep.
  settings.ReleaseReadEntries();
  Require(settings.devices.size() == 1 && settings.infFiles.size() == 1, "release keeps entry 0 only");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text = fuzz::AsText(data, size);
  const IniFile ini = IniFile::Parse(text);
  CheckSettings(ini);
  // Room 0 is the edge case: the value must then come back empty.
  for (std::size_t room : {std::size_t{0}, kIndexRoom, kDefaultRoom}) {
    Require(ini.Read("CURRENTDEVICE", "CURRENT_DEV_ID", room).size() <= room, "a value within the room");
  }
  // The result is dropped; the call only has to return normally with an argument close to the
  // 32-bit unsigned maximum of 4294967295.
  ini.NumberKeys("DEVINFINDEX", 1, 4000000000U);

  // The leading newline closes an unfinished last line, so the header starts a line of its own
  // whatever the text ends with.
  const std::string withTail = std::string(text) + "\n[" + std::string(kTailSection) + "]\n" + std::string(kTailKey) +
                               "=" + std::string(kTailValue) + "\n";
  // A text that names the section itself might supply its own Key, so the check is skipped then.
  // The lookup is spelled in another case than the tail, so names must also match without regard
  // to case.
  if (!MentionsWithoutCase(text, kTailSection)) {
    Require(IniFile::Parse(withTail).Read("fuzztail", "KEY") == kTailValue, "a section after any text is read");
  }
  return 0;
}
