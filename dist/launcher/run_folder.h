// The private folder a start unpacks into when the program cannot run from memory: under $XDG_RUNTIME_DIR when that is the user's own
// private folder, else <tmp>/wayloft-<uid> (0700, made and checked here). Each run's folder
// holds a lock file locked for as long as the run lives; a folder whose lock can be taken was
// left by a killed run and is removed by the next start.
#pragma once

#include <string>

namespace dist {

// The private base folder, made if needed and asked; empty when none is safe to use.
std::string privateBaseFolder(bool make);

// Removes the run folders under base whose run is gone.
void removeLeftoverRunFolders(const std::string& base);

// Makes a new run folder under base (0700) and takes its lock; the lock lives as long as the
// returned descriptor (close-on-exec). Returns -1 on failure.
int makeLockedRunFolder(const std::string& base, std::string& folder);

// Removes folder and everything in it; never follows links or leaves the file system.
void removeTree(const std::string& folder);

}  // namespace dist
