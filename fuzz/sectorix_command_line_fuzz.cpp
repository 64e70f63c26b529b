// The sectorix command line on any words: a command or a reason, never a
// fault; every command parsed names what it needs.
#include <cstdint>

#include "cli/sectorix/command_line.h"
#include "fuzz/fuzz_support.h"

using namespace sx::cli;
using sx::fuzz::Check;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const ParseResult r = ParseCommandLine(sx::fuzz::Words(sx::fuzz::Bytes(data, size)));
  if (!r.command) {
    Check(!r.error.empty(), "a refused command line says why");
    return 0;
  }
  const Command& c = *r.command;
  switch (c.kind) {
    case CommandKind::Read:
    case CommandKind::Write:
      Check(c.format && c.layout && !c.file.empty(), "read and write name a format, a layout and a file");
      [[fallthrough]];
    case CommandKind::Format:
    case CommandKind::Detect:
    case CommandKind::Map:
      Check(c.driveName.size() == 2 && c.devicePath == "\\\\.\\" + c.driveName,
            "a drive command names A: or B: and its device path");
      break;
    case CommandKind::Convert:
      Check(c.format && c.fromLayout && c.toLayout && !c.input.empty() && !c.output.empty(),
            "convert names a format, two layouts and two files");
      break;
    default: break;
  }
  if (c.geometry) {
    Check(c.geometry->Cylinders.QuadPart >= 1 && c.geometry->Cylinders.QuadPart <= 255 &&
              c.geometry->TracksPerCylinder >= 1 && c.geometry->TracksPerCylinder <= 2 &&
              c.geometry->BytesPerSector >= 1 && c.geometry->BytesPerSector <= 16384,
          "a geometry is one a floppy can have");
  }
  return 0;
}
