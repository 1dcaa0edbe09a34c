#pragma once
// Numbers kept as registry text, read by one of three rules. Each reader of
// the registry uses the rule its values were always read with, so the choice
// is made by name at every call:
//   ReadNumberOrAbsent  leading digits; a text that does not start with a
//                       digit is no value at all (the field keeps its own)
//   LeadingDigits       leading digits; no digits read as 0
//   StrictNumber        the whole text (blanks around allowed) or nothing
// The first two saturate at the largest u32 instead of wrapping.
#include <cstdint>
#include <optional>
#include <string_view>

namespace tessaly::platform {

// "12abc" is 12, "abc" and "" are absent.
std::optional<std::uint32_t> ReadNumberOrAbsent(std::string_view text);

// "12abc" is 12, "abc" and "" are 0.
std::uint32_t LeadingDigits(std::string_view text);

// " 12 " is 12 and "-3" is -3; "12abc", "" and anything out of range are absent.
std::optional<std::int64_t> StrictNumber(std::string_view text);

}  // namespace tessaly::platform
