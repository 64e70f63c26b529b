// TI floppy access over the driver client: device paths, the driver's
// extended mode, opening a TI floppy and reading its header and root index,
// addressing sectors and tracks, and the track cache of the catalog. One
// DriveLayer holds a program's drive state (handles, last device path, the
// two volumes, the abort flag, the warnings switch); kestre's windows share
// one, and the command line's TI commands open their own. What it shows of
// a disk goes to a CatalogRows, its messages are kestre's (messages.h).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "driver/client.h"
#include "platform/floppy_driver.h"
#include "platform/win32_types.h"
#include "ti99/catalog.h"
#include "ti99/messages.h"
#include "ti99/sector.h"
#include "ti99/track_cache.h"
#include "ti99/volume.h"

namespace sx::ti99 {

// The tag by which the TI disk manager names itself when it begins
// extended access; the command line's TI commands send it too.
inline constexpr std::uint32_t kClientTag = platform::floppy::kTiManagerClientTag;

inline constexpr char kExtendedDriverFailedText[] =
    "Failure. It was not possible to enable the Extended Sectorix Driver.";
inline constexpr char kNoDiskParametersText[] = "Can't get Disk Parameters from this floppy.";
inline constexpr char kNotTiText[] = "Invalid disk: not a TI floppy.";

// The result of the last check of a disk.
enum class DiskStatus {
  None = 0,
  NotTi = 1,         // the driver reports a format that is not a TI format
  Unsuitable = 2,    // a TI format that does not suit the image to be written
  BadHeader = 3,     // a TI format whose volume header does not parse
  NoFormat = 4,      // no format (identifier 0), or the image's own header is bad
};

enum class OpenMode {
  Catalog = 0,  // sectors through the track cache
  Read = 1,     // sector by sector, for reading the disk into an image
};

// Where a TI disk's logical sectors lie on the device: its header's tracks
// per side, sectors per track and sides, and the drive's heads per cylinder
// and bytes per sector.
struct SectorLayout {
  std::uint32_t tracks = 0;
  std::uint32_t sectorsPerTrack = 0;
  std::uint32_t sides = 0;
  std::uint32_t driveHeads = 0;
  std::uint32_t bytesPerSector = kSectorBytes;
};

// "b:" -> "\\.\B:"; a path that begins "\\.\" is kept as it is.
std::string MakeDevicePath(std::string_view drive);
// Whether the driver's identifier is one of the TI range.
bool IsTiIdentifier(std::uint32_t identifier);

// The device byte offset of logical sector `n`: cylinder by cylinder, head 0
// then head 1, two heads when the disk or the drive has two. Nothing for a
// sector the layout does not hold.
std::optional<std::uint64_t> SectorOffset(std::uint32_t n, const SectorLayout& layout);
// The byte offset of a track for the verify pass.
std::uint64_t TrackOffset(std::uint32_t cylinder, std::uint32_t side, std::uint32_t lastHead,
                          std::uint32_t sectorsPerTrack);

class DriveLayer {
 public:
  explicit DriveLayer(CatalogRows& rows);
  // Closes the handles still open.
  ~DriveLayer();
  DriveLayer(const DriveLayer&) = delete;
  DriveLayer& operator=(const DriveLayer&) = delete;

  // The device path of a drive text, remembered as the last one.
  std::string DevicePath(std::string_view drive);
  const std::string& LastDevicePath() const { return lastDevicePath_; }

  // Begins the driver's extended mode on a short handle; shows why not.
  bool EnableExtendedDriver(const std::string& path);
  void DisableExtendedDriver(const std::string& path);
  // Shows the system's text for the last error while the warnings switch
  // is on; false when there is no error.
  bool ShowLastError();
  // The same about a file: "<file>: <the system's text>".
  bool ShowLastError(const std::string& file);

  bool GetDriveGeometry(const driver::Client& disk);
  bool LockVolume(const driver::Client& drive);
  bool SeekDevice(const driver::Client& drive, std::uint64_t offset);

  // Opens the drive and reads the disk's header and root index; the drive
  // and volume rows show what was found. The disk handle stays open and the
  // volume locked.
  bool OpenTiDisk(const std::string& path, OpenMode mode, bool showMessages);
  // The same for a disk about to be written; sets the disk status.
  bool CheckDestinationDisk(const std::string& path);

  bool ReadSectorZero(Sector& out);
  bool ReadSector(std::uint32_t n, const SectorLayout& layout, bool showError, Sector& out);
  bool WriteSector(std::uint32_t n, const SectorLayout& layout, const std::uint8_t* bytes,
                   std::uint32_t count);

  // Track `track` of head 1 or 2 into the cache.
  bool LoadTrack(std::uint32_t track, std::uint32_t head);
  // Logical sector `n` of the disk last opened, through the cache.
  bool GetCachedSector(std::uint32_t n, Sector& out);

  // Opens the disk handle afresh, the previous one closed first; false with
  // the system's last error set when the drive cannot be opened.
  bool OpenDiskHandle(const std::string& path, driver::OpenMode mode);
  // Closes the disk handle (the volume lock goes with it).
  void CloseDisk();
  // As the main window closes: the disk handle closed and the extended mode
  // ended for the last device path.
  void Shutdown();

  const driver::Client& Disk() const { return disk_; }
  // Opened and closed by the formatter.
  driver::Client& FormatDrive() { return format_; }
  const DISK_GEOMETRY& DiskGeometry() const { return geometry_; }
  // The layout of the disk last opened, as its header and the drive give it.
  SectorLayout DiskLayout() const;

  VolumeInfo& DiskVolume() { return diskVolume_; }
  VolumeInfo& ImageVolume() { return imageVolume_; }
  const Sector& DiskHeader() const { return header_; }
  const Sector& DirectoryIndex() const { return index_; }
  // Whether the last open read sector 0, and whether it parsed.
  bool HeaderRead() const { return headerRead_; }
  bool VolumeParsed() const { return volumeParsed_; }

  ti99::DiskStatus DiskStatus() const { return status_; }
  void SetDiskStatus(ti99::DiskStatus status) { status_ = status; }

  // Set by the Abort buttons, cleared at the start of every long run.
  void RequestAbort() { abort_ = true; }
  void ClearAbort() { abort_ = false; }
  bool AbortRequested() const { return abort_; }

  bool Warnings() const { return warnings_; }
  void SetWarnings(bool on) { warnings_ = on; }

 private:
  // What both opens begin with: the state cleared, the disk handle afresh,
  // the drive's geometry asked and its row shown.
  bool OpenAndShowDrive(const std::string& path);
  // The header parsed; when it holds, the root index read and the volume
  // row shown.
  // The destination of a write shows why its index cannot be read; a disk
  // being read meets the sector again and says so there.
  bool TakeVolume(OpenMode mode, bool showIndexError = false);
  void KeepSizes();
  bool ReadHeaderSector(OpenMode mode);
  void ReadRootIndex(OpenMode mode, bool showError);
  std::uint32_t MappingTracks() const;
  bool LoadLogicalTrack(std::uint32_t c);
  bool ReadBytes(const driver::Client& drive, std::uint8_t* buffer, std::uint32_t size);

  CatalogRows& rows_;
  driver::Client disk_{""};
  driver::Client format_{""};
  std::string lastDevicePath_;
  DISK_GEOMETRY geometry_{};
  std::uint32_t sectorsPerTrack_ = 0;
  std::uint32_t bytesPerTrack_ = 0;
  std::uint32_t cylinders_ = 0;
  VolumeInfo diskVolume_;
  VolumeInfo imageVolume_;
  bool headerRead_ = false;
  bool volumeParsed_ = false;
  Sector header_{};
  Sector index_{};
  ti99::DiskStatus status_ = ti99::DiskStatus::None;
  TrackCache cache_;
  bool abort_ = false;
  bool warnings_ = true;
};

// The sectors of the disk last opened by a DriveLayer, through its track
// cache: what the catalog of a floppy reads.
class CachedDiskSectors final : public SectorSource {
 public:
  explicit CachedDiskSectors(DriveLayer& layer) : layer_(layer) {}
  bool ReadSector(std::uint32_t n, Sector& out) override { return layer_.GetCachedSector(n, out); }

 private:
  DriveLayer& layer_;
};

}  // namespace sx::ti99
