// What the emulated drives keep between requests, and the steps their
// requests are made of. Private to the drive files of emulator/ (the rest
// of the tree uses emulator/drives.h); each group of steps below is defined
// in the file its comment names.
#pragma once

#include <array>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "emulator/clock.h"
#include "emulator/config.h"
#include "emulator/drives.h"
#include "emulator/host_files.h"
#include "emulator/identify.h"
#include "emulator/medium.h"
#include "emulator/requests.h"

namespace sx::emulator {

inline constexpr std::uint8_t kDefaultStepRate = 0;

struct DriveState {
  int index = 0;
  DriveConfig cfg;

  // The medium as loaded from its file.
  bool mediumLoaded = false;
  std::string mediumPath;
  std::uint32_t mediumFormat = 0;
  Stamp mediumStamp;
  std::optional<Medium> medium;
  bool broken = false;  // the file is there but could not be loaded
  bool dirty = false;
  std::string mediaError;

  // Driver state of this drive.
  bool extended = false;
  std::uint32_t clientTag = 0;
  bool deduction = false;
  bool customMode = false;
  std::optional<std::uint32_t> pending;   // select format, not yet confirmed
  std::optional<std::uint32_t> selected;  // format forced by select format
  std::optional<PhysicalFormat> mounted;  // format last found or laid down
  std::optional<MediaConstants> constants;
  std::uint8_t customFirstSector = 1;  // of the custom format last worked out
  std::uint8_t formatTimeSwitch = 1;
  std::uint8_t stepRate = kDefaultStepRate;

  std::optional<DriveClock> clock;

  int handles = 0;
  // The access and sharing of each handle open on the drive in this
  // process, against which a new open is held (drive_file.cpp).
  struct OpenHandle {
    std::uint64_t handle;
    DWORD access;
    DWORD share;
  };
  std::vector<OpenHandle> openHandles;
  std::uint64_t lockOwner = 0;
  std::unique_ptr<FileLock> lock;

  char Letter() const { return static_cast<char>('A' + index); }

  void ResetDriverState() {
    extended = false;
    clientTag = 0;
    deduction = false;
    customMode = false;
    pending.reset();
    selected.reset();
    mounted.reset();
    constants.reset();
    customFirstSector = 1;
    formatTimeSwitch = 1;
    stepRate = kDefaultStepRate;
  }
};

// One sector position of a byte range: where its bytes are, or the error
// that reading it gives.
struct Slot {
  Sector* sector = nullptr;
  SectorFault fault = SectorFault::None;  // the fault the sector reads with
  unsigned position = 0;                  // of the head
  unsigned rotation = 0;                  // place on the track, in rotation order
  unsigned perTrack = 0;                  // sectors on the track
  DataRate rate = DataRate::k500;         // of the track, for its timing
  Encoding encoding = Encoding::MFM;
  bool deletedMark = false;               // the format writes it with a deleted-data mark
  // A place past the last sector of a short system track: reads give fill
  // bytes, writes are dropped.
  bool beyondShortTrack = false;
  const WeakSector* weak = nullptr;       // a marginal sector: reads may fail
};

// A field of a request's input, in the driver's byte order.
inline std::uint32_t Get32(const void* p) {
  std::uint32_t v;
  std::memcpy(&v, p, 4);
  return v;
}
inline std::uint16_t Get16(const void* p) {
  std::uint16_t v;
  std::memcpy(&v, p, 2);
  return v;
}

// One request on a handle: what came in, and where the answer goes.
struct Request {
  DriveState& d;
  std::uint64_t handle;
  const std::uint8_t* in;
  DWORD inSize;
  std::uint8_t* out;
  DWORD outSize;
  DWORD& returned;
  DWORD& error;

  // Whether `n` bytes came in, or fit out; false with the error set if not.
  bool NeedIn(DWORD n);
  bool NeedOut(DWORD n);
  // Answers with one byte.
  bool Reply1(std::uint8_t value);
};

struct EmulatedDrives::Impl {
  std::mutex mutex;
  std::string configPath;
  DrivesConfig config = DefaultDrivesConfig();
  Stamp configStamp;
  bool configLoaded = false;
  std::array<DriveState, 2> drives;
  std::uint64_t nextHandle = 1;
  std::function<void(char)> beforeVolumeLock;

  Impl();
  ~Impl();

  // Configuration and media (drive_media.cpp).
  const std::string& Path();
  void RefreshConfig();
  void RefreshDrive(DriveState& d);
  void LoadMedium(DriveState& d, const std::string& path, const Stamp& stamp);
  bool SaveMedium(DriveState& d);
  std::string ConfiguredMedium(const DriveState& d);
  void RecordMedium(DriveState& d, const std::string& path, std::uint32_t format);
  static void Report(const std::string& message);

  // The driver's rules and the format the drive is in (drive_rules.cpp).
  FormatRules Rules(const DriveState& d) const;
  bool TiManager(const DriveState& d) const;
  FormatRules DescribingRules(const DriveState& d) const;
  bool MediumReady(const DriveState& d, DWORD& error) const;
  bool WriteProtected(const DriveState& d) const;
  MediaConstants CurrentConstants(const DriveState& d) const;
  static MediaConstants ConstantsOn(const DriveState& d, const PhysicalFormat& f);
  std::optional<PhysicalFormat> SelectedFormat(const DriveState& d) const;
  std::optional<PhysicalFormat> AddressingFormat(DriveState& d, DWORD& error);
  std::optional<PhysicalFormat> Identify(DriveState& d, bool deducing);

  // Locating sectors and reading the IDs of a track (drive_sectors.cpp).
  static unsigned Position(const DriveState& d, const PhysicalFormat& f, unsigned c);
  static std::optional<std::uint16_t> DiskTrack(const DriveState& d, unsigned position);
  const BadSector* BadSectorAt(const DriveState& d, std::uint16_t c, std::uint8_t h,
                               std::uint8_t r) const;
  const WeakSector* WeakSectorAt(const DriveState& d, std::uint16_t c, std::uint8_t h,
                                 std::uint8_t r) const;
  void Locate(DriveState& d, const PhysicalFormat& f, std::uint64_t first, std::uint64_t last,
              std::vector<Slot>& slots);
  std::vector<Slot> Reach(DriveState& d, const PhysicalFormat& f, std::uint64_t offset,
                          std::uint64_t n);
  bool OnReadSectorIds(Request& r);

  // Whether this read of a weak sector fails, counting it (drive_wear.cpp).
  bool WeakReadFails(const DriveState& d, const WeakSector& weak);

  // Reads and writes of the data (drive_data.cpp).
  bool Read(DriveState& d, std::uint64_t offset, std::uint8_t* buffer, DWORD size, DWORD& done,
            DWORD& error);
  bool Write(DriveState& d, std::uint64_t offset, const std::uint8_t* buffer, DWORD size,
             DWORD& done, DWORD& error);

  // The checks every request passes, then its handler (drive_requests.cpp).
  bool Control(DriveState& d, std::uint64_t handle, DWORD access, DWORD code, const void* in,
               DWORD inSize, void* out, DWORD outSize, DWORD& returned, DWORD& error);
  // The driver's own switches and settings (drive_requests.cpp).
  bool OnDriverVersion(Request& r);
  bool OnBiosDriveType(Request& r);
  bool OnControllerKind(Request& r);
  bool OnFormatDeduction(Request& r);
  bool OnCustomFormatMode(Request& r);
  bool OnEmptyTrackReset(Request& r);
  bool OnGetMediaConstants(Request& r);
  bool OnSetMediaConstants(Request& r);
  bool OnBeginExtendedAccess(Request& r);
  bool OnEndExtendedAccess(Request& r);
  bool OnSelectFormat(Request& r);
  bool OnApplySelectedFormat(Request& r);
  bool OnReleaseFormat(Request& r);
  bool OnFormatTimeSwitch(Request& r);
  bool OnSetStepRate(Request& r);
  bool OnRestoreStepRate(Request& r);
  bool OnCheckMedium(Request& r);

  // What the drive reports of formats (drive_geometry.cpp).
  bool OnMediaTypes(Request& r);
  bool OnGeometry(Request& r);

  // Laying tracks down (drive_formatting.cpp).
  bool OnFormatTracks(Request& r);
  bool OnFormatTracksEx(Request& r);
  bool FormatTracks(DriveState& d, const std::uint8_t* in, std::span<const std::uint16_t> numbers,
                    DWORD& error);

  // The volume lock (drive_locks.cpp).
  std::string LockPath(const DriveState& d);
  bool LockVolume(DriveState& d, std::uint64_t handle, DWORD& error);
  void ReleaseLock(DriveState& d);
  bool LockedElsewhere(DriveState& d, std::uint64_t handle);
  bool OnLockVolume(Request& r);
  bool OnUnlockVolume(Request& r);
  bool OnDismountVolume(Request& r);

  // The handles (drive_file.cpp). A new handle must share what the open
  // ones do and allow what they do, as Windows holds opens of one device.
  bool SharingAllows(const DriveState& d, DWORD access, DWORD share) const;
  std::unique_ptr<platform::DeviceFile> NewFile(int index, DWORD access, DWORD share, DWORD flags);
  // False with `error` when the medium could not be saved.
  bool Close(int index, std::uint64_t handle, DWORD& error);
};

// What the drive's moves cost on its clock, if it keeps one (drive_clock.cpp).
// Starts or stops the clock as the drive's configuration says.
void FollowClockSetting(DriveState& d);
// The host's time between requests, before each one the driver gets.
void ChargeTurnaround(DriveState& d);
// The head goes to each track of slots [0, end) in turn, each sector is
// waited for.
void ChargeTransfer(DriveState& d, const std::vector<Slot>& slots, std::size_t end, bool writing);
// Reading the IDs of the track at `position` while identifying the disk.
void ChargeIdRead(DriveState& d, unsigned position, bool found);
// A request listing the IDs of the track at `position`.
void ChargeIdList(DriveState& d, unsigned position, bool found);
// A request for the next ID under the head on track `t` at `position`: its
// place in rotation order, none when the drive keeps no clock (or no ID
// can be read).
std::optional<std::size_t> ChargeNextId(DriveState& d, unsigned position, const Track& t);
// Formatting the track at `position`.
void ChargeTrackFormat(DriveState& d, unsigned position);

// The trace lines of the requests on a drive (drive_trace.cpp).
void TraceOpen(char letter, DWORD access, DWORD share, DWORD creation, DWORD flags, bool ok,
               DWORD error);
void TraceData(const DriveState& d, const char* what, std::uint64_t offset, DWORD size, DWORD done,
               bool ok, DWORD error);
void TraceControl(const DriveState& d, DWORD code, DWORD inSize, DWORD outSize, DWORD returned,
                  bool ok, DWORD error);
void TraceClose(const DriveState& d, bool ok, DWORD error);

}  // namespace sx::emulator
