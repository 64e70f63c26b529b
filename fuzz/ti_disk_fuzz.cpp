// The TI library's reading of a stranger's TI disk image: the volume header, the
// directory indexes and the file descriptors, as the catalog lists them.
// Whatever the sectors hold, a parsed header keeps to its limits and the
// catalog lists no more than a directory can hold, and every subdirectory
// opens or is refused. The files of such a disk are taken out, checked and
// a file put in: whatever the chains say, nothing is read past the disk, a
// file put in comes out as it went in, and a mended bitmap checks clean.
#include <cstdint>
#include <cstring>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "ti99/catalog.h"
#include "ti99/disk.h"
#include "ti99/files.h"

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

// A small program as a TIFILES file.
std::vector<std::uint8_t> Program() {
  std::vector<std::uint8_t> t(kTifilesHeaderBytes + 2 * kSectorBytes, 0x5A);
  std::fill(t.begin(), t.begin() + kTifilesHeaderBytes, 0);
  std::memcpy(t.data(), "\x07TIFILES", 8);
  t[9] = 2;
  t[10] = kFlagProgram;
  t[12] = 0x40;
  return t;
}

void CheckFiles(InputSectors& sectors) {
  Disk disk;
  std::uint32_t failed = 0;
  if (!disk.Load(sectors, failed)) return;
  TiFiles files(disk);
  for (const FileEntry& f : files.List()) {
    std::vector<std::uint8_t> data;
    if (files.ReadData(f, data))
      Check(data.size() == std::size_t{f.descriptor.allocatedSectors} * kSectorBytes,
            "a file taken out holds its sectors");
    std::vector<std::uint8_t> tifiles;
    (void)files.Get(f.path, tifiles);
  }
  files.Check();
  const std::vector<std::uint8_t> program = Program();
  if (files.Put("FUZZED", program)) {
    std::vector<std::uint8_t> back;
    Check(static_cast<bool>(files.Get("FUZZED", back)) && back == program, "a file put in comes out as it went");
  }
  files.MendBitmap();
  const CheckReport after = files.Check();
  Check(after.unowned.empty() && after.unmarked.empty(), "a mended bitmap agrees with the files");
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
  CheckFiles(sectors);
  return 0;
}
