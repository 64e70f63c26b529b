#include "ti99/disk.h"

#include <algorithm>

#include "driver/requests.h"
#include "platform/device_io.h"
#include "platform/replacing_file.h"
#include "ti99/bad_sectors.h"
#include "ti99/volume.h"

namespace sx::ti99 {
namespace {

using platform::Io;

// The largest image: the largest volume and a bad-sector record.
constexpr std::uint64_t kMaxImageBytes = std::uint64_t{kMaxTotalSectors} * kSectorBytes +
                                         kBadSectorRecordBytes;

std::string SystemText() { return driver::SystemErrorString(); }

}  // namespace

std::string ReadWholeFile(const std::string& path, std::size_t limit, std::vector<std::uint8_t>& bytes) {
  HANDLE h = Io().CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL);
  if (h == INVALID_HANDLE_VALUE) return SystemText();
  // One byte more than the bound tells a longer file.
  bytes.assign(limit + 1, 0);
  std::size_t have = 0;
  std::string why;
  while (have < bytes.size()) {
    DWORD read = 0;
    const auto want = static_cast<DWORD>(std::min<std::size_t>(bytes.size() - have, 65536));
    if (!Io().ReadFile(h, bytes.data() + have, want, &read)) {
      why = SystemText();
      break;
    }
    if (read == 0) break;
    have += read;
  }
  Io().CloseHandle(h);
  bytes.resize(have);
  if (why.empty() && have > limit) why = "the file is larger than " + std::to_string(limit) + " bytes";
  return why;
}

std::string ReplaceWholeFile(const std::string& path, const std::vector<std::uint8_t>& bytes) {
  platform::ReplacingFile file;
  if (!file.Create(path, 0)) return SystemText();
  DWORD written = 0;
  if (!Io().WriteFile(file.Handle(), bytes.data(), static_cast<DWORD>(bytes.size()), &written) ||
      written != bytes.size()) {
    std::string why = SystemText();
    file.Abandon();
    return why;
  }
  if (!file.Commit()) return SystemText();
  return {};
}

bool Disk::Load(SectorSource& source, std::uint32_t& failed) {
  Sector header;
  failed = 0;
  if (!source.ReadSector(0, header)) return false;
  const auto volume = ParseVolumeHeader(header, kSectorBytes);
  // A disk without a root index is none to work on.
  if (!volume || volume->totalSectors < 2) return false;
  const auto total = static_cast<std::uint32_t>(volume->totalSectors);
  sectors_.assign(total, Sector{});
  sectors_[0] = header;
  for (std::uint32_t n = 1; n < total; ++n) {
    if (source.ReadSector(n, sectors_[n])) continue;
    failed = n;
    return false;
  }
  changed_.clear();
  return true;
}

bool Disk::ReadSector(std::uint32_t n, Sector& out) {
  if (n >= sectors_.size()) return false;
  out = sectors_[n];
  return true;
}

Sector& Disk::Change(std::uint32_t n) {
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
  if (std::string why = ReadWholeFile(path, kMaxImageBytes, bytes); !why.empty()) {
    return bytes.size() > kMaxImageBytes ? "the file is larger than any TI disk image" : why;
  }
  if (bytes.size() < 2 * kSectorBytes) return "the file is too short to be a TI disk image";
  Sector header;
  std::copy_n(bytes.begin(), kSectorBytes, header.begin());
  if (!HasDiskMark(header)) return "the file is not a V9T9 TI disk image";
  const auto volume = ParseVolumeHeader(header, kSectorBytes);
  if (!volume || volume->totalSectors < 2) return "the volume header of the image is damaged";
  const std::size_t total = static_cast<std::size_t>(volume->totalSectors);
  if (bytes.size() < total * kSectorBytes)
    return "the image is shorter than the " + std::to_string(total) + " sectors its header names";
  std::vector<Sector> sectors(total);
  for (std::size_t n = 0; n < total; ++n)
    std::copy_n(bytes.begin() + static_cast<std::ptrdiff_t>(n * kSectorBytes), kSectorBytes,
                sectors[n].begin());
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
