/*
 * Opens a floppy through the driver, checks that it is a TI disk, shows its drive and volume rows,
 * and reads and writes its logical sectors. OpenTiDisk and CheckDestinationDisk share their steps:
 * OpenAndShowDrive resets the state and gets the geometry, KeepSizes derives the track sizes, then
 * the header is read and TakeVolume parses it and reads the root index. Sectors are reached in two
 * ways, by byte offset through a SectorLayout or as whole tracks through cache_, and both must map
 * side 1 alike. Extended driver access is switched on and off separately, on handles of its own.
 */
#include "ti99/drive_layer.h"

#include <algorithm>
#include <cctype>
#include <vector>

#include "driver/client.h"
#include "formats/ids.h"
#include "platform/device_buffer.h"
#include "platform/device_io.h"
#include "platform/device_path.h"

namespace sx::ti99 {
namespace {

using platform::Io;

}  // namespace

std::string MakeDevicePath(std::string_view drive) {
  using platform::kDevicePrefix;
  // A finished device path passes through unchanged, so a result can be fed in again. Otherwise
  // "a" and "a:" both become the prefix followed by "A:".
  if (drive.substr(0, kDevicePrefix.size()) == kDevicePrefix) return std::string(drive);
  std::string path(kDevicePrefix);
  for (char c : drive) path += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  if (drive.empty() || drive.back() != ':') path += ':';
  return path;
}

bool IsTiIdentifier(std::uint32_t identifier) { return formats::IsTiFormat(identifier); }

// Turns a logical sector number into a byte offset on the floppy, or nothing when the number lies
// beyond two sides. With 40 tracks of 9 sectors, two sides and 256 bytes per sector, sector 360 is
// the first of side 1: back is 359, track 39, sector 0, and the offset (39 * 2 + 1) * 9 * 256 =
// 182016.
std::optional<std::uint64_t> SectorOffset(std::uint32_t n, const SectorLayout& l) {
  const std::uint64_t perSide = std::uint64_t{l.tracks} * l.sectorsPerTrack;
  if (l.sectorsPerTrack == 0 || n >= 2 * perSide) return std::nullopt;
  // A drive with two heads counts both sides of a cylinder in its offsets even when the volume
  // uses one, so a two in either field doubles the step from track to track.
  const std::uint64_t heads = (l.sides == 2 || l.driveHeads == 2) ? 2 : 1;
  std::uint64_t side = 0, track = 0, sector = 0;
  if (n < perSide) {
    track = n / l.sectorsPerTrack;
    sector = n % l.sectorsPerTrack;
  } else {
    // Side 1 runs from the last track back to the first.
    const std::uint64_t back = 2 * perSide - 1 - n;
    side = 1;
    track = back / l.sectorsPerTrack;
    sector = l.sectorsPerTrack - 1 - back % l.sectorsPerTrack;
  }
  return ((track * heads + side) * l.sectorsPerTrack + sector) * l.bytesPerSector;
}

std::uint64_t TrackOffset(std::uint32_t cylinder, std::uint32_t side, std::uint32_t lastHead,
                          std::uint32_t sectorsPerTrack) {
  // lastHead is the number of the last head, one less than their count. Cylinder 2, side 1 with
  // lastHead 1 and 9 sectors per track starts after (2 * 2 + 1) * 9 = 45 sectors.
  return (std::uint64_t{cylinder} * (lastHead + 1) + side) * sectorsPerTrack * kSectorBytes;
}

DriveLayer::DriveLayer(CatalogRows& rows) : rows_(rows) {}

// Closes the handle and so drops its lock, but leaves the driver in extended mode; Shutdown is
// what ends that.
DriveLayer::~DriveLayer() { CloseDisk(); }

std::string DriveLayer::DevicePath(std::string_view drive) {
  // Remembered for Shutdown, which ends extended access on the drive last named here.
  lastDevicePath_ = MakeDevicePath(drive);
  return lastDevicePath_;
}

bool DriveLayer::EnableExtendedDriver(const std::string& path) {
  // On a short handle of its own, whose close must not change the error.
  driver::Client drive(path);
  if (!drive.Open(driver::OpenMode::Query)) {
    ShowPlain(kExtendedDriverFailedText);
    return false;
  }
  // Cleared so that an error found after the request belongs to it. Success takes both a true
  // result and an error of 0.
  drive.SetLastError(0);
  const bool sent = drive.BeginExtendedAccess(kClientTag);
  const std::uint32_t error = drive.LastError();
  drive.Close();
  if (sent && error == 0) return true;
  // Put back because the close came between the failed request and the message.
  drive.SetLastError(error);
  ShowLastError();
  ShowPlain(kExtendedDriverFailedText);
  return false;
}

void DriveLayer::DisableExtendedDriver(const std::string& path) {
  driver::Client drive(path);
  if (drive.Open(driver::OpenMode::Query)) drive.EndExtendedAccess();
}

bool DriveLayer::ShowLastError() { return ShowLastErrorText(warnings_); }
bool DriveLayer::ShowLastError(const std::string& file) { return ShowLastErrorText(warnings_, file); }

bool DriveLayer::GetDriveGeometry(const driver::Client& disk) {
  const std::optional<DISK_GEOMETRY> g = disk.DriveGeometry();
  if (!g) return false;
  geometry_ = *g;
  return true;
}

// Without an unlock of its own: the lock goes with the handle.
bool DriveLayer::LockVolume(const driver::Client& drive) {
  if (drive.LockVolume()) return true;
  ShowLastError();
  return false;
}

bool DriveLayer::SeekDevice(const driver::Client& drive, std::uint64_t offset) {
  if (drive.Seek(offset)) return true;
  ShowLastError();
  return false;
}

bool DriveLayer::OpenTiDisk(const std::string& path, OpenMode mode, bool showMessages) {
  rows_.ClearLists();
  if (!OpenAndShowDrive(path)) return false;
  const auto id = static_cast<std::uint32_t>(geometry_.MediaType);
  if (id == 0) {
    ShowPlain(kNoDiskParametersText);
    return false;
  }
  if (!IsTiIdentifier(id)) {
    // showMessages chooses how this refusal is told: in words, or through status_ for a caller
    // that words it itself.
    if (showMessages)
      ShowPlain(kNotTiText);
    else
      status_ = ti99::DiskStatus::NotTi;
    return false;
  }
  // Has to precede the header read, since LoadTrack and GetCachedSector work from the sizes set
  // here.
  KeepSizes();
  if (!LockVolume(disk_)) return false;
  if (!ReadHeaderSector(mode)) {
    CloseDisk();
    return false;
  }
  // Set while volumeParsed_ is still false; callers take that pair to mean a damaged header.
  headerRead_ = true;
  if (TakeVolume(mode)) return true;
  // A TI floppy whose header is damaged ends here without a word.
  if (showMessages)
    CloseDisk();
  else
    status_ = ti99::DiskStatus::BadHeader;
  return false;
}

// Follows the steps of OpenTiDisk, but tells an unfit format through status_ alone, goes on when
// the lock fails, and reads the header and root index singly instead of through the track cache.
bool DriveLayer::CheckDestinationDisk(const std::string& path) {
  if (!OpenAndShowDrive(path)) return false;
  const auto id = static_cast<std::uint32_t>(geometry_.MediaType);
  if (id == 0 || !IsTiIdentifier(id)) {
    status_ = id == 0 ? ti99::DiskStatus::NoFormat : ti99::DiskStatus::NotTi;
    return false;
  }
  KeepSizes();
  LockVolume(disk_);  // a write locks again later; its failure shows there
  if (!ReadSectorZero(header_)) {
    ShowLastError();
    CloseDisk();
    return false;
  }
  headerRead_ = true;
  if (TakeVolume(OpenMode::Read, true)) return true;
  status_ = ti99::DiskStatus::BadHeader;
  return false;
}

bool DriveLayer::ReadSectorZero(Sector& out) {
  // Sector 0 is at offset 0 in whatever layout, so it can be read before the volume's tracks and
  // sides are known.
  if (!SeekDevice(disk_, 0)) return false;
  return ReadBytes(disk_, out.data(), kSectorBytes);
}

bool DriveLayer::ReadSector(std::uint32_t n, const SectorLayout& layout, bool showError,
                            Sector& out) {
  const auto offset = SectorOffset(n, layout);
  // The floppy's sectors may be longer than a TI sector: a whole one is read and its first
  // kSectorBytes are kept. Shorter ones are refused, as the copy would run past the buffer.
  if (!offset || layout.bytesPerSector < kSectorBytes) return false;
  if (!SeekDevice(disk_, *offset)) return false;
  platform::DeviceBuffer bytes(layout.bytesPerSector);
  if (!ReadBytes(disk_, bytes.data(), layout.bytesPerSector)) {
    if (showError) ShowLastError();
    return false;
  }
  std::copy_n(bytes.data(), kSectorBytes, out.begin());
  return true;
}

bool DriveLayer::WriteSector(std::uint32_t n, const SectorLayout& layout, const std::uint8_t* bytes,
                             std::uint32_t count) {
  const auto offset = SectorOffset(n, layout);
  if (!offset) return false;
  if (!SeekDevice(disk_, *offset)) return false;
  // A write that comes up short counts as a failure too; clearing the error first keeps an older
  // one out of its message.
  disk_.SetLastError(0);
  // From memory that starts on a sector, as the unbuffered handle needs.
  platform::DeviceBuffer aligned(count);
  std::copy_n(bytes, count, aligned.data());
  const driver::Transfer t = disk_.Write({aligned.data(), count});
  if (t.ok && t.done == count) return true;
  ShowLastError();
  return false;
}

bool DriveLayer::LoadTrack(std::uint32_t track, std::uint32_t head) {
  const std::uint32_t tracks = MappingTracks();
  // head counts from 1. On side 1 a track at or past the mapped count would get a cache number
  // that belongs to side 0, or wrap below zero.
  if (head < 1 || head > 2 || (head == 2 && track >= tracks)) return false;
  const std::uint64_t offset =
      std::uint64_t{bytesPerTrack_} * (std::uint64_t{track} * geometry_.TracksPerCylinder + head - 1);
  if (!SeekDevice(disk_, offset)) return false;
  platform::DeviceBuffer bytes(bytesPerTrack_);
  if (!ReadBytes(disk_, bytes.data(), bytesPerTrack_)) {
    ShowLastError();
    return false;
  }
  // The cache is keyed by logical track, with side 1 running backwards: for 40 tracks, side 1 of
  // track 39 is number 40 and side 1 of track 0 is number 79.
  cache_.Add(head == 1 ? track : 2 * tracks - 1 - track, {bytes.data(), bytes.size()});
  return true;
}

bool DriveLayer::GetCachedSector(std::uint32_t n, Sector& out) {
  if (sectorsPerTrack_ == 0) return false;
  // With 9 sectors per track, sector 365 is sector 5 of logical track 40.
  const std::uint32_t c = n / sectorsPerTrack_;
  const std::size_t at = std::size_t{n % sectorsPerTrack_} * kSectorBytes;
  if (cache_.Track(c).empty() && !LoadLogicalTrack(c)) return false;
  // Looked up again because the load may just have filled it. The length test below guards the
  // copy against a track too short for this sector.
  const auto track = cache_.Track(c);
  if (track.size() < at + kSectorBytes) return false;
  std::copy_n(track.begin() + static_cast<std::ptrdiff_t>(at), kSectorBytes, out.begin());
  return true;
}

void DriveLayer::CloseDisk() { disk_.Close(); }

void DriveLayer::Shutdown() {
  CloseDisk();
  if (!lastDevicePath_.empty()) DisableExtendedDriver(lastDevicePath_);
}

// Tracks and sides come from the volume and the rest from the floppy's geometry, so SectorOffset
// turns back at the volume's last track. It describes the current disk once TakeVolume has parsed
// the header.
SectorLayout DriveLayer::DiskLayout() const {
  return SectorLayout{static_cast<std::uint32_t>(diskVolume_.tracks), geometry_.SectorsPerTrack,
                      static_cast<std::uint32_t>(diskVolume_.sides), geometry_.TracksPerCylinder,
                      geometry_.BytesPerSector};
}

bool DriveLayer::OpenDiskHandle(const std::string& path, driver::OpenMode mode) {
  // The old handle goes first and takes its lock with it, so whoever needs a locked volume must
  // lock again after this call.
  CloseDisk();
  disk_ = driver::Client(path);
  return disk_.Open(mode);
}

bool DriveLayer::OpenAndShowDrive(const std::string& path) {
  // The previous disk's status, flags and cached tracks are dropped before the open, so a failure
  // cannot leave them in force.
  status_ = ti99::DiskStatus::None;
  headerRead_ = volumeParsed_ = false;
  cache_.Clear();
  if (!OpenDiskHandle(path, driver::OpenMode::Read)) {
    ShowLastError();
    return false;
  }
  if (!GetDriveGeometry(disk_)) {
    ShowLastError();
    return false;
  }
  // A path from MakeDevicePath ends in the drive letter and its colon, which is the part the drive
  // row shows.
  rows_.ShowDriveGeometry(path.size() >= 2 ? path.substr(path.size() - 2) : path, geometry_);
  return true;
}

bool DriveLayer::TakeVolume(OpenMode mode, bool showIndexError) {
  const auto volume = ParseVolumeHeader(header_, static_cast<std::int32_t>(geometry_.BytesPerSector));
  if (!volume) return false;
  // The volume and its flag are set before the root index is read, because DiskLayout and
  // MappingTracks draw on them.
  diskVolume_ = *volume;
  volumeParsed_ = true;
  ReadRootIndex(mode, showIndexError);
  diskVolume_.files = CountDirectoryEntries(index_);
  rows_.ShowVolumeInfo(diskVolume_);
  return true;
}

void DriveLayer::KeepSizes() {
  sectorsPerTrack_ = geometry_.SectorsPerTrack;
  bytesPerTrack_ = geometry_.BytesPerSector * geometry_.SectorsPerTrack;
  cylinders_ = static_cast<std::uint32_t>(geometry_.Cylinders.QuadPart);
  cache_.Clear(bytesPerTrack_);
}

bool DriveLayer::ReadHeaderSector(OpenMode mode) {
  // Read mode fetches sector 0 by itself. Loading the whole track otherwise lets the root index in
  // sector 1 come from the cache as well.
  if (mode == OpenMode::Read) {
    if (ReadSectorZero(header_)) return true;
    ShowLastError();
    return false;
  }
  // The catalog starts with the whole of track 0; LoadTrack says why not.
  return LoadTrack(0, 1) && GetCachedSector(0, header_);
}

void DriveLayer::ReadRootIndex(OpenMode mode, bool showError) {
  const bool read = mode == OpenMode::Read ? ReadSector(1, DiskLayout(), showError, index_)
                                           : GetCachedSector(1, index_);
  // An unreadable index lists no files; reading the disk meets it again.
  if (!read) index_.fill(0);
}

std::uint32_t DriveLayer::MappingTracks() const {
  // Side 1 of a disk with fewer tracks than the floppy (a 40-track image
  // written onto an 80-track floppy) turns back at the disk's last track,
  // as ReadSector addresses it, not at the floppy's.
  const auto tracks = static_cast<std::uint32_t>(diskVolume_.tracks);
  // A 40-track volume on an 80-cylinder floppy gives 40, so logical track 40 is side 1 of track
  // 39; with 80 it would be side 0 of track 40. Until the header is parsed the floppy's own count
  // serves, which makes no difference to track 0 of side 0.
  return volumeParsed_ && tracks > 0 && tracks <= cylinders_ ? tracks : cylinders_;
}

bool DriveLayer::LoadLogicalTrack(std::uint32_t c) {
  const std::uint32_t tracks = MappingTracks();
  // Undoes the numbering LoadTrack stores under. With one head a logical track is simply a
  // cylinder; with two, 40 tracks and c = 79, side 1 of track 0 is loaded.
  switch (geometry_.TracksPerCylinder) {
    case 1:
      return c < cylinders_ && LoadTrack(c, 1);
    case 2:
      if (c < tracks) return LoadTrack(c, 1);
      return c < 2 * tracks && LoadTrack(2 * tracks - 1 - c, 2);
    default:
      ShowPlain(std::to_string(cylinders_) + ": Unexpected value as Disk_Geometry.TracksPerCylinder");
      return false;
  }
}

bool DriveLayer::ReadBytes(const driver::Client& drive, std::uint8_t* buffer,
                           std::uint32_t size) {
  // A short read sets no error of its own, so an old one is cleared before a caller shows the last
  // error.
  drive.SetLastError(0);
  // Past the disk's end a read gives fewer bytes and no error: not a sector.
  const driver::Transfer t = drive.Read({buffer, size});
  return t.ok && t.done == size;
}

}  // namespace sx::ti99
