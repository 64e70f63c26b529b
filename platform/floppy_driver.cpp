// What the driver contract computes: the texts of versions and identifiers
// as the programs show them, and the sector-list format's order.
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

std::vector<std::uint16_t> SectorListOrder(std::uint32_t cylinder) {
  // The sectors slide back two places per cylinder, so the head finds the
  // next cylinder's first sector just after stepping.
  const std::uint32_t k = (cylinder > 0 ? 9u : 0u) - (2 * cylinder % 10) + 10;
  std::vector<std::uint16_t> order(kSectorListSectors);
  for (std::uint32_t i = 0; i < kSectorListSectors; ++i)
    order[i] = static_cast<std::uint16_t>((i + k) % kSectorListSectors + 1);
  return order;
}

}  // namespace sx::platform::floppy
