// The TI library's reading of a stranger's TI disk image: the volume header, the
// directory indexes and the file descriptors, as the catalog lists them.
// Whatever the sectors hold, a parsed header keeps to its limits and the
// catalog lists no more than a directory can hold, and every subdirectory
// opens or is refused.
#include <cstdint>
#include <cstring>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "ti99/catalog.h"

using namespace sx::ti99;
using sx::fuzz::Check;

namespace {

// The input cut into 256-byte sectors; a sector past its end cannot be read.
class InputSectors final : public SectorSource {
 public:
  explicit InputSectors(sx::fuzz::Input in) : in_(in) {}
  bool ReadSector(std::uint32_t n, Sector& out) override {
    const std::size_t at = std::size_t{n} * kSectorBytes;
    if (at + kSectorBytes > in_.size()) return false;
    std::memcpy(out.data(), in_.data() + at, kSectorBytes);
    return true;
  }

 private:
  sx::fuzz::Input in_;
};

void CheckHeader(const VolumeInfo& v) {
  Check(v.totalSectors >= 0 && v.totalSectors <= kMaxTotalSectors, "total sectors within limits");
  Check(v.tracks <= kMaxTracks && v.sides <= kMaxSides && v.density <= kMaxDensity &&
            v.sectorsPerTrack <= kMaxSectorsPerTrack,
        "a parsed header keeps to its limits");
  Check(v.name.size() == kNameBytes, "a volume name is ten characters");
  VolumeRow(v);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  InputSectors sectors(sx::fuzz::Bytes(data, size));
  Sector header{};
  if (!sectors.ReadSector(0, header)) return 0;
  if (const auto volume = ParseVolumeHeader(header, kSectorBytes)) CheckHeader(*volume);

  CatalogListing listing;
  Catalog catalog(sectors, listing);
  catalog.ListVolume(header);
  Check(catalog.FileCount() <= 128, "a directory lists at most 128 files");
  const std::size_t rows = listing.Files().size();
  for (std::size_t row = 0; row < rows && row < listing.Files().size(); ++row) {
    catalog.OpenDirectory(row);
    Check(catalog.FileCount() <= 128, "a subdirectory lists at most 128 files");
  }
  for (const FileRow& r : listing.Files())
    Check(r.cells.size() == kFileColumns.size(), "a file row fills every column");
  return 0;
}
