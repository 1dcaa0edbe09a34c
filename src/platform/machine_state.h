#pragma once
// Machine state and user state. In the one-folder layout (TESSALY_ROOT set,
// or nothing installed) everything lives under the system root, as it always
// has. Installed (the package made /var/lib/tessaly), the machine's part
// moves out of the user's root: the local-machine registry root, the device
// tree, the trusted roots and the machine key live in /var/lib/tessaly
// (root:netdev 2770, files 0660, the key 0640), the cards' sockets in
// /run/tessaly; the current-user registry root, personal certificates,
// window mailboxes and the instance lock stay in the user's root.
#include <sys/types.h>

#include <filesystem>
#include <string>
#include <string_view>

namespace tessaly::platform {

enum class StateLayout { kOneFolder, kInstalled };

inline constexpr char kInstalledMachineFolder[] = "/var/lib/tessaly";
inline constexpr char kInstalledCardSocketFolder[] = "/run/tessaly";
// The group whose members drive the cards (this system's administrators).
inline constexpr char kAdministratorGroup[] = "netdev";

// TESSALY_ROOT always wins, so tests, ./run and the simulated card keep
// their one folder on a machine with the package installed.
StateLayout ChooseLayout(std::string_view tessalyRoot, bool machineFolderExists);
StateLayout CurrentLayout();

// Where the machine's state lives: the system root, or /var/lib/tessaly.
std::filesystem::path MachineStateFolder();
// The same, without making the system root: for commands that only read.
std::filesystem::path MachineStateLocation();
// Where cards serve their sockets: run/ of the root, or /run/tessaly.
std::filesystem::path CardSocketFolder();
// The database holding the local-machine registry root.
std::filesystem::path MachineRegistryFile();
// The key protecting secrets stored in machine state (the profiles).
std::filesystem::path MachineKeyFile();

// The mode of a file made in machine state: the owner's alone in one
// folder, the group's too when installed. Never world-readable.
mode_t MachineFileMode(StateLayout layout);
mode_t MachineKeyMode(StateLayout layout);
// The mode of a folder made in machine state: setgid, so files made in it
// belong to the group.
mode_t MachineFolderMode(StateLayout layout);

// Empty when this process may use the machine state; otherwise a sentence
// saying why not and what to do (a user outside the group on an installed
// machine gets told to join it).
std::string MachineStateAccessProblem();
// The same for a given folder, as the check sees it (tested directly).
std::string MachineStateAccessProblem(const std::filesystem::path& folder, StateLayout layout);

}  // namespace tessaly::platform
