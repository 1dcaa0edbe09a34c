/*
 * Decides whether the process at the other end of a local socket may use the bridge, and sets
 * owner and mode on the socket file. AdmitConnection takes the peer's credentials from the kernel
 * and hands them to AdmitPeer, which tries the cheap answers first: uid 0, then the primary group,
 * then the supplementary groups read from /proc. Connections share one cached netdev gid, while
 * RestrictSocketFile looks the group up afresh.
 */
#include "wifi/peer_access.h"

#include <fcntl.h>
#include <grp.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <sstream>

#include "platform/unique_fd.h"

namespace tessaly::wifi {

bool Admits(const PeerIdentity& peer, std::optional<gid_t> netdevGroup) {
  if (peer.uid == 0) return true;
  if (!netdevGroup) return false;
  return peer.gid == *netdevGroup ||
         std::find(peer.groups.begin(), peer.groups.end(), *netdevGroup) != peer.groups.end();
}

std::optional<PeerIdentity> PeerOf(int socket) {
  ucred credentials{};
  socklen_t size = sizeof(credentials);
  if (::getsockopt(socket, SOL_SOCKET, SO_PEERCRED, &credentials, &size) != 0 || size != sizeof(credentials)) {
    return std::nullopt;
  }
  return PeerIdentity{credentials.uid, credentials.gid, SupplementaryGroupsOf(credentials.pid)};
}

std::vector<gid_t> SupplementaryGroupsOf(pid_t pid) {
  std::vector<gid_t> out;
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(status, line)) {
    // The prefix is seven characters long, so "Groups:\t27 101" leaves "\t27 101", and the stream
    // skips the tab and yields 27 and 101.
    if (line.rfind("Groups:", 0) != 0) continue;
    std::istringstream groups(line.substr(7));
    unsigned long gid = 0;
    while (groups >> gid) out.push_back(static_cast<gid_t>(gid));
    break;
  }
  return out;
}

std::optional<gid_t> CachedGroup::Get() {
  const std::lock_guard lock(mutex_);
  // A separate flag, because a missing group is a result to keep too. The lock is held across the
  // lookup, so threads arriving together wait for one lookup.
  if (!looked_) {
    gid_ = lookup_ ? lookup_() : std::nullopt;
    looked_ = true;
  }
  return gid_;
}

bool AdmitPeer(uid_t uid, gid_t gid, pid_t pid, PeerLookups lookups, PeerIdentity& peer) {
  peer = PeerIdentity{uid, gid, {}};
  if (uid == 0) return true;
  const std::optional<gid_t> netdev = lookups.netdevGroup ? lookups.netdevGroup->Get() : std::nullopt;
  if (!netdev) return false;
  if (gid == *netdev) return true;
  // Reached only when uid and primary gid did not settle it, so a peer admitted earlier keeps an
  // empty group list.
  if (lookups.supplementaryGroups) peer.groups = lookups.supplementaryGroups(pid);
  return Admits(peer, netdev);
}

std::optional<gid_t> NetdevGroup() {
  const group* netdev = ::getgrnam("netdev");
  if (netdev == nullptr) return std::nullopt;
  return netdev->gr_gid;
}

bool AdmitConnection(int socket) {
  ucred credentials{};
  socklen_t size = sizeof(credentials);
  // The struct starts zeroed and uid 0 means root, so a failed or short read must return before
  // the credentials are judged.
  if (::getsockopt(socket, SOL_SOCKET, SO_PEERCRED, &credentials, &size) != 0 || size != sizeof(credentials)) {
    return false;
  }
  static CachedGroup netdev(NetdevGroup);
  PeerIdentity peer;
  if (AdmitPeer(credentials.uid, credentials.gid, credentials.pid, {SupplementaryGroupsOf, &netdev}, peer)) return true;
  std::fprintf(stderr, "tessaly-wifid: refused a client running as uid %u (not root or netdev)\n", peer.uid);
  return false;
}

bool RestrictSocketFile(const std::string& path) {
  const gid_t group = NetdevGroup().value_or(0);
  // The socket's own inode, whatever its path becomes meanwhile: a link or
  // another file put in its place must not get root's chown and chmod.
  const platform::UniqueFd socketFile(::open(path.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
  struct stat info {};
  if (!socketFile.valid() || ::fstat(socketFile.get(), &info) != 0 || !S_ISSOCK(info.st_mode)) return false;
  const std::string inode = "/proc/self/fd/" + std::to_string(socketFile.get());
  // fchmod does not work on an O_PATH descriptor, hence the chmod through /proc/self/fd.
  return ::fchownat(socketFile.get(), "", 0, group, AT_EMPTY_PATH) == 0 && ::chmod(inode.c_str(), 0660) == 0;
}

}  // namespace tessaly::wifi
