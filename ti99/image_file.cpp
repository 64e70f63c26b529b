/*
 * Reads an image file by sector and works out from sector 0 what disk it holds and whether its
 * length fits. AnalyseImageFile opens the file through a local ImageFileSectors, which closes it
 * again on return. The geometry key and the label are built from the raw header bytes, so odd
 * values there show up in both.
 */
#include "ti99/image_file.h"

#include "ti99/geometry.h"
#include "ti99/volume.h"
#include "platform/device_io.h"

namespace sx::ti99 {
namespace {

using platform::Io;

std::string SizeStatus(std::int64_t length, std::int64_t expected) {
  if (length == expected) return kSizeExact;
  return length > expected ? kSizeOver : kSizeUnder;
}

void DeriveFromHeader(const Sector& h, ImageAnalysis& a) {
  a.expectedBytes = std::int64_t{BigEndian16(h, kTotalSectorsAt)} * kSectorBytes;
  a.sizeStatus = SizeStatus(a.fileLength, a.expectedBytes);
  a.sectorsPerTrack = h[kSectorsPerTrackAt];
  a.tracks = h[kTracksAt];
  a.sides = h[kSidesAt];
  a.density = h[kDensityAt];
  a.key = GeometryKey(a.tracks, a.sides, a.sectorsPerTrack);
  a.label = ImageLabel(a.sides, a.density, a.tracks, a.expectedBytes);
}

}  // namespace

// Compares twice the remainder with 1024 to stay in whole numbers. A half goes to the even
// neighbour: 1536 bytes give 2, and 2560 also give 2.
std::int64_t RoundedKilobytes(std::int64_t bytes) {
  std::int64_t q = bytes / 1024;
  const std::int64_t twiceRest = 2 * (bytes % 1024);
  if (twiceRest > 1024 || (twiceRest == 1024 && (q % 2) == 1)) ++q;
  return q;
}

std::string ImageLabel(std::int32_t sides, std::int32_t density, std::int32_t tracks,
                       std::int64_t expectedBytes) {
  static constexpr const char* kDensity[] = {"SD", "DD", "HD"};
  std::string label = sides == 2 ? "(DS/" : "(SS/";
  label += density >= 1 && density <= 3 ? kDensity[density - 1] : "?D";
  label += ' ';
  label += std::to_string(tracks);
  label += "T) ";
  label += std::to_string(RoundedKilobytes(expectedBytes));
  label += "kB";
  return label;
}

// The key starts as kNotV9T9Key so that the early returns carry it; `opened` and `headerRead` tell
// how far the reading came. The disk name is filled in even when the mark is missing.
ImageAnalysis AnalyseImageFile(const std::string& path) {
  ImageAnalysis a;
  a.key = kNotV9T9Key;
  ImageFileSectors file(path);
  if (!file.Open()) return a;
  a.opened = true;
  a.fileLength = file.Length();
  Sector header;
  if (!file.ReadSector(0, header)) return a;
  a.headerRead = true;
  a.diskName.assign(reinterpret_cast<const char*>(header.data()), kNameBytes);
  if (!HasDiskMark(header)) return a;
  DeriveFromHeader(header, a);
  return a;
}

ImageFileSectors::ImageFileSectors(const std::string& path)
    : handle_(Io().CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING,
                               FILE_ATTRIBUTE_NORMAL)) {}

ImageFileSectors::~ImageFileSectors() {
  if (Open()) Io().CloseHandle(handle_);
}

std::int64_t ImageFileSectors::Length() {
  if (!Open()) return -1;
  LONG high = 0;
  // INVALID_SET_FILE_POINTER can also be the valid low half of a large length, so the error is
  // cleared first and decides afterwards.
  Io().SetLastError(0);
  const DWORD low = Io().SetFilePointer(handle_, 0, &high, FILE_END);
  if (low == INVALID_SET_FILE_POINTER && Io().GetLastError() != 0) return -1;
  return (std::int64_t{high} << 32) | low;
}

bool ImageFileSectors::ReadSector(std::uint32_t n, Sector& out) {
  return ReadSectorPart(n, out) == kSectorBytes;
}

DWORD ImageFileSectors::ReadSectorPart(std::uint32_t n, Sector& out) {
  // Zeros first, so that a sector cut short by the end of the file keeps zeros after its last
  // byte.
  out.fill(0);
  if (!Open()) return 0;
  const std::uint64_t offset = std::uint64_t{n} * kSectorBytes;
  LONG high = static_cast<LONG>(offset >> 32);
  Io().SetLastError(0);
  const DWORD low = Io().SetFilePointer(handle_, static_cast<LONG>(offset & 0xFFFFFFFFu), &high,
                                        FILE_BEGIN);
  if (low == INVALID_SET_FILE_POINTER && Io().GetLastError() != 0) return 0;
  DWORD read = 0;
  if (!Io().ReadFile(handle_, out.data(), kSectorBytes, &read)) {
    // A failed read may have left some bytes behind.
    out.fill(0);
    return 0;
  }
  return read;
}

}  // namespace sx::ti99
