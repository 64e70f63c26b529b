// The trace lines of the requests on the emulated drives (the format is in
// emulator/trace.h), each with the drive's time when it keeps a clock.
#include <cstdio>

#include "emulator/drive_state.h"
#include "emulator/trace.h"

namespace sx::emulator {

namespace {

// " t=<microseconds>" when the drive keeps a clock.
std::string Time(const DriveState& d) {
  return d.clock ? " t=" + std::to_string(d.clock->Now()) : std::string();
}

}  // namespace

void TraceOpen(char letter, DWORD access, DWORD share, DWORD creation, DWORD flags, bool ok,
               DWORD error) {
  if (!TraceEnabled()) return;
  char buf[96];
  // DWORD is unsigned long on Windows, unsigned int elsewhere.
  std::snprintf(buf, sizeof buf, "%c: open access=0x%X share=0x%X creation=%u flags=0x%X", letter,
                static_cast<unsigned>(access), static_cast<unsigned>(share),
                static_cast<unsigned>(creation), static_cast<unsigned>(flags));
  TraceLine(buf + TraceResult(ok, error));
}

void TraceData(const DriveState& d, const char* what, std::uint64_t offset, DWORD size, DWORD done,
               bool ok, DWORD error) {
  if (!TraceEnabled()) return;
  TraceLine(std::string(1, d.Letter()) + ": " + what + " offset=" + std::to_string(offset) +
            " size=" + std::to_string(size) + " ret=" + std::to_string(done) +
            TraceResult(ok, error) + Time(d));
}

void TraceControl(const DriveState& d, DWORD code, DWORD inSize, DWORD outSize, DWORD returned,
                  bool ok, DWORD error) {
  if (!TraceEnabled()) return;
  std::string line = std::string(1, d.Letter()) + ": ioctl " + HexText(code) +
                     " in=" + std::to_string(inSize) + " out=" + std::to_string(outSize) +
                     " ret=" + std::to_string(returned) + TraceResult(ok, error) + Time(d);
  const std::string_view name = RequestName(code);
  if (!name.empty()) line += "  # " + std::string(name);
  TraceLine(line);
}

void TraceClose(const DriveState& d, bool ok, DWORD error) {
  if (TraceEnabled()) TraceLine(std::string(1, d.Letter()) + ": close" + TraceResult(ok, error));
}

}  // namespace sx::emulator
