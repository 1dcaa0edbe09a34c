#pragma once
// What the fuzz targets share: a property check that stops the fuzzer with
// the input that broke it, the input cut into pieces, temporary folders.
#include <stdlib.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

namespace tessaly::fuzz {

// A broken property is a finding like a crash: abort, so libFuzzer keeps
// the input.
inline void Require(bool holds, const char* what) {
  if (holds) return;
  std::fprintf(stderr, "property broken: %s\n", what);
  std::abort();
}

inline std::string_view AsText(const std::uint8_t* data, std::size_t size) {
  return {reinterpret_cast<const char*>(data), size};
}

// The text split at every `separator`, empty pieces included.
inline std::vector<std::string_view> Pieces(std::string_view text, char separator) {
  std::vector<std::string_view> pieces;
  for (;;) {
    const std::size_t end = text.find(separator);
    pieces.push_back(text.substr(0, end));
    if (end == std::string_view::npos) return pieces;
    text.remove_prefix(end + 1);
  }
}

// Never destroyed: read by the clean-up at exit.
inline std::vector<std::filesystem::path>& FoldersToRemove() {
  static auto* folders = new std::vector<std::filesystem::path>;
  return *folders;
}

// A private folder under the temporary folder, removed when the fuzzer ends.
inline std::filesystem::path TemporaryFolder(std::string_view stem) {
  std::string pattern = (std::filesystem::temp_directory_path() / (std::string(stem) + "-XXXXXX")).string();
  Require(::mkdtemp(pattern.data()) != nullptr, "a temporary folder");
  if (FoldersToRemove().empty()) {
    std::atexit([] {
      std::error_code error;
      for (const auto& folder : FoldersToRemove()) std::filesystem::remove_all(folder, error);
    });
  }
  FoldersToRemove().push_back(pattern);
  return pattern;
}

}  // namespace tessaly::fuzz
