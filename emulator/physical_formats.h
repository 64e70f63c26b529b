// The emulated driver's table of physical formats: how each catalog
// identifier is laid down on a disk.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

namespace sx::emulator {

// Controller data-rate codes, as in the media constants.
enum class DataRate : std::uint8_t { k500 = 0, k300 = 1, k250 = 2, k1000 = 3 };
enum class Encoding : std::uint8_t { FM = 0, MFM = 1, GCR = 2 };

enum class DriveKind : std::uint8_t {
  k35HD,     // 3.5" 1.44 MB, 80 tracks
  k35DD,     // 3.5" 720 kB, 80 tracks
  k525HD,    // 5.25" 1.2 MB, 80 tracks, 360 rpm
  k525DD40,  // 5.25" 360 kB, 40 tracks
  k8inch,    // 8", 77 tracks, 360 rpm
};

struct PhysicalFormat {
  std::uint32_t id = 0;          // format identifier
  std::uint16_t cylinders = 0;   // logical cylinders of the format
  std::uint8_t heads = 0;
  std::uint8_t sectors = 0;      // per track
  std::uint8_t sizeCode = 2;     // N: bytes per sector = 128 << N
  std::uint8_t firstSector = 1;  // R of the first sector
  std::uint8_t skew = 0;         // track-to-track skew in sectors
  DataRate rate = DataRate::k500;
  Encoding encoding = Encoding::MFM;
  bool doubleStep = false;       // 40-track disk in an 80-track drive
  std::uint8_t rwGap = 0x1B;
  std::uint8_t formatGap = 0x6C;
  std::uint8_t fill = 0xF6;

  std::uint32_t BytesPerSector() const { return 128u << sizeCode; }
  std::uint32_t BytesPerTrack() const { return BytesPerSector() * sectors; }
  std::uint64_t TotalBytes() const {
    return std::uint64_t{BytesPerTrack()} * heads * cylinders;
  }
  bool Extended() const { return id >= 0x0F100000u; }
};

// Every physical format the driver knows, in identifier order.
std::span<const PhysicalFormat> PhysicalFormats();
// Null when the identifier has no physical format.
const PhysicalFormat* FindPhysicalFormat(std::uint32_t id);
// Whether a drive of `kind` can read, write and format `format`.
bool DriveCanHandle(DriveKind kind, const PhysicalFormat& format);
std::string_view DriveKindName(DriveKind kind);

}  // namespace sx::emulator
