/*
 * Copies a disk to or from an image file track by track, or formats it, and puts the driver's
 * settings back afterwards. The constructor changes the settings through drive_; the geometry
 * calls then fix the sizes that PrepareTransfer builds its buffer and pacer from. Each track call
 * works on the track at device_'s current position. With a pacer a track moves in planned pieces,
 * else in one request. status_ links the calls: once it is not Ok, reads and writes of tracks
 * refuse to go on. CloseSession, also run by the destructor, releases the drive, restores the
 * settings and settles the image.
 */
#include "driver/session.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <utility>

#include "driver/requests.h"
#include "platform/device_io.h"

namespace sx::driver {
namespace {

using platform::Io;

constexpr std::size_t kFormatRecordSize = 106;
constexpr std::size_t kStatusTextSize = 256;

// CreateFileA reports failure as INVALID_HANDLE_VALUE while an unused member is null; both count
// as no handle.
bool Valid(HANDLE h) { return h != nullptr && h != INVALID_HANDLE_VALUE; }

// The handle becomes null, so a second call closes nothing.
void CloseQuietly(HANDLE& h) {
  if (Valid(h)) Io().CloseHandle(h);
  h = nullptr;
}

// The image file a write puts onto the disk.
HANDLE OpenImageForReading(const std::string& path) {
  // Sharing for reading only means the open fails while another program has the image open for
  // writing, and none can open it for writing during the transfer.
  HANDLE h = Io().CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL);
  // Failure becomes null, so that callers can test the handle with a plain `!`.
  return Valid(h) ? h : nullptr;
}

}  // namespace

const char* SessionStatusText(SessionStatus status) {
  switch (status) {
    case SessionStatus::Ok: return "The drive and media are OK.";
    case SessionStatus::CannotAccessDisk: return "The disk could not be accessed.";
    case SessionStatus::DiskInUseByProcess:
      return "The disk is in use by another process and could not be accessed.";
    case SessionStatus::DiskInUseByFileSystem:
      return "The disk is in use by the filing system and could not be accessed.";
    case SessionStatus::CannotAccessFile: return "The file could not be accessed.";
    case SessionStatus::ReadFailed: return "Failed to read from the disk.";
    case SessionStatus::WriteFailed: return "Failed to write to the disk.";
    case SessionStatus::FileWriteFailed: return "Failed to write to the file.";
    // A format failure has no fixed text; StatusText() gives the one FormatTrack stored.
    case SessionStatus::FormatFailed: return "";
    case SessionStatus::FileSmallerThanDisk:
      return "The file is smaller than the disk - not all of the disk has been written.";
    case SessionStatus::FileBiggerThanDisk:
      return "The file is bigger than the disk - some data has been ignored.";
  }
  return "";
}

// Rests on the numbering of SessionStatus: a value added inside or before the range 1 to 8 changes
// what counts as a failure.
bool IsFailure(SessionStatus status) {
  const int v = static_cast<int>(status);
  return v >= 1 && v <= 8;
}

bool IsWarning(SessionStatus status) {
  return status == SessionStatus::FileSmallerThanDisk || status == SessionStatus::FileBiggerThanDisk;
}

// GetDriveTypeA expects a root that ends in a backslash, so "\\.\A:" is asked as "\\.\A:\". Other
// paths, and one that already ends in a backslash, are passed unchanged.
UINT DriveTypeOf(const std::string& path) {
  if (path.size() >= 2 && path[0] == '\\' && path[1] == '\\' && path.back() != '\\')
    return Io().GetDriveTypeA((path + '\\').c_str());
  return Io().GetDriveTypeA(path.c_str());
}

std::unique_ptr<DriveSession> OpenSession(const std::string& devicePath,
                                          const SessionOptions& options) {
  return std::make_unique<DriveSession>(devicePath, options);
}

std::optional<DISK_GEOMETRY> DetectGeometry(const std::string& devicePath,
                                            const SessionOptions& options) {
  DriveSession session(devicePath, options);
  if (!session.QueryGeometry()) return std::nullopt;
  return session.Geometry();
}

DriveSession::DriveSession(const std::string& devicePath, const SessionOptions& options)
    : devicePath_(devicePath), drive_(devicePath), device_(devicePath), options_(options) {
  // options_ is the session's own copy, so filling in the default image leaves the caller's
  // options alone.
  if (!options_.image) options_.image = &PassThroughTrackImage();
  if (options_.extendedAccessTag) drive_.BeginExtendedAccess(*options_.extendedAccessTag);
  // Each of these requests answers with the setting it found, which is kept for CloseSession to
  // send back.
  savedDeduction_ = drive_.SetFormatDeduction(options_.allowDeduction);
  savedCustomMode_ = drive_.SetCustomFormatMode(options_.customMode);
  // Keeps the system from putting up its own message box when a drive has no disk. The mode holds
  // for the whole process until CloseSession restores it.
  savedErrorMode_ = Io().SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
  if (options_.formatId) {
    // Makes OpenForFormat and CloseSession leave the selection alone, so that it lasts for the
    // whole life of the session.
    formatSelectedAtOpening_ = true;
    drive_.SelectFormat(*options_.formatId);
  }
}

// The format selected by the constructor is released here and not in CloseSession, which may run
// earlier, after a failed opening.
DriveSession::~DriveSession() {
  if (formatSelectedAtOpening_) drive_.ReleaseFormat();
  CloseSession();
}

void DriveSession::SlowStepRate() {
  if (options_.slowStepRate) device_.SetStepRate(kSlowStepRate);
}

void DriveSession::RestoreSlowStepRate() {
  if (options_.slowStepRate) device_.RestoreStepRate();
}

// A track is one head's side of one cylinder: 80 cylinders, 2 heads and 18 sectors of 512 bytes
// give 9216 bytes per track and 160 tracks. Without a geometry the sizes become 0, which
// CurrentTrack and ReadWholeTrack test before they divide.
void DriveSession::DeriveFields(bool fromGeometry) {
  if (!fromGeometry) {
    bytesPerTrack_ = bytesPerSector_ = sectorsPerTrack_ = tracks_ = 0;
    return;
  }
  bytesPerSector_ = geometry_.BytesPerSector;
  sectorsPerTrack_ = geometry_.SectorsPerTrack;
  bytesPerTrack_ = sectorsPerTrack_ * bytesPerSector_;
  tracks_ = static_cast<std::uint32_t>(geometry_.Cylinders.QuadPart) * geometry_.TracksPerCylinder;
}

bool DriveSession::AllocateTrackBuffer() { return trackBuffer_.Assign(bytesPerTrack_); }

bool DriveSession::QueryGeometry() {
  // Declared first, the step rate comes back after the probe's handle closes.
  const StepRate slow(device_, options_.slowStepRate);
  driveType_ = DriveTypeOf(devicePath_);
  const bool cd = driveType_ == DRIVE_CDROM;
  // Without a held drive, the medium is loaded on one handle and the
  // geometry asked on another.
  Client probe(devicePath_);
  // Being a reference, `asked` still stands for the probe after it is closed and opened again in
  // another mode below.
  const Client& asked = device_.Held() ? device_ : probe;
  // The open may fail: a probe that holds nothing sends its requests on query handles instead.
  if (!device_.Held()) probe.Open(OpenMode::ReadDirect);
  // Neither answer is looked at; the geometry reply alone decides the result.
  asked.LoadMedia();
  asked.CheckVerify();
  if (!device_.Held()) {
    probe.Close();
    probe.Open(cd ? OpenMode::ReadSharedWithReaders : OpenMode::Bare);
  }
  const std::optional<DISK_GEOMETRY> reply = cd ? asked.CdDriveGeometry() : asked.DriveGeometry();
  // Taken before the probe closes, as closing could replace the thread's last error.
  geometryError_ = reply ? ERROR_SUCCESS : asked.LastError();
  probe.Close();
  if (reply) geometry_ = *reply;
  DeriveFields(reply.has_value());
  return reply.has_value();
}

// Takes a geometry from the caller instead of the drive. The derived sizes must be set before the
// buffer, which is one track long; PrepareTransfer allocates it again and checks the result.
void DriveSession::SetGeometry(const DISK_GEOMETRY& geometry) {
  geometry_ = geometry;
  DeriveFields(true);
  AllocateTrackBuffer();
}

// Needs the geometry set beforehand, since the pacer and the track buffer take their sizes from
// it. On success the device is open and locked and file_ is the image, ready for the first track.
bool DriveSession::PrepareTransfer(const std::string& imageFile, bool writingToDisk) {
  writingToDisk_ = writingToDisk;
  tracksDone_ = 0;
  pacer_.reset();
  // A track held, or a number remembered, from an earlier transfer must not be taken for one of
  // this transfer.
  heldTrack_.reset();
  lastAsked_.reset();
  if (options_.drivePaced) {
    pacer_ = std::make_unique<TrackPacer>(geometry_.TracksPerCylinder, sectorsPerTrack_,
                                          bytesPerSector_);
    pacer_->ReportsAll();
  }
  imageInPlace_ = false;
  imageComplete_ = false;
  imageName_ = imageFile;
  imagePath_.clear();
  endOfData_ = false;
  if (!AllocateTrackBuffer()) return false;

  // Each chain below stops at its first failing step and leaves the reason here. LockVolume fills
  // it in by itself, which is why its branch is empty.
  SessionStatus failure = SessionStatus::Ok;
  SlowStepRate();
  if (!writingToDisk) {
    // The file comes last: an existing image is replaced only by a read that
    // holds the drive, and only once a track of it is in the new file.
    if (!device_.Open(OpenMode::Read)) {
      failure = SessionStatus::CannotAccessDisk;
    } else if (!LockVolume(failure)) {
    } else if (!output_.Create(imageFile, FILE_SHARE_READ)) {
      failure = SessionStatus::CannotAccessFile;
    } else {
      file_ = output_.Handle();
    }
  } else {
    // Here the image comes first, so a missing file is reported before the device is opened for
    // writing.
    file_ = OpenImageForReading(imageFile);
    if (!file_) {
      failure = SessionStatus::CannotAccessFile;
    } else if (!device_.Open(OpenMode::WriteTracks)) {
      failure = SessionStatus::CannotAccessDisk;
    } else {
      // Tells CloseDevice that a failed close may mean lost tracks.
      changesDisk_ = true;
      LockVolume(failure);
    }
  }
  if (failure != SessionStatus::Ok) {
    // CloseSession can set status_ itself while it closes the device or the image, so the reason
    // for the failed opening is stored after it.
    CloseSession();
    status_ = failure;
    return false;
  }
  return true;
}

bool DriveSession::OpenForFormat(std::uint32_t formatId) {
  tracksDone_ = 0;
  SlowStepRate();
  // A format chosen by the constructor takes precedence over `formatId`.
  if (!formatSelectedAtOpening_) drive_.SelectFormat(formatId);
  // CloseSession switches this on again.
  drive_.SetFormatTimeSwitch(false);

  // The dismount must follow the lock: the locked volume keeps the file system from mounting the
  // disk again while its tracks are laid down.
  SessionStatus failure = SessionStatus::Ok;
  changesDisk_ = device_.Open(OpenMode::Format);
  if (!changesDisk_)
    failure = SessionStatus::CannotAccessDisk;
  else if (!LockVolume(failure)) {
  } else if (!device_.DismountVolume())
    failure = SessionStatus::DiskInUseByFileSystem;
  if (failure != SessionStatus::Ok) {
    CloseSession();
    status_ = failure;
    return false;
  }
  return true;
}

bool DriveSession::LockVolume(SessionStatus& failure) {
  if (device_.LockVolume()) return true;
  // Only a lock held elsewhere means the disk is in use; any other refusal
  // is the drive's own.
  switch (device_.LastError()) {
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
    case ERROR_DRIVE_LOCKED:
    case ERROR_BUSY: failure = SessionStatus::DiskInUseByProcess; break;
    default: failure = SessionStatus::CannotAccessDisk; break;
  }
  return false;
}

// The device's position, not a counter, says which track comes next: with 9216 bytes to a track,
// offset 27648 is track 3, and an offset inside a track rounds down. A path that lets the transfer
// go on must therefore leave the position at the start of the next track.
std::uint32_t DriveSession::CurrentTrack() {
  const std::uint64_t offset = device_.Position();
  // No geometry yet: every position is track 0.
  if (bytesPerTrack_ == 0) return 0;
  return static_cast<std::uint32_t>(offset / bytesPerTrack_);
}

bool DriveSession::SeekTrack(std::uint32_t track) {
  // Widened before multiplying, as the byte offset on a large disk does not fit 32 bits.
  device_.Seek(static_cast<std::uint64_t>(track) * bytesPerTrack_);
  return status_ == SessionStatus::Ok;
}

bool DriveSession::AdvancePosition(std::int64_t bytes) {
  device_.Advance(bytes);
  return status_ == SessionStatus::Ok;
}

TrackImageContext DriveSession::Context() const { return TrackImageContext{file_, geometry_}; }

// Tries three ways in turn: a track already in memory from a chained read, a paced read, and one
// request for the whole track.
bool DriveSession::ReadTrackToFile(int layoutType, bool skipBadSectors, bool markBadSectors) {
  if (status_ != SessionStatus::Ok) {
    status_ = SessionStatus::ReadFailed;
    return false;
  }
  // The paced paths place sectors by their offset in the track, so the buffer must be exactly one
  // track long.
  if (pacer_ && bytesPerTrack_ == trackBuffer_.size()) {
    const std::uint32_t track = CurrentTrack();
    // Taking the number out clears it, so a held track serves the very next call or is dropped.
    const std::optional<std::uint32_t> held = std::exchange(heldTrack_, std::nullopt);
    const std::optional<std::uint32_t> last = std::exchange(lastAsked_, track);
    // Once track 4 has been read chained, 5 is held and the position is at track 5, so the next
    // call is served without the disk.
    if (held == track) return WriteHeldTrack(track, layoutType);
    // A layout that takes the tracks in another order than the disk's (one
    // side only, the sides swapped) would have the next head read twice.
    if (held || (last && *last + 1 != track)) pacer_->StopChaining();
    bool paced = false;
    const bool goOn = ReadPacedTrack(track, layoutType, skipBadSectors, markBadSectors, paced);
    if (paced) return goOn;
    // No plan was made. ReadPacedTrack has put the position back at the track's start, where the
    // whole-track read begins.
    pacer_->Lost();
  }
  return ReadWholeTrack(layoutType, skipBadSectors, markBadSectors);
}

// The track buffer into the image as track `track`, the progress past it.
bool DriveSession::StoreTrack(std::uint32_t track, int layoutType) {
  // The pieces may have ended anywhere in the track, or the track came from memory, so the
  // position is set for the next CurrentTrack().
  SeekTrack(track + 1);
  std::uint32_t accounted = 0;
  if (!options_.image->Write(Context(), layoutType, track, 0, trackBuffer_.data(), bytesPerTrack_,
                             accounted) ||
      accounted != bytesPerTrack_) {
    status_ = SessionStatus::FileWriteFailed;
    return false;
  }
  ++tracksDone_;
  return true;
}

bool DriveSession::WriteHeldTrack(std::uint32_t track, int layoutType) {
  // ReadChained left this track in the second half of the chain buffer.
  std::memcpy(trackBuffer_.data(), chainBuffer_.data() + bytesPerTrack_, bytesPerTrack_);
  return StoreTrack(track, layoutType);
}

// Reads a piece that ends with its track, and all of the next track, in one request. With 18
// sectors of 512 bytes, a piece of 12 from sector 6 starts at offset 3072 and the request is 30
// sectors, 15360 bytes, ending at 18432: exactly two tracks. False leaves the piece to be read in
// the ordinary way.
bool DriveSession::ReadChained(std::uint32_t track, const TrackPiece& piece) {
  if (chainBuffer_.size() != 2u * bytesPerTrack_ && !chainBuffer_.Assign(2u * bytesPerTrack_))
    return false;
  const std::uint64_t at = std::uint64_t{piece.first} * bytesPerSector_;
  SeekTrack(track);
  AdvancePosition(static_cast<std::int64_t>(at));
  const DWORD size = (piece.count + sectorsPerTrack_) * bytesPerSector_;
  const std::uint64_t start = platform::ElapsedMicros();
  const Transfer read = device_.Read({chainBuffer_.data() + at, size});
  const std::uint64_t end = platform::ElapsedMicros();
  // Anything short of the whole run is read again as the plan has it: the
  // next head's track in its turn.
  if (!read.ok || read.done != size) return false;
  // The difference is unsigned, so a clock that did not move forward is given as 0 rather than
  // wrapping to a huge time.
  pacer_->Took({piece.first, piece.count + sectorsPerTrack_}, end > start ? end - start : 0, true);
  // Only the piece goes to the track buffer; the next track stays in the chain buffer until
  // WriteHeldTrack takes it.
  std::memcpy(trackBuffer_.data() + at, chainBuffer_.data() + at, std::size_t{piece.count} * bytesPerSector_);
  heldTrack_ = track + 1;
  return true;
}

// Moves one piece between the disk and its own place in the track buffer: sector 6 of 512 bytes
// lies at offset 3072 in both. True means only that the request went through, so the caller must
// compare `moved` with the size of the piece.
bool DriveSession::MovePiece(std::uint32_t track, const TrackPiece& piece, bool writing,
                             DWORD& moved, bool timed) {
  const std::uint64_t at = std::uint64_t{piece.first} * bytesPerSector_;
  SeekTrack(track);
  AdvancePosition(static_cast<std::int64_t>(at));
  const std::span<std::uint8_t> bytes(trackBuffer_.data() + at, piece.count * bytesPerSector_);
  const std::uint64_t start = platform::ElapsedMicros();
  const Transfer t = writing ? device_.Write(bytes) : device_.Read(bytes);
  const std::uint64_t end = platform::ElapsedMicros();
  moved = t.done;
  // A request that failed says nothing of the pace: it searched.
  if (t.ok && timed) pacer_->Took(piece, end > start ? end - start : 0);
  // The callers read the error through LastError(), and the calls since the transfer may have
  // replaced it.
  device_.SetLastError(t.error);
  return t.ok;
}

// The result counts only when `paced` comes back true; otherwise nothing was read or stored and
// the caller must read the track another way.
bool DriveSession::ReadPacedTrack(std::uint32_t track, int layoutType, bool skipBadSectors,
                                  bool markBadSectors, bool& paced) {
  std::vector<TrackPiece> pieces = pacer_->Plan(device_, track);
  paced = !pieces.empty();
  if (!paced) {
    SeekTrack(track);
    return false;
  }
  // Marks sectors already dealt with, not sectors read well: a failed piece is marked too, so that
  // a new order does not ask for it again, and `failed` keeps it for the sector pass.
  std::vector<bool> moved(sectorsPerTrack_, false);
  std::vector<TrackPiece> failed;
  bool behind = false;
  // A first piece that runs to the track's end runs on through the next
  // head's track when the pacer says the two turn in number order.
  if (pacer_->ChainsHeads(track) && track + 1 < tracks_ &&
      pieces[0].first + pieces[0].count == sectorsPerTrack_ && ReadChained(track, pieces[0])) {
    // The chained read has covered the first piece, so it is marked and taken out of the plan.
    for (std::uint32_t s = pieces[0].first; s < sectorsPerTrack_; ++s) moved[s] = true;
    pieces.erase(pieces.begin());
  }
  for (std::size_t k = 0; k < pieces.size(); ++k) {
    const TrackPiece piece = pieces[k];
    DWORD n = 0;
    if (!MovePiece(track, piece, false, n)) {
      diskError_ = device_.LastError();
      if (!skipBadSectors) {
        status_ = SessionStatus::ReadFailed;
        return false;
      }
      failed.push_back(piece);
    } else if (n != piece.count * bytesPerSector_) {
      // Short of the disk's end: the track as a whole says what is there.
      SeekTrack(track);
      // The whole-track read starts over from the first sector and does its own storing, so the
      // pieces read so far and any held track are given up.
      heldTrack_.reset();
      pacer_->Lost();
      return ReadWholeTrack(layoutType, skipBadSectors, markBadSectors);
    }
    for (std::uint32_t s = piece.first; s < piece.first + piece.count; ++s) moved[s] = true;
    // Fallen behind: the rest of the track in number order.
    if (pacer_->Behind() && !behind) {
      behind = true;
      // Keeps the pieces done so far and replaces the rest by what is still unmarked. The loop
      // checks the size anew on each pass, and `behind` lets this happen once per track.
      pieces.resize(k + 1);
      for (const TrackPiece& rest : Unmoved(moved)) pieces.push_back(rest);
    }
  }
  // Sector by sector over what could not be read, as a whole-track read
  // that failed is: an unreadable sector stays as the buffer holds it and
  // is counted.
  if (!failed.empty()) pacer_->Lost();
  for (const TrackPiece& piece : failed) {
    for (std::uint32_t s = piece.first; s < piece.first + piece.count; ++s) {
      std::uint8_t* sector = trackBuffer_.data() + std::size_t{s} * bytesPerSector_;
      // Clears out the bytes of an earlier track, which would otherwise reach the image as this
      // sector's contents.
      std::memset(sector, 0xFF, bytesPerSector_);
      DWORD m = 0;
      // Untimed, since a retry of one sector says nothing of the drive's pace.
      if (!MovePiece(track, {s, 1}, false, m, false)) {
        ++unreadableSectors_;
        // A failed read may have put some bytes into the sector; marking overwrites them.
        if (markBadSectors) std::memset(sector, 0xFF, bytesPerSector_);
      } else if (m == 0) {
        // A read that succeeds with no bytes is the end of the disk. The track is still stored
        // below, and the status makes the next call refuse.
        endOfData_ = true;
        status_ = SessionStatus::ReadFailed;
      }
    }
  }
  return StoreTrack(track, layoutType);
}

bool DriveSession::ReadWholeTrack(int layoutType, bool skipBadSectors, bool markBadSectors) {
  const std::uint32_t track = CurrentTrack();
  std::uint8_t* buffer = trackBuffer_.data();
  const std::uint32_t bufferSize = static_cast<std::uint32_t>(trackBuffer_.size());

  const Transfer whole = device_.Read({buffer, std::min(bytesPerTrack_, bufferSize)});
  const bool readOk = whole.ok;
  DWORD n = whole.done;
  if (!readOk) {
    diskError_ = whole.error;
    if (!skipBadSectors) {
      status_ = SessionStatus::ReadFailed;
      return false;
    }
    // Whatever a failed request moved is not counted, so the sector loop below begins at sector 0.
    n = 0;
  }
  if (readOk && n == 0 && !skipBadSectors) {
    endOfData_ = true;
    status_ = SessionStatus::ReadFailed;
    return false;
  }

  std::uint32_t accounted = 0;
  // Stores what the first read gave, from the start of the track; the loop further down adds the
  // remaining sectors one at a time.
  if (!options_.image->Write(Context(), layoutType, track, 0, buffer, n, accounted) ||
      accounted != n) {
    status_ = SessionStatus::FileWriteFailed;
    return false;
  }
  if (n == bytesPerTrack_) {
    ++tracksDone_;
    return true;
  }
  if (!skipBadSectors) {
    endOfData_ = true;
    status_ = SessionStatus::ReadFailed;
    // Part of the track is in the file, and counting it keeps CloseImageFile from abandoning the
    // image.
    ++tracksDone_;
    return false;
  }

  // Sector by sector over the rest of the track. An unreadable sector is
  // stored as the buffer holds it and counted; only the end of the disk
  // (a read that returns nothing) or a failing file ends the transfer.
  const std::uint32_t bytesPerSector = std::min(bytesPerSector_, bufferSize);
  // Starts after the whole sectors already stored: 5120 bytes at 512 a sector give sector 10. With
  // a sector size of 0 the loop does not run.
  for (std::uint32_t s = bytesPerSector_ ? n / bytesPerSector_ : sectorsPerTrack_;
       s < sectorsPerTrack_; ++s) {
    std::memset(buffer, 0xFF, bytesPerSector);
    const Transfer sector = device_.Read({buffer, bytesPerSector});
    DWORD m = sector.done;
    if (!sector.ok) {
      m = 0;
      ++unreadableSectors_;
      if (markBadSectors) std::memset(buffer, 0xFF, bytesPerSector);
    } else if (m == 0) {
      endOfData_ = true;
      status_ = SessionStatus::ReadFailed;
    }
    // Brings the position to the next sector however much was read: a full read of 512 bytes moves
    // it by 0, a failed one by 512.
    AdvancePosition(static_cast<std::int64_t>(bytesPerSector_) - static_cast<std::int64_t>(m));
    if (!options_.image->Write(Context(), layoutType, track, s, buffer, bytesPerSector,
                               accounted) ||
        accounted != bytesPerSector) {
      endOfData_ = true;
      status_ = SessionStatus::ReadFailed;
      ++tracksDone_;
      return false;
    }
  }
  ++tracksDone_;
  return true;
}

bool DriveSession::WriteTrackFromFile(int layoutType) {
  if (status_ != SessionStatus::Ok) {
    status_ = SessionStatus::ReadFailed;
    return false;
  }
  const std::uint32_t track = CurrentTrack();
  std::uint8_t* buffer = trackBuffer_.data();
  const std::uint32_t count = std::min(bytesPerTrack_, static_cast<std::uint32_t>(trackBuffer_.size()));
  std::uint32_t n = 0;
  if (!options_.image->Read(Context(), layoutType, track, buffer, count, n)) {
    // The file could not be read, which is no shorter file: a failure.
    status_ = SessionStatus::CannotAccessFile;
    return false;
  }
  // An image that ends exactly on a track boundary shows up here, at the first track it has no
  // data for.
  if (n == 0) {
    endOfData_ = true;
    status_ = SessionStatus::FileSmallerThanDisk;
    return false;
  }
  // Keeps the count within the buffer, whatever the image reported.
  n = std::min(n, count);
  if (pacer_ && n == bytesPerTrack_) {
    bool paced = false;
    const bool ok = WritePacedTrack(track, n, paced);
    if (paced) return ok;
    pacer_->Lost();
  }
  // The drive takes whole sectors only: a file ending inside a sector has
  // that sector's rest written as zeros, and the file is still short.
  DWORD whole = n;
  // With 512-byte sectors and 1300 bytes left, 1536 are written, the last 236 of them zeros.
  // `count` caps the rounding at the end of the buffer.
  if (bytesPerSector_ > 0 && n % bytesPerSector_ != 0) {
    whole = std::min(count, (n / bytesPerSector_ + 1) * bytesPerSector_);
    std::memset(buffer + n, 0, whole - n);
  }
  const Transfer written = device_.Write({buffer, whole});
  if (!written.ok || written.done < whole) {
    diskError_ = device_.LastError();
    status_ = SessionStatus::WriteFailed;
    return false;
  }
  ++tracksDone_;
  if (n == bytesPerTrack_) return true;
  // All the file had is on the disk; the warning status stops the calls that follow.
  status_ = SessionStatus::FileSmallerThanDisk;
  return false;
}

// As in ReadPacedTrack, the result counts only when `paced` is true. A piece that fails or comes
// up short ends the transfer at once, as writes have no pass over single sectors.
bool DriveSession::WritePacedTrack(std::uint32_t track, std::uint32_t bytes, bool& paced) {
  std::vector<TrackPiece> pieces = pacer_->Plan(device_, track);
  paced = !pieces.empty();
  if (!paced) {
    SeekTrack(track);
    return false;
  }
  std::vector<bool> moved(sectorsPerTrack_, false);
  bool behind = false;
  for (std::size_t k = 0; k < pieces.size(); ++k) {
    DWORD written = 0;
    if (!MovePiece(track, pieces[k], true, written) || written < pieces[k].count * bytesPerSector_) {
      diskError_ = device_.LastError();
      status_ = SessionStatus::WriteFailed;
      return false;
    }
    for (std::uint32_t s = pieces[k].first; s < pieces[k].first + pieces[k].count; ++s) moved[s] = true;
    if (pacer_->Behind() && !behind) {
      behind = true;
      // The remaining pieces are replaced by the sectors not yet written, in number order, once
      // per track.
      pieces.resize(k + 1);
      for (const TrackPiece& rest : Unmoved(moved)) pieces.push_back(rest);
    }
  }
  // The last piece need not end the track, so the position is set for the next call.
  SeekTrack(track + 1);
  ++tracksDone_;
  return bytes == bytesPerTrack_;  // the caller passes whole tracks only
}

bool DriveSession::FormatTrack(std::uint32_t formatId, std::uint32_t cylinder, std::uint32_t head) {
  // The trailing parentheses zero the record, so bytes not filled in below go out as 0. Without an
  // exception a failed allocation can be reported through the status.
  std::unique_ptr<std::uint8_t[]> record(new (std::nothrow) std::uint8_t[kFormatRecordSize]());
  if (!record) {
    statusText_ = kFormatAllocationText;
    status_ = SessionStatus::FormatFailed;
    return false;
  }
  FORMAT_EX_PARAMETERS ex{};
  ex.MediaType = static_cast<MEDIA_TYPE>(formatId);
  ex.StartCylinderNumber = ex.EndCylinderNumber = cylinder;
  ex.StartHeadNumber = ex.EndHeadNumber = head;
  bool ok;
  if (formatId == kSectorListFormat) {
    ex.FormatGapLength = kSectorListGap;
    ex.SectorsPerTrack = kSectorListSectors;
    // Copies only the fixed fields ahead of the sector list, which is then written straight into
    // the larger record.
    std::memcpy(record.get(), &ex, offsetof(FORMAT_EX_PARAMETERS, SectorNumber));
    const std::vector<std::uint16_t> order = SectorListOrder(cylinder);
    std::uint8_t* list = record.get() + offsetof(FORMAT_EX_PARAMETERS, SectorNumber);
    for (std::size_t i = 0; i < order.size(); ++i) {
      // Each number takes two bytes, the low one first: 18 is stored as 18, 0.
      list[2 * i] = static_cast<std::uint8_t>(order[i]);
      list[2 * i + 1] = static_cast<std::uint8_t>(order[i] >> 8);
    }
    // Must stay within kFormatRecordSize: 40 sectors give 106 bytes, the whole record.
    const DWORD size = 2 * kSectorListSectors + 26;
    ok = device_.FormatTracksEx({record.get(), size});
  } else {
    ok = device_.FormatTracks(formatId, cylinder, cylinder, head, head);
  }
  if (ok) {
    ++tracksDone_;
    return true;
  }
  // The error must still be that of the format request, both here and for SystemErrorString, so no
  // system call may come in between.
  if (device_.LastError() == ERROR_NOT_READY) {
    statusText_ = kNotReadyText;
  } else {
    statusText_ = SystemErrorString(kStatusTextSize);
  }
  status_ = SessionStatus::FormatFailed;
  return false;
}

std::string DriveSession::StatusText() const {
  if (status_ == SessionStatus::FormatFailed) return statusText_;
  return SessionStatusText(status_);
}

void DriveSession::CloseDevice() {
  if (!device_.Held()) return;
  // The unlock goes on the held handle, so it has to come before the close.
  device_.UnlockVolume();
  // A drive that keeps writes until it is released reports then what it
  // could not keep: the disk does not hold the tracks, whatever went before.
  if (!device_.Close() && changesDisk_) {
    releaseFailed_ = true;
    diskError_ = device_.LastError();
    // An earlier failure stays as the cause; Ok or a warning gives way to the lost writes.
    if (!IsFailure(status_)) status_ = SessionStatus::WriteFailed;
  }
  changesDisk_ = false;
}

void DriveSession::CloseImageFile() {
  if (output_.Open()) {
    // The handle belongs to output_, which closes it, so file_ only forgets it here.
    file_ = nullptr;
    // Nothing read, nothing replaced: an existing image stays as it was.
    if (tracksDone_ == 0) {
      output_.Abandon();
      return;
    }
    // Only a whole image costs an existing file its contents.
    imageInPlace_ = imageComplete_ ? output_.Commit() : output_.CommitPartial();
    if (imageInPlace_) imagePath_ = output_.KeptPath();
    if (!imageInPlace_ && !IsFailure(status_)) status_ = SessionStatus::FileWriteFailed;
    return;
  }
  if (!file_) return;
  // Tries for one byte past the last track to learn whether the image goes on. It asks only when
  // the status is Ok, since a write that stopped early leaves data unread without the file being
  // too big.
  if (status_ == SessionStatus::Ok && writingToDisk_) {
    std::uint8_t extra = 0;
    DWORD got = 0;
    if (Io().ReadFile(file_, &extra, 1, &got) != FALSE && got == 1)
      status_ = SessionStatus::FileBiggerThanDisk;
  }
  CloseQuietly(file_);
}

// Undoes what the constructor and the opening changed. It also serves an opening that failed
// halfway, so each step must cope with a device or file that was never opened.
void DriveSession::CloseSession() {
  // Comes before the image is settled, because a failed close can turn the status into
  // WriteFailed, which CloseImageFile takes into account.
  CloseDevice();
  drive_.SetFormatTimeSwitch(true);
  if (!formatSelectedAtOpening_) drive_.ReleaseFormat();
  Io().SetErrorMode(savedErrorMode_);
  drive_.EndExtendedAccess();
  drive_.SetFormatDeduction(savedDeduction_);
  drive_.SetCustomFormatMode(savedCustomMode_);
  // The device has been closed by now, so this goes out on a query handle.
  RestoreSlowStepRate();
  CloseImageFile();
  trackBuffer_.Clear();
}

}  // namespace sx::driver
