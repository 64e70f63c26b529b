// TI disks for the kestre tests: the fixture disks the build writes, and
// disks made here whose every sector carries its own logical number.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/files.h"
#include "ti99/volume.h"

namespace sx::kestre::test {

// The disks are the TI library's; the command line's tests share them.
using namespace sx::ti99;

// A fixture disk written by tests/kestre/fixtures/make_ti_disks.py:
// "subdirs.dsk" (V9T9 order) or "subdirs.raw" (the drive's order).
inline std::string Fixture(const std::string& name) {
  return std::string(SX_KESTRE_FIXTURES) + "/" + name;
}

// A copy of a fixture in `dir`, cut to `keep` bytes (0: whole) and with
// `patch` bytes changed.
inline std::string PatchedFixture(const support::TempDir& dir, const std::string& name,
                                  std::size_t keep,
                                  const std::vector<std::pair<std::size_t, std::uint8_t>>& patch) {
  std::vector<std::uint8_t> bytes = support::ReadFileBytes(Fixture(name));
  if (keep) bytes.resize(keep);
  for (const auto& [at, value] : patch) bytes[at] = value;
  const std::string path = dir.File(name);
  support::WriteFileBytes(path, bytes);
  return path;
}

// Sector n of a stamped disk begins with n, big-endian, then bytes that
// differ from sector to sector.
inline bool HasStamp(const Sector& s, std::uint32_t n) {
  if (BigEndian16(s, 0) != n) return false;
  for (std::size_t i = 2; i < s.size(); ++i)
    if (s[i] != static_cast<std::uint8_t>((n * 7 + i) % 251)) return false;
  return true;
}

// A V9T9 image with a fresh header in sector 0, an empty root in sector 1
// and every other sector stamped.
inline std::vector<std::uint8_t> StampedDisk(int tracks, int sides, int perTrack, int density) {
  const std::uint32_t total = static_cast<std::uint32_t>(tracks * sides * perTrack);
  std::vector<std::uint8_t> image(total * kSectorBytes);
  for (std::uint32_t n = 2; n < total; ++n) {
    std::uint8_t* s = &image[n * kSectorBytes];
    s[0] = static_cast<std::uint8_t>(n >> 8);
    s[1] = static_cast<std::uint8_t>(n);
    for (std::size_t i = 2; i < kSectorBytes; ++i) s[i] = static_cast<std::uint8_t>((n * 7 + i) % 251);
  }
  const Sector header = BuildVolumeHeader("STAMPED", tracks, sides, perTrack, density);
  std::copy(header.begin(), header.end(), image.begin());
  return image;
}

// The raw image a drive holds for a V9T9 image: cylinder by cylinder, side
// 0 then side 1, where side 1's tracks are stored from the last one back.
inline std::vector<std::uint8_t> DriveOrder(const std::vector<std::uint8_t>& v9t9, int tracks,
                                            int sides, int perTrack) {
  const std::size_t trackBytes = static_cast<std::size_t>(perTrack) * kSectorBytes;
  std::vector<std::uint8_t> raw;
  for (int c = 0; c < tracks; ++c) {
    for (int h = 0; h < sides; ++h) {
      const int row = h == 0 ? c : 2 * tracks - 1 - c;
      const auto at = v9t9.begin() + static_cast<std::ptrdiff_t>(row * trackBytes);
      raw.insert(raw.end(), at, at + static_cast<std::ptrdiff_t>(trackBytes));
    }
  }
  return raw;
}

}  // namespace sx::kestre::test
