// The texts of the driver contract: versions and identifiers as the
// programs show them.
#include "platform/floppy_driver.h"

#include <cstdio>

namespace sx::platform::floppy {

std::string VersionText(DriverVersion version) {
  char text[16];
  std::snprintf(text, sizeof text, "v%02X.%02X.%04X", version.Major(), version.Minor(),
                version.Build());
  return text;
}

std::string HexText(std::uint32_t value) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%08X", static_cast<unsigned>(value));
  return text;
}

}  // namespace sx::platform::floppy
