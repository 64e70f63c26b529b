// Temporary files written beside a file and moved over it when whole: their
// names, which carry the writer's process id, and the removal of those that
// a process killed before it could move or remove them left behind.
#pragma once

#include <cstdint>
#include <string>

namespace sx::platform {

// "dir/.name.<process id>-<16 hex digits>.part": hidden where dot files
// are, in the same folder so that the move never crosses file systems.
std::string TemporaryNameBeside(const std::string& path, std::uint64_t random);

// Removes the temporary files of `path` (named as above) whose process no
// longer runs. A file of a process that runs, this one among them, stays:
// it may still be writing it.
void RemoveLeftoversOf(const std::string& path);

}  // namespace sx::platform
