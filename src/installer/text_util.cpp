/*
 * Cuts installer paths down to their last part, tests whether a name can stand as one file name,
 * and maps a backslash path onto this case-sensitive file system one part at a time.
 */
#include "installer/text_util.h"

#include <algorithm>

#include "platform/ascii_case.h"

namespace tessaly::installer {

std::string_view LastPathPart(std::string_view path) {
  const std::size_t cut = path.find_last_of("\\/");
  return cut == std::string_view::npos ? path : path.substr(cut + 1);
}

bool IsPlainFileName(std::string_view name) {
  // The length 4 is given because the literal holds a NUL, where a plain C string would end.
  return !name.empty() && name != "." && name != ".." &&
         name.find_first_of(std::string_view("\\/:\0", 4)) == std::string_view::npos;
}

std::filesystem::path ResolvePath(std::string_view path) {
  std::string text(path);
  std::replace(text.begin(), text.end(), '\\', '/');
  std::filesystem::path written(text);
  std::error_code ec;
  if (text.empty() || std::filesystem::exists(written, ec)) return written;
  std::filesystem::path resolved = written.root_path();
  for (const auto& part : written.relative_path()) {
    std::filesystem::path next = resolved / part;
    if (!std::filesystem::exists(next, ec) && part != "." && part != "..") {
      // A relative path starts with nothing resolved, so its first part is looked up in ".".
      std::filesystem::directory_iterator it(resolved.empty() ? "." : resolved, ec);
      for (const auto end = std::filesystem::directory_iterator(); !ec && it != end; it.increment(ec)) {
        if (platform::EqualsIgnoringCase(it->path().filename().string(), part.string())) {
          next = resolved / it->path().filename();
          break;
        }
      }
    }
    // An unmatched part stays as written, so the result may name something not there yet.
    resolved = std::move(next);
  }
  return resolved;
}

}  // namespace tessaly::installer
