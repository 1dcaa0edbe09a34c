#pragma once
// Who may use the bridge's sockets: it reconfigures the machine's Wi-Fi, so
// only root and members of the netdev group. Checked twice: the socket files
// are root:netdev 0660, and every connection's peer credentials are checked
// (a file mode alone is lost when the folder is shared or the file replaced).
#include <sys/types.h>

#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace tessaly::wifi {

struct PeerIdentity {
  uid_t uid = 0;
  gid_t gid = 0;
  std::vector<gid_t> groups;  // supplementary groups
};

// Root, or netdev as primary or supplementary group.
bool Admits(const PeerIdentity& peer, std::optional<gid_t> netdevGroup);

// The connected peer's identity from SO_PEERCRED, its supplementary groups
// from /proc/PID/status; nullopt when they cannot be read.
std::optional<PeerIdentity> PeerOf(int socket);

// The gid of "netdev", if the system has that group.
std::optional<gid_t> NetdevGroup();

// The netdev gid, looked up on first use and kept: a connection must not pay
// a group database lookup each time. A group created or renumbered while the
// bridge runs is seen after its restart. Safe to share between the
// bridge's socket threads.
class CachedGroup {
 public:
  using Lookup = std::function<std::optional<gid_t>()>;
  explicit CachedGroup(Lookup lookup) : lookup_(std::move(lookup)) {}
  std::optional<gid_t> Get();

 private:
  Lookup lookup_;
  std::mutex mutex_;
  bool looked_ = false;
  std::optional<gid_t> gid_;
};

// What a non-root peer's admission needs looked up; root needs neither.
struct PeerLookups {
  std::function<std::vector<gid_t>(pid_t pid)> supplementaryGroups;
  CachedGroup* netdevGroup = nullptr;
};

// Admits root at once from its credentials; anyone else by group, looked up
// only then. `peer` receives the identity that was judged.
bool AdmitPeer(uid_t uid, gid_t gid, pid_t pid, PeerLookups lookups, PeerIdentity& peer);

// A process's supplementary groups from /proc/PID/status (empty when unreadable).
std::vector<gid_t> SupplementaryGroupsOf(pid_t pid);

// The admission check for a socket server: refused peers are counted and
// reported by uid only, never with anything they sent.
bool AdmitConnection(int socket);

// root:netdev (root:root without netdev), mode 0660. False when either fails
// or the path holds no socket; a link there is never followed.
bool RestrictSocketFile(const std::string& path);

}  // namespace tessaly::wifi
