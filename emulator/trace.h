// The request trace: when SECTORIX_TRACE names a file, every request a
// program sends to an emulated drive adds one line to it, e.g.
//
//   A: open access=0x80000000 share=0x0 flags=0x0 ok
//   A: ioctl 0x00073C00 in=0 out=4 ret=4 ok  # driver version
//   A: read offset=0 size=9216 ret=9216 ok
//   A: read offset=18432 size=9216 ret=0 error=23
//   A: close ok
//
// Lines are appended whole, so several processes may share one file.
#pragma once

#include <string>
#include <string_view>

#include "platform/win32_types.h"

namespace sx::emulator {

inline constexpr const char* kTraceVariable = "SECTORIX_TRACE";

// Whether a trace file is named (looked up on every call: tests switch it).
bool TraceEnabled();
// Appends `line` and a line feed to the trace file, if any.
void TraceLine(std::string_view line);
// " ok" or " error=N", as the lines end.
std::string TraceResult(bool ok, DWORD error);

}  // namespace sx::emulator
