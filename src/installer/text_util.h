#pragma once
// Small text and path helpers shared by the installer's steps.
#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>

namespace tessaly::installer {

// The platform's longest path: a longer one is skipped, never cut.
inline constexpr std::size_t kMaxPathChars = 259;

// The part after the last backslash or slash (the whole text when none).
std::string_view LastPathPart(std::string_view path);

// One plain file name: not empty, no separator, not "." or "..", no NUL.
bool IsPlainFileName(std::string_view name);

// A path as the installer writes it (backslashes) on this file system. Each
// part that is not there as written is matched without regard to case, the
// way the platform's file system finds it.
std::filesystem::path ResolvePath(std::string_view path);

}  // namespace tessaly::installer
