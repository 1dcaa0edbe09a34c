#pragma once
// A registry whose two roots live in two databases: the local-machine root
// in machine state, the current-user root in the user's own root. The user's
// database is opened on first use, so a service that only touches the
// machine's root never reaches into a home folder.
//
// Within one root every call keeps its guarantees; CopyValues between the
// roots writes the destination in one transaction from what the source held
// when it was read.
#include <sys/types.h>

#include <filesystem>
#include <memory>

#include "platform/registry.h"

namespace tessaly::platform {

// nullptr when the machine's database cannot be opened.
std::unique_ptr<Registry> OpenSplitRegistry(const std::filesystem::path& machineFile, mode_t machineFileMode,
                                            const std::filesystem::path& userFile);

}  // namespace tessaly::platform
