/*
 * Writes one line into a socket pair and reads it back through ReadControlLine, at, below and just
 * above the length limit.
 */
#include "wifi/control_socket.h"

#include <gtest/gtest.h>
#include <sys/socket.h>

#include <string>

#include "platform/unique_fd.h"

namespace tessaly::wifi {
namespace {

// The bridge's end of the card's control socket takes every line the
// supplicant library may send, and nothing longer.
TEST(WifiControlSocket, TakesLinesUpToTheControlLineLimit) {
  struct Case {
    const char* name;
    std::size_t length;
    bool taken;
  };
  const Case cases[] = {
      {"short", 11, true},
      {"the limit", cardline::kMaxControlLine, true},
      {"one byte more", cardline::kMaxControlLine + 1, false},
  };
  for (const Case& c : cases) {
    int ends[2];
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends), 0);
    const platform::UniqueFd client(ends[0]);
    const platform::UniqueFd bridge(ends[1]);
    // The stop pipe stays open and unwritten, so it cannot end the read; only the line or the 1000
    // ms wait can.
    int never[2];
    ASSERT_EQ(::pipe(never), 0);
    const platform::UniqueFd stopRead(never[0]);
    const platform::UniqueFd stopWrite(never[1]);
    // "auth status" has 11 characters: length 11 adds no padding, and the newline comes on top of
    // the length counted.
    const std::string line = "auth status" + std::string(c.length - 11, 'x');
    ASSERT_TRUE(platform::WriteAll(client.get(), line + "\n"));
    const auto read = ReadControlLine(bridge.get(), stopRead.get(), 1000);
    EXPECT_EQ(read.has_value(), c.taken) << c.name;
    if (read) EXPECT_EQ(*read, line) << c.name;
  }
}

}  // namespace
}  // namespace tessaly::wifi
