/*
 * Decides whether a fetched network list is the result of a new scan, and keeps a small record by
 * which a later run can recognise a list. AwaitScanList fetches until the list differs from the
 * one held before the scan. RememberScanList writes a boot-clock time and a digest to a file, and
 * IsRecentScanList reads them back, so both must agree on that format and on the clock.
 */
#include "cli/scan_wait.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <fstream>

#include "driver/card_queries.h"
#include "platform/unique_fd.h"
#include "scanlist/bss_list.h"

namespace tessaly::cli {
namespace {

// Copies each entry so that lists can be compared by content. Bytes of the buffer outside the
// walked entries do not count as a difference.
std::vector<std::vector<std::uint8_t>> EntriesOf(const std::vector<std::uint8_t>& list) {
  std::vector<std::vector<std::uint8_t>> out;
  for (Bytes entry : scanlist::WalkBssList(list)) out.emplace_back(entry.begin(), entry.end());
  return out;
}

// FNV-1a over the entries: enough to tell one delivered list from another.
std::uint64_t ListDigest(const std::vector<std::uint8_t>& list) {
  // The standard 64-bit FNV-1a start value and prime, with multiplication meant to wrap. A list
  // without entries yields the start value itself, so IsRecentScanList tests for emptiness
  // separately.
  std::uint64_t hash = 14695981039346656037ull;
  for (const auto& entry : EntriesOf(list)) {
    for (std::uint8_t byte : entry) hash = (hash ^ byte) * 1099511628211ull;
  }
  return hash;
}

}  // namespace

bool SameBssList(const std::vector<std::uint8_t>& a, const std::vector<std::uint8_t>& b) {
  return EntriesOf(a) == EntriesOf(b);
}

bool BssListEmpty(const std::vector<std::uint8_t>& list) {
  return scanlist::WalkBssList(list).empty();
}

// On failure the caller's list is left as it was, so AwaitScanList can still judge the last one
// fetched.
bool FetchBssList(driver::OidChannel& channel, std::vector<std::uint8_t>& list) {
  auto result = driver::QueryBssList(channel);
  if (!result) return false;
  list = std::move(*result);
  return true;
}

ScanListState AwaitScanList(driver::OidChannel& channel, platform::EventLoop& loop, std::vector<std::uint8_t>& list,
                            const std::vector<std::uint8_t>& before, bool radioOn, std::chrono::milliseconds elapsed,
                            ScanWaitLimits limits) {
  const auto changed = [&] { return !BssListEmpty(list) && !SameBssList(list, before); };
  // Time already waited counts towards the limit. With 2100 ms elapsed, a step of 1000 and a limit
  // of 10000, it fetches up to eight more times. With the radio off it does not wait at all.
  for (auto waited = elapsed; radioOn && !changed() && waited < limits.limit; waited += limits.step) {
    loop.RunFor(limits.step);
    if (!FetchBssList(channel, list)) break;  // the card went away or stopped answering: the caller tells
  }
  if (BssListEmpty(list)) return radioOn ? ScanListState::kEmpty : ScanListState::kRadioOff;
  return changed() ? ScanListState::kNew : ScanListState::kUnchanged;
}

// CLOCK_BOOTTIME also runs during suspend and is not moved by changes to the wall clock, so ages
// stay true. 12 s and 345678901 ns give 12345 ms.
std::chrono::milliseconds BootClockNow() {
  timespec now{};
  ::clock_gettime(CLOCK_BOOTTIME, &now);
  return std::chrono::milliseconds(static_cast<long long>(now.tv_sec) * 1000 + now.tv_nsec / 1000000);
}

void RememberScanList(const std::string& file, const std::vector<std::uint8_t>& list, std::chrono::milliseconds now) {
  // The folder may be shared with other users: never follow a link or write
  // through a second name of some other file.
  const platform::UniqueFd fd(::open(file.c_str(), O_WRONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0660));
  // These checks come before ftruncate, and open is called without O_TRUNC, so a file that fails
  // them keeps its contents.
  struct stat info {};
  if (!fd.valid() || ::fstat(fd.get(), &info) != 0 || !S_ISREG(info.st_mode) || info.st_nlink != 1) return;
  const std::string line = std::to_string(now.count()) + ' ' + std::to_string(ListDigest(list)) + '\n';
  if (::ftruncate(fd.get(), 0) != 0) return;
  [[maybe_unused]] const ssize_t written = ::write(fd.get(), line.data(), line.size());
}

bool IsRecentScanList(const std::string& file, const std::vector<std::uint8_t>& list, std::chrono::milliseconds now,
                      std::chrono::milliseconds bound) {
  std::ifstream in(file);
  long long at = 0;
  std::uint64_t digest = 0;
  if (!(in >> at >> digest)) return false;
  const auto age = now - std::chrono::milliseconds(at);
  // A negative age means the record is from before a restart, as the boot clock begins again at
  // zero. An age equal to the bound is already too old.
  return age >= std::chrono::milliseconds(0) && age < bound && !BssListEmpty(list) && digest == ListDigest(list);
}

}  // namespace tessaly::cli
