#pragma once
// The system root: the one folder under which every platform stand-in keeps
// its state. $TESSALY_ROOT, else $XDG_DATA_HOME/tessaly, else
// ~/.local/share/tessaly. It holds one user's SSIDs, identities and keys:
// a root that does not exist yet is made readable by its owner only (0700)
// when it is first asked for, whatever the umask; an existing one is left
// as it is.
#include <filesystem>

namespace tessaly::platform {

std::filesystem::path SystemRoot();
// Where the root is, without making it: for commands that only read and
// must not leave a root behind where none was.
std::filesystem::path SystemRootLocation();

// Well-known places below the root; the folders are created on demand by
// their users, not here.
std::filesystem::path RegistryFile();    // registry.db
std::filesystem::path DevicesFolder();   // devices/ of the machine state (machine_state.h)
std::filesystem::path RunFolder();       // run/
std::filesystem::path ProtectKeyFile();  // protect.key

}  // namespace tessaly::platform
