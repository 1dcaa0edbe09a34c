/*
 * Takes addresses and routes off one network interface by talking rtnetlink to the kernel.
 * ClearInterfaceAddresses works in two rounds, addresses and then routes: it dumps all entries,
 * picks those of the interface that ClearedOnTakeOver accepts, and sends each chosen body back as
 * a delete request. RouteSocket carries both kinds of exchange and handles one request at a time,
 * matching answers by sequence number. The parsing helpers check lengths before they copy, and
 * failures come back as false with a text in error.
 */
#include "wifi/interface_addresses.h"

#include <linux/netlink.h>
#include <linux/rtnetlink.h>
#include <sys/socket.h>

#include <cerrno>
#include <cstring>
#include <optional>
#include <vector>

#include "platform/unique_fd.h"

namespace tessaly::wifi {
namespace {

using Bytes = std::vector<std::uint8_t>;

constexpr std::size_t kHeaderSize = NLMSG_HDRLEN;
constexpr std::size_t kReceiveBuffer = 65536;

template <typename Record>
bool ReadRecord(const Bytes& bytes, std::size_t offset, Record& record) {
  // Copying with memcpy rather than casting the pointer avoids any demand on alignment; a record
  // that would run past the end is refused.
  if (offset + sizeof(Record) > bytes.size()) return false;
  std::memcpy(&record, bytes.data() + offset, sizeof(Record));
  return true;
}

bool IsLinkLocal6(const Bytes& body, std::size_t offset, std::size_t length) {
  // Tests the prefix fe80::/10, whose last two bits lie in the second byte: 0xbf & 0xc0 is 0x80,
  // so febf:: matches, while 0xc0 & 0xc0 is 0xc0, so fec0:: does not.
  return length >= 2 && offset + 2 <= body.size() && body[offset] == 0xfe && (body[offset + 1] & 0xc0) == 0x80;
}

// One rtnetlink message: its type and what follows the netlink header.
struct Message {
  std::uint16_t type = 0;
  Bytes body;
};

// A route socket of the kernel's; each request waits for its answer.
class RouteSocket {
 public:
  RouteSocket() : fd_(::socket(AF_NETLINK, SOCK_RAW | SOCK_CLOEXEC, NETLINK_ROUTE)) {}
  bool valid() const { return fd_.valid(); }

  // Every message a dump of `type` for `family` answers.
  bool Dump(std::uint16_t type, std::uint8_t family, std::vector<Message>& out) {
    // rtgenmsg: the family is the one byte the dump request carries.
    return Send(type, NLM_F_REQUEST | NLM_F_DUMP, Bytes{family}) && Receive(&out);
  }
  // Sends `body` as a `type` request and waits for its acknowledgement.
  bool Ask(std::uint16_t type, const Bytes& body, int& failure) {
    // On false, failure holds a positive errno value, whether the send failed here or the kernel
    // refused the request in Receive.
    if (!Send(type, NLM_F_REQUEST | NLM_F_ACK, body)) {
      failure = errno;
      return false;
    }
    return Receive(nullptr, &failure);
  }

 private:
  bool Send(std::uint16_t type, std::uint16_t flags, const Bytes& body) {
    nlmsghdr header{};
    header.nlmsg_len = static_cast<std::uint32_t>(kHeaderSize + body.size());
    header.nlmsg_type = type;
    header.nlmsg_flags = flags;
    header.nlmsg_seq = ++sequence_;
    // The length field counts the real bytes while the buffer is padded to four: a dump's one-byte
    // body gives nlmsg_len 17 and a message of 20 bytes, the padding zeroed.
    Bytes message(NLMSG_ALIGN(header.nlmsg_len), 0);
    std::memcpy(message.data(), &header, sizeof(header));
    if (!body.empty()) std::memcpy(message.data() + kHeaderSize, body.data(), body.size());
    sockaddr_nl kernel{};
    kernel.nl_family = AF_NETLINK;
    return ::sendto(fd_.get(), message.data(), message.size(), 0, reinterpret_cast<const sockaddr*>(&kernel),
                    sizeof(kernel)) == static_cast<ssize_t>(message.size());
  }

  // Reads answers to the last request: a dump's messages until its end
  // (into `out`), or an acknowledgement (its error into `failure`).
  bool Receive(std::vector<Message>* out, int* failure = nullptr) {
    Bytes buffer(kReceiveBuffer);
    // A dump can span several datagrams and each can hold several messages, so the outer loop
    // receives and the inner one splits, until a done or error message ends the request.
    while (true) {
      const ssize_t got = ::recv(fd_.get(), buffer.data(), buffer.size(), 0);
      if (got < 0 && errno == EINTR) continue;
      if (got <= 0) {
        if (failure) *failure = got < 0 ? errno : EIO;
        return false;
      }
      const Bytes received(buffer.begin(), buffer.begin() + got);
      std::size_t at = 0;
      nlmsghdr header{};
      while (ReadRecord(received, at, header) && header.nlmsg_len >= kHeaderSize &&
             at + header.nlmsg_len <= received.size()) {
        const Bytes body(received.begin() + static_cast<std::ptrdiff_t>(at + kHeaderSize),
                         received.begin() + static_cast<std::ptrdiff_t>(at + header.nlmsg_len));
        // Moves on before the checks below, since the sequence check continues the loop and would
        // otherwise see the same message for ever.
        at += NLMSG_ALIGN(header.nlmsg_len);
        // Skips messages that do not answer the latest request.
        if (header.nlmsg_seq != sequence_) continue;
        if (header.nlmsg_type == NLMSG_DONE) return true;
        if (header.nlmsg_type == NLMSG_ERROR) {
          nlmsgerr answer{};
          if (!ReadRecord(body, 0, answer)) answer.error = -EIO;
          // The kernel sends the error negated, and zero is the acknowledgement of success. An
          // answer too short to read counts as EIO.
          if (failure) *failure = -answer.error;
          return answer.error == 0;
        }
        if (out) out->push_back(Message{header.nlmsg_type, body});
      }
    }
  }

  platform::UniqueFd fd_;
  std::uint32_t sequence_ = 0;
};

// The attribute `wanted` of a message body whose fixed part is `fixedSize`
// long: its offset and length, or false.
bool FindAttribute(const Bytes& body, std::size_t fixedSize, std::uint16_t wanted, std::size_t& offset,
                   std::size_t& length) {
  // Attributes follow the fixed part, each padded to four bytes. With the 12-byte rtmsg, the first
  // starts at 12; if its rta_len is 8, its value is the 4 bytes at 16 and the next attribute
  // starts at 20.
  std::size_t at = NLMSG_ALIGN(fixedSize);
  rtattr attribute{};
  // A length below the attribute header's own size ends the search; a zero length would otherwise
  // keep it on the same spot.
  while (ReadRecord(body, at, attribute) && attribute.rta_len >= sizeof(rtattr) &&
         at + attribute.rta_len <= body.size()) {
    if (attribute.rta_type == wanted) {
      offset = at + RTA_LENGTH(0);
      length = attribute.rta_len - RTA_LENGTH(0);
      return true;
    }
    at += RTA_ALIGN(attribute.rta_len);
  }
  return false;
}

std::optional<std::uint32_t> U32Attribute(const Bytes& body, std::size_t fixedSize, std::uint16_t wanted) {
  std::size_t offset = 0, length = 0;
  std::uint32_t value = 0;
  if (!FindAttribute(body, fixedSize, wanted, offset, length) || length < sizeof(value)) return std::nullopt;
  std::memcpy(&value, body.data() + offset, sizeof(value));
  return value;
}

// Removal is done when the thing is gone, whoever took it.
bool AlreadyGone(int failure) {
  // Removing one entry can take others with it, as an IPv4 primary address may take its
  // secondaries, so a later request for one of those fails with such a code and still counts as
  // done.
  return failure == ESRCH || failure == ENOENT || failure == EADDRNOTAVAIL || failure == ENODEV;
}

bool RemoveEach(RouteSocket& socket, std::uint16_t type, const std::vector<Bytes>& bodies, const char* what,
                std::string& error) {
  bool allGone = true;
  for (const Bytes& body : bodies) {
    int failure = 0;
    // A failure does not stop the rest from being removed; error keeps the text of the last one.
    if (!socket.Ask(type, body, failure) && !AlreadyGone(failure)) {
      error = std::string("cannot remove ") + what + ": " + std::strerror(failure);
      allGone = false;
    }
  }
  return allGone;
}

std::vector<Bytes> AddressesToClear(const std::vector<Message>& dump, unsigned index) {
  std::vector<Bytes> chosen;
  for (const Message& message : dump) {
    ifaddrmsg address{};
    if (message.type != RTM_NEWADDR || !ReadRecord(message.body, 0, address) || address.ifa_index != index) continue;
    // The dumped body, attributes included, is kept whole because it serves unchanged as the body
    // of the delete request.
    if (ClearedOnTakeOver(AddressFacts{address.ifa_family, address.ifa_scope})) chosen.push_back(message.body);
  }
  return chosen;
}

std::vector<Bytes> RoutesToClear(const std::vector<Message>& dump, unsigned index) {
  std::vector<Bytes> chosen;
  for (const Message& message : dump) {
    rtmsg route{};
    if (message.type != RTM_NEWROUTE || !ReadRecord(message.body, 0, route)) continue;
    // A route without RTA_OIF yields nullopt, which compares unequal to any index, so it is left
    // alone.
    if (U32Attribute(message.body, sizeof(rtmsg), RTA_OIF) != index) continue;
    RouteFacts facts;
    facts.family = route.rtm_family;
    // rtm_table is one byte and cannot hold a table number above 255, so RTA_TABLE goes first when
    // present.
    facts.table = U32Attribute(message.body, sizeof(rtmsg), RTA_TABLE).value_or(route.rtm_table);
    facts.type = route.rtm_type;
    std::size_t offset = 0, length = 0;
    // A prefix shorter than 10 bits reaches beyond fe80::/10, so it is not link-local even if its
    // address bytes match.
    facts.linkLocalDestination = route.rtm_family == AF_INET6 && route.rtm_dst_len >= 10 &&
                                 FindAttribute(message.body, sizeof(rtmsg), RTA_DST, offset, length) &&
                                 IsLinkLocal6(message.body, offset, length);
    if (ClearedOnTakeOver(facts)) chosen.push_back(message.body);
  }
  return chosen;
}

}  // namespace

bool ClearedOnTakeOver(const AddressFacts& address) {
  // IPv4 loses everything but host scope, link scope included; IPv6 loses only universe scope, so
  // its link-local addresses stay.
  if (address.family == AF_INET) return address.scope != RT_SCOPE_HOST;
  return address.family == AF_INET6 && address.scope == RT_SCOPE_UNIVERSE;
}

bool ClearedOnTakeOver(const RouteFacts& route) {
  // Only unicast routes of the main table go; local and broadcast entries and those in other
  // tables stay.
  if (route.table != RT_TABLE_MAIN || route.type != RTN_UNICAST) return false;
  if (route.family == AF_INET) return true;
  return route.family == AF_INET6 && !route.linkLocalDestination;
}

bool ClearInterfaceAddresses(unsigned index, std::string& error) {
  RouteSocket socket;
  if (!socket.valid()) {
    error = std::string("cannot open a route socket: ") + std::strerror(errno);
    return false;
  }
  std::vector<Message> addresses;
  if (!socket.Dump(RTM_GETADDR, AF_UNSPEC, addresses)) {
    error = "cannot list the interface's addresses";
    return false;
  }
  bool cleared = RemoveEach(socket, RTM_DELADDR, AddressesToClear(addresses, index), "an address", error);
  // After the addresses: the kernel has dropped the routes that hung on them.
  std::vector<Message> routes;
  if (!socket.Dump(RTM_GETROUTE, AF_UNSPEC, routes)) {
    error = "cannot list the interface's routes";
    return false;
  }
  // RemoveEach stands on the left of && so that the routes are removed even when an address could
  // not be; the result is true only if both rounds succeeded.
  cleared = RemoveEach(socket, RTM_DELROUTE, RoutesToClear(routes, index), "a route", error) && cleared;
  return cleared;
}

}  // namespace tessaly::wifi
