// A DriveSession holds one floppy drive for one piece of work (detecting the
// disk's format, copying it into an image file, writing a file onto it, or
// formatting it). It owns the driver switches it changes and puts every one
// back when it closes, whether the work succeeded or not. Failures are only
// recorded in the status; the session never shows anything.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "driver/client.h"
#include "driver/track_image.h"
#include "driver/track_pace.h"
#include "platform/device_buffer.h"
#include "platform/replacing_file.h"
#include "platform/win32_types.h"

namespace sx::driver {

enum class SessionStatus : int {
  Ok = 0,
  CannotAccessDisk = 1,
  DiskInUseByProcess = 2,
  DiskInUseByFileSystem = 3,
  CannotAccessFile = 4,
  ReadFailed = 5,
  WriteFailed = 6,
  FileWriteFailed = 7,
  FormatFailed = 8,      // text in the status text field
  FileSmallerThanDisk = 9,
  FileBiggerThanDisk = 10,
};

// The fixed text of a status; status 8 has none of its own (empty).
const char* SessionStatusText(SessionStatus status);
// 1 to 8.
bool IsFailure(SessionStatus status);
// 9 and 10.
bool IsWarning(SessionStatus status);

inline constexpr const char* kNotReadyText =
    "The device is not ready.\n\nThis usually means the drive door is open,\n"
    "the media is invalid (e.g. wrong density),\nor the media is damaged.";
inline constexpr const char* kFormatAllocationText = "Unable to allocate memory for the format.";

// How a session opens and works.
struct SessionOptions {
  // Begin extended access, naming the program to the driver by this client
  // tag; none: the session keeps to what the driver offers everyone.
  std::optional<std::uint32_t> extendedAccessTag = std::nullopt;
  bool allowDeduction = false;  // the driver may work out a uniform custom format
  bool customMode = false;      // the driver's custom-format mode
  // Selected at opening and released again when the session ends.
  std::optional<std::uint32_t> formatId = std::nullopt;
  bool slowStepRate = false;    // SetStepRate(15) around the drive work
  // Reads and writes tracks at the drive's pace (track_pace.h) rather than
  // each in one request from its first sector.
  bool drivePaced = false;
  TrackImage* image = nullptr;  // layout writer and reader; null: pass-through
};

// Windows drive type of a device path: "\\.\A:" is asked as "\\.\A:\".
UINT DriveTypeOf(const std::string& path);

class DriveSession {
 public:
  // The opening steps: extended access, the two switches, the error mode and
  // the format when one is given.
  explicit DriveSession(const std::string& devicePath, const SessionOptions& options = {});
  // Releases a format selected at opening, then closes.
  ~DriveSession();
  DriveSession(const DriveSession&) = delete;
  DriveSession& operator=(const DriveSession&) = delete;

  bool QueryGeometry();
  void SetGeometry(const DISK_GEOMETRY& geometry);
  bool PrepareTransfer(const std::string& imageFile, bool writingToDisk);
  bool OpenForFormat(std::uint32_t formatId);

  // Track index t is cylinder t / heads, head t % heads.
  std::uint32_t CurrentTrack();
  // True exactly when the status is 0.
  bool SeekTrack(std::uint32_t track);

  // One track at the current position; true while the transfer may go on.
  bool ReadTrackToFile(int layoutType, bool skipBadSectors, bool markBadSectors);
  bool WriteTrackFromFile(int layoutType);
  bool FormatTrack(std::uint32_t formatId, std::uint32_t cylinder, std::uint32_t head);

  std::string StatusText() const;
  // May run more than once; every run restores the driver switches.
  void CloseSession();

  SessionStatus Status() const { return status_; }
  const std::string& DevicePath() const { return devicePath_; }
  const DISK_GEOMETRY& Geometry() const { return geometry_; }
  UINT DriveType() const { return driveType_; }
  std::uint32_t BytesPerTrack() const { return bytesPerTrack_; }
  std::uint32_t BytesPerSector() const { return bytesPerSector_; }
  std::uint32_t SectorsPerTrack() const { return sectorsPerTrack_; }
  std::uint32_t Tracks() const { return tracks_; }
  std::uint32_t TracksDone() const { return tracksDone_; }
  bool EndOfData() const { return endOfData_; }
  bool FormatSelectedAtOpening() const { return formatSelectedAtOpening_; }
  bool SavedDeduction() const { return savedDeduction_; }
  bool SavedCustomMode() const { return savedCustomMode_; }
  // Sectors that could not be read and were stored as the buffer held them
  // (0xFF when marking), counted over the session's life.
  std::uint32_t UnreadableSectors() const { return unreadableSectors_; }
  bool Prepared() const { return device_.Held(); }
  // The system error of the geometry request that failed, else 0.
  DWORD GeometryError() const { return geometryError_; }
  // The system error of the last track read or write that failed, or of a
  // release that failed; 0 if none.
  DWORD DiskError() const { return diskError_; }
  // Whether the drive, on being released, reported that it could not keep
  // what was written or formatted.
  bool ReleaseFailed() const { return releaseFailed_; }
  // Reading: the tracks the image put in place holds (0 when none was, or
  // when it could not be put in place).
  std::uint32_t TracksInImage() const { return imageInPlace_ ? tracksDone_ : 0; }
  // Reading: the work reached the end of the image, so that it may replace
  // an existing file; otherwise what was read is kept beside one.
  void SetImageComplete(bool complete) { imageComplete_ = complete; }
  // Reading: where the image was put (the file's own name, or the partial
  // name beside an existing file); empty when nowhere.
  const std::string& ImagePath() const { return imagePath_; }
  // Reading: the image did not take the file's name, which an existing file
  // keeps.
  bool ImageKeptAside() const { return imageInPlace_ && imagePath_ != imageName_; }

 private:
  void DeriveFields(bool fromGeometry);
  // The track at the current position in one read, sector by sector over
  // what that cannot read when skipping bad sectors.
  bool ReadWholeTrack(int layoutType, bool skipBadSectors, bool markBadSectors);
  // The track at `track` in the pacer's pieces; nothing when the pacer has
  // none for it (`paced` false).
  bool ReadPacedTrack(std::uint32_t track, int layoutType, bool skipBadSectors,
                      bool markBadSectors, bool& paced);
  // `piece` of `track` and the whole of the next track in one request, the
  // next kept for its turn; false, with nothing kept, when it did not all
  // come.
  bool ReadChained(std::uint32_t track, const TrackPiece& piece);
  // The next head's track read with the last one, handed to the image.
  bool WriteHeldTrack(std::uint32_t track, int layoutType);
  bool StoreTrack(std::uint32_t track, int layoutType);
  bool WritePacedTrack(std::uint32_t track, std::uint32_t bytes, bool& paced);
  // One request of a track: reads (or writes) `piece` of track `track`
  // through the track buffer, `timed` for the pacer (the sector-by-sector
  // reads over a bad sector are not the pace).
  bool MovePiece(std::uint32_t track, const TrackPiece& piece, bool writing, DWORD& moved,
                 bool timed = true);
  bool AllocateTrackBuffer();
  bool AdvancePosition(std::int64_t bytes);
  TrackImageContext Context() const;
  void SlowStepRate();
  void RestoreSlowStepRate();
  // FSCTL_LOCK_VOLUME; false with `failure` set when refused.
  bool LockVolume(SessionStatus& failure);
  void CloseDevice();
  void CloseImageFile();

  SessionStatus status_ = SessionStatus::Ok;
  std::string statusText_;  // status 8, at most 255 characters
  std::string devicePath_;
  bool savedDeduction_ = false;
  bool savedCustomMode_ = false;
  UINT savedErrorMode_ = 0;
  bool formatSelectedAtOpening_ = false;
  // The driver's switches go on query handles of their own, as they always
  // have; the drive's work on the handle the session holds.
  Client drive_;
  Client device_;
  UINT driveType_ = 0;
  DISK_GEOMETRY geometry_{};
  std::uint32_t bytesPerTrack_ = 0;
  std::uint32_t bytesPerSector_ = 0;
  std::uint32_t sectorsPerTrack_ = 0;
  std::uint32_t tracks_ = 0;
  std::uint32_t tracksDone_ = 0;
  bool writingToDisk_ = false;
  HANDLE file_ = nullptr;
  bool endOfData_ = false;
  platform::DeviceBuffer trackBuffer_;
  std::unique_ptr<TrackPacer> pacer_;
  // The next head's track, read with this one in one request, until it is
  // asked for.
  platform::DeviceBuffer chainBuffer_;
  std::optional<std::uint32_t> heldTrack_;
  std::optional<std::uint32_t> lastAsked_;  // the track the last read was for

  SessionOptions options_;
  std::uint32_t unreadableSectors_ = 0;
  // The image being read from the disk, put in place when the session closes.
  platform::ReplacingFile output_;
  bool changesDisk_ = false;  // the device handle writes or formats
  bool releaseFailed_ = false;
  bool imageInPlace_ = false;
  bool imageComplete_ = false;
  std::string imageName_;
  std::string imagePath_;
  DWORD geometryError_ = ERROR_SUCCESS;
  DWORD diskError_ = ERROR_SUCCESS;
};

// The opening as a function, for callers that keep the session on the heap.
std::unique_ptr<DriveSession> OpenSession(const std::string& devicePath,
                                          const SessionOptions& options = {});

// What the driver finds on the disk in the drive: a session opened with
// `options` for nothing but the geometry query, in which the driver
// identifies the disk. None when the query fails.
std::optional<DISK_GEOMETRY> DetectGeometry(const std::string& devicePath,
                                            const SessionOptions& options);

}  // namespace sx::driver
