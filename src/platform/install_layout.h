#pragma once
// Where a program finds what is installed with it. The paths are relative to
// the program's own folder, so an installed tree works wherever it is put (a
// DESTDIR copy, a package unpacked by hand); no path of the build or source
// tree is compiled in.
#include <filesystem>

namespace tessaly::platform {

// This process's executable (/proc/self/exe); empty when unreadable.
std::filesystem::path RunningProgram();

// share/tessaly of the installed tree holding `program` (bin/../share/tessaly
// with the usual install folders).
std::filesystem::path InstalledDataFolder(const std::filesystem::path& program);
// The folder of the libraries loaded at run time (bin/../lib/tessaly).
std::filesystem::path InstalledLibraryFolder(const std::filesystem::path& program);

// The read-only data (help documents, the default scenario): the installed
// folder when it exists; for a program run from its build tree (a folder
// above it holds CMakeCache.txt), that tree's share/tessaly, which the build
// links to the sources; otherwise the installed folder, absent.
std::filesystem::path DataFolder(const std::filesystem::path& program);
// The same for the running program.
std::filesystem::path DataFolder();

}  // namespace tessaly::platform
