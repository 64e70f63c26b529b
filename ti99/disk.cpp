/*
 * Holds a TI disk as a vector of sectors and moves it between that form, a sector source and an
 * image file. Load and ReadImageFile both take the number of sectors from the volume header and
 * insist on at least two, the header and the root index. Change notes the numbers of the sectors
 * it hands out, so that a caller can write back just those, while WriteImageFile puts out the
 * whole disk followed by the tail.
 */
#include "ti99/disk.h"

#include <algorithm>

#include "platform/replacing_file.h"
#include "platform/whole_file.h"
#include "ti99/bad_sectors.h"
#include "ti99/volume.h"

namespace sx::ti99 {
namespace {

// The largest image: the largest volume and a bad-sector record.
constexpr std::uint64_t kMaxImageBytes = std::uint64_t{kMaxTotalSectors} * kSectorBytes +
                                         kBadSectorRecordBytes;

}  // namespace

std::string ReadWholeFile(const std::string& path, std::size_t limit, std::vector<std::uint8_t>& bytes) {
  const platform::Result<std::string> read = platform::ReadWholeFile(path, limit);
  if (!read) {
    // Emptied so that a caller's earlier contents cannot pass for those of the file.
    bytes.clear();
    if (read.code() == platform::kFileTooLarge)
      return "the file is larger than " + std::to_string(limit) + " bytes";
    return platform::ErrorText(read.code());
  }
  bytes.assign(read->begin(), read->end());
  return {};
}

std::string ReplaceWholeFile(const std::string& path, const std::vector<std::uint8_t>& bytes) {
  const platform::Status done = platform::ReplaceFileWith(path, bytes, 0);
  return done ? std::string() : done.text();
}

bool Disk::Load(SectorSource& source, std::uint32_t& failed) {
  Sector header;
  // Stays 0 both when sector 0 cannot be read and when the header names no usable disk; a higher
  // number is the first sector that could not be read.
  failed = 0;
  if (!source.ReadSector(0, header)) return false;
  const auto volume = ParseVolumeHeader(header, kSectorBytes);
  // A disk without a root index is none to work on.
  if (!volume || volume->totalSectors < 2) return false;
  const auto total = static_cast<std::uint32_t>(volume->totalSectors);
  // The old contents are gone from here on. After a failure the vector is only partly filled, so
  // the disk counts only when Load returns true.
  sectors_.assign(total, Sector{});
  sectors_[0] = header;
  for (std::uint32_t n = 1; n < total; ++n) {
    if (source.ReadSector(n, sectors_[n])) continue;
    failed = n;
    return false;
  }
  // The sectors now match their source, so earlier changes have nothing left to write.
  changed_.clear();
  return true;
}

bool Disk::ReadSector(std::uint32_t n, Sector& out) {
  if (n >= sectors_.size()) return false;
  out = sectors_[n];
  return true;
}

Sector& Disk::Change(std::uint32_t n) {
  // A sector counts as changed once it is handed out, whether or not a byte then differs. The set
  // keeps the numbers sorted and without duplicates.
  changed_.insert(n);
  return sectors_.at(n);
}

std::vector<std::uint8_t> Disk::Bytes() const {
  std::vector<std::uint8_t> out;
  out.reserve(sectors_.size() * kSectorBytes);
  for (const Sector& s : sectors_) out.insert(out.end(), s.begin(), s.end());
  return out;
}

std::string ReadImageFile(const std::string& path, ImageFile& image) {
  std::vector<std::uint8_t> bytes;
  const platform::Result<std::string> read = platform::ReadWholeFile(path, kMaxImageBytes);
  if (!read) {
    return read.code() == platform::kFileTooLarge ? "the file is larger than any TI disk image"
                                                  : platform::ErrorText(read.code());
  }
  bytes.assign(read->begin(), read->end());
  // The header is copied out next, so its bytes must be there first.
  if (bytes.size() < 2 * kSectorBytes) return "the file is too short to be a TI disk image";
  Sector header;
  std::copy_n(bytes.begin(), kSectorBytes, header.begin());
  // Tested before parsing, so that a file of another kind is called that and not a damaged image.
  if (!HasDiskMark(header)) return "the file is not a V9T9 TI disk image";
  const auto volume = ParseVolumeHeader(header, kSectorBytes);
  if (!volume || volume->totalSectors < 2) return "the volume header of the image is damaged";
  const std::size_t total = static_cast<std::size_t>(volume->totalSectors);
  // The copy below takes this many sectors and would run past the end of a shorter file.
  if (bytes.size() < total * kSectorBytes)
    return "the image is shorter than the " + std::to_string(total) + " sectors its header names";
  std::vector<Sector> sectors(total);
  for (std::size_t n = 0; n < total; ++n)
    std::copy_n(bytes.begin() + static_cast<std::ptrdiff_t>(n * kSectorBytes), kSectorBytes,
                sectors[n].begin());
  // The image is first touched here, so a refused file leaves the caller's disk and tail as they
  // were.
  image.disk = Disk(std::move(sectors));
  image.tail.assign(bytes.begin() + static_cast<std::ptrdiff_t>(total * kSectorBytes), bytes.end());
  return {};
}

std::string WriteImageFile(const std::string& path, const ImageFile& image) {
  std::vector<std::uint8_t> bytes = image.disk.Bytes();
  bytes.insert(bytes.end(), image.tail.begin(), image.tail.end());
  return ReplaceWholeFile(path, bytes);
}

}  // namespace sx::ti99
