// What the POSIX backends share of the system's files: errno as the Win32
// code the suite speaks, and where a write through symbolic links lands.
#pragma once

#include <string>

#include "platform/win32_types.h"

namespace sx::platform {

DWORD FromErrno(int e);
// The code for a failed open of `path`: Windows tells a missing file from a
// missing folder on the way to it.
DWORD OpenError(int e, const std::string& path);
// Where a write to `path` lands: the file at the end of its symbolic links,
// so that a link stays a link and its target is replaced. 0 or an errno.
int FinalTarget(const std::string& path, std::string& target);

}  // namespace sx::platform
