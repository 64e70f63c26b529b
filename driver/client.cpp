/*
 * Wraps the device requests and file calls for one drive path, all sent through platform::Io. The
 * driver's own requests go through Channel, which uses the client's handle or opens a query handle
 * for the occasion, so they work without Open. Volume, formatting, geometry, media-type, seek and
 * transfer calls use the stored handle directly and need Open or Borrowing first. The guard
 * classes at the end change a driver or volume state in their constructor and undo it in Restore,
 * where a flag keeps the undo from being sent twice.
 */
#include "driver/client.h"

#include <algorithm>
#include <new>
#include <utility>

#include "platform/device_io.h"

namespace sx::driver {
namespace {

using platform::Io;

// Modes that leave out `share` get 0, which asks for exclusive use of the device.
struct Opening {
  DWORD access;
  DWORD flags;
  DWORD share = 0;
};

Opening OpeningOf(OpenMode mode) {
  switch (mode) {
    // Access 0 asks for neither read nor write rights, yet still gives a handle that can carry
    // control codes requiring no access.
    case OpenMode::Query: return {0, FILE_FLAG_SEQUENTIAL_SCAN | FILE_ATTRIBUTE_NORMAL};
    case OpenMode::Read: return {GENERIC_READ, FILE_ATTRIBUTE_NORMAL};
    // Without system buffering, transfers must start at sector boundaries, have whole-sector sizes
    // and use suitably aligned memory. The same holds for the other modes with this flag.
    case OpenMode::ReadDirect: return {GENERIC_READ, FILE_FLAG_NO_BUFFERING};
    case OpenMode::ReadShared: return {GENERIC_READ, 0, FILE_SHARE_READ | FILE_SHARE_WRITE};
    case OpenMode::Write:
      return {GENERIC_WRITE, FILE_FLAG_NO_BUFFERING | FILE_FLAG_RANDOM_ACCESS | FILE_ATTRIBUTE_NORMAL};
    case OpenMode::Format:
      return {GENERIC_READ | GENERIC_WRITE, FILE_FLAG_NO_BUFFERING | FILE_ATTRIBUTE_SYSTEM};
    case OpenMode::Bare: return {0, 0};
    case OpenMode::ReadSharedWithReaders: return {GENERIC_READ, 0, FILE_SHARE_READ};
    case OpenMode::WriteTracks:
      return {GENERIC_WRITE, FILE_FLAG_NO_BUFFERING | FILE_FLAG_RANDOM_ACCESS};
  }
  return {0, 0};
}

bool Control(HANDLE h, DWORD code, const void* in = nullptr, DWORD inSize = 0, void* out = nullptr,
             DWORD outSize = 0, DWORD* returned = nullptr) {
  // DeviceIoControl needs somewhere to put the byte count in a synchronous call, even when the
  // caller has no use for it.
  DWORD unused = 0;
  return Io().DeviceIoControl(h, code, in, inSize, out, outSize, returned ? returned : &unused) !=
         FALSE;
}

// The client's handle, or a query handle opened for the requests of one
// operation and closed after them. A query handle that would not open is
// still sent on, so that the request fails as the system says.
class Channel {
 public:
  explicit Channel(const Client& client) : handle_(client.Handle()) {
    if (handle_) return;
    const Opening query = OpeningOf(OpenMode::Query);
    handle_ = Io().CreateFileA(client.Path().c_str(), query.access, query.share, OPEN_EXISTING,
                               query.flags);
    // Set even when the open failed; the destructor therefore checks the handle's value before
    // closing it.
    owned_ = true;
  }
  ~Channel() {
    if (owned_ && handle_ != nullptr && handle_ != INVALID_HANDLE_VALUE) Io().CloseHandle(handle_);
  }
  Channel(const Channel&) = delete;
  Channel& operator=(const Channel&) = delete;

  bool Send(DWORD code, const void* in = nullptr, DWORD inSize = 0, void* out = nullptr,
            DWORD outSize = 0, DWORD* returned = nullptr) const {
    return Control(handle_, code, in, inSize, out, outSize, returned);
  }

 private:
  HANDLE handle_;
  bool owned_ = false;
};

bool SendOnce(const Client& client, DWORD code, const void* in = nullptr, DWORD inSize = 0,
              void* out = nullptr, DWORD outSize = 0) {
  // The temporary Channel lives to the end of this statement, so a query handle is closed once the
  // request has returned.
  return Channel(client).Send(code, in, inSize, out, outSize);
}

// The driver's two switches answer with the setting they had.
bool SetSwitch(const Client& client, DWORD code, bool value) {
  std::uint8_t in = value ? 1 : 0;
  std::uint8_t previous = 0;
  // False stands both for a failed request and for a switch that was off.
  if (!SendOnce(client, code, &in, 1, &previous, 1)) return false;
  return previous != 0;
}

void PutLittleEndian(std::uint32_t value, std::uint8_t (&bytes)[4]) {
  // Shifting makes the order independent of the host: 0x0F100002 becomes 02 00 10 0F.
  for (int i = 0; i < 4; ++i) bytes[i] = static_cast<std::uint8_t>(value >> (8 * i));
}

// Room asked for first, and the most the media-types query will ask for. The
// catalog has a few hundred formats; a driver that still wants more than this
// is not answering sensibly, and doubling on would only exhaust memory.
constexpr DWORD kFirstRecords = 16;
constexpr DWORD kMostRecords = 1u << 16;

}  // namespace

Client::Client(std::string devicePath) : path_(std::move(devicePath)) {}

Client Client::Borrowing(std::string devicePath, HANDLE handle) {
  Client client(std::move(devicePath));
  client.handle_ = handle;
  // Makes Close and the destructor forget the handle without closing it, since it stays the
  // lender's.
  client.owned_ = false;
  return client;
}

Client::~Client() { Close(); }

// The source is left with no handle and the default ownership, so its destructor closes nothing
// and it can be opened again.
Client::Client(Client&& other) noexcept
    : path_(std::move(other.path_)),
      handle_(std::exchange(other.handle_, nullptr)),
      owned_(std::exchange(other.owned_, true)) {}

Client& Client::operator=(Client&& other) noexcept {
  // Without this test a self-move would close the very handle it is meant to keep.
  if (this != &other) {
    Close();
    path_ = std::move(other.path_);
    handle_ = std::exchange(other.handle_, nullptr);
    owned_ = std::exchange(other.owned_, true);
  }
  return *this;
}

bool Client::Open(OpenMode mode) {
  // An earlier handle goes first, and Close also resets ownership, so a client that had borrowed a
  // handle owns the one opened here. If the open fails, the client is left with no handle.
  Close();
  const Opening o = OpeningOf(mode);
  HANDLE h = Io().CreateFileA(path_.c_str(), o.access, o.share, OPEN_EXISTING, o.flags);
  if (h == nullptr || h == INVALID_HANDLE_VALUE) return false;
  handle_ = h;
  return true;
}

bool Client::Close() {
  if (!handle_) return true;
  // A borrowed handle is only forgotten. The exchange puts ownership back to true for whatever
  // handle comes next.
  if (!std::exchange(owned_, true)) {
    handle_ = nullptr;
    return true;
  }
  // The member is cleared before the result is known, so a close that fails is not tried again on
  // the same handle.
  return Io().CloseHandle(std::exchange(handle_, nullptr)) != FALSE;
}

std::uint32_t Client::LastError() const { return Io().GetLastError(); }
void Client::SetLastError(std::uint32_t error) const { Io().SetLastError(error); }

std::optional<DriverVersion> Client::Version() const {
  std::uint8_t reply[4] = {};
  if (!SendOnce(*this, kIoctlGetDriverVersion, nullptr, 0, reply, sizeof reply))
    return std::nullopt;
  // The first byte is the lowest: 01 02 03 04 gives 0x04030201.
  return DriverVersion{static_cast<std::uint32_t>(reply[0]) |
                       static_cast<std::uint32_t>(reply[1]) << 8 |
                       static_cast<std::uint32_t>(reply[2]) << 16 |
                       static_cast<std::uint32_t>(reply[3]) << 24};
}

std::uint8_t Client::BiosDriveType() const {
  std::uint8_t reply = 0;
  if (!SendOnce(*this, kIoctlGetBiosDriveType, nullptr, 0, &reply, 1)) return 0;
  return reply;
}

unsigned Client::ControllerKind() const {
  std::uint8_t reply = 0;
  if (!SendOnce(*this, kIoctlGetControllerKind, nullptr, 0, &reply, 1)) return 0;
  // Adding one keeps 0 free to mean a failed request: reply 0 becomes 1, and 255 becomes 256
  // because the byte is widened first.
  return static_cast<unsigned>(reply) + 1;
}

bool Client::SetFormatDeduction(bool value) const {
  return SetSwitch(*this, kIoctlSetFormatDeduction, value);
}

bool Client::SetCustomFormatMode(bool value) const {
  return SetSwitch(*this, kIoctlSetCustomFormatMode, value);
}

bool Client::BeginExtendedAccess(std::uint32_t clientTag) const {
  std::uint8_t tag[4];
  PutLittleEndian(clientTag, tag);
  return SendOnce(*this, kIoctlBeginExtendedAccess, tag, sizeof tag);
}

bool Client::EndExtendedAccess() const { return SendOnce(*this, kIoctlEndExtendedAccess); }

bool Client::SelectFormat(std::uint32_t formatId) const {
  // Both requests share one channel, so without a handle of the client's own they still go over a
  // single query handle.
  const Channel channel(*this);
  std::uint8_t id[4];
  PutLittleEndian(formatId, id);
  // The driver expects the switch-over whatever became of the identifier.
  channel.Send(kIoctlSelectFormat, id, sizeof id);
  // The result is that of the switch-over alone.
  return channel.Send(kIoctlApplySelectedFormat);
}

bool Client::ReleaseFormat() const { return SendOnce(*this, kIoctlReleaseFormat); }

bool Client::SetFormatTimeSwitch(bool value) const { return SetFormatTimeSwitchByte(value ? 1 : 0); }

bool Client::SetFormatTimeSwitchByte(std::uint8_t value) const {
  std::uint8_t in = value;
  std::uint8_t reply = 1;  // stays 1 when the request fails
  SendOnce(*this, kIoctlSetFormatTimeSwitch, &in, 1, &reply, 1);
  return reply != 0;
}

bool Client::SetStepRate(std::uint8_t value) const {
  return SendOnce(*this, kIoctlSetStepRate, &value, 1);
}

bool Client::RestoreStepRate() const { return SendOnce(*this, kIoctlRestoreStepRate); }

bool Client::EmptyTrackReset() const { return SendOnce(*this, kIoctlEmptyTrackReset); }

std::optional<std::vector<SectorId>> Client::ReadSectorIds(std::uint8_t cylinder,
                                                           std::uint8_t head,
                                                           std::uint32_t room) const {
  std::vector<SectorId> ids(room);
  std::uint8_t in[2] = {cylinder, head};
  DWORD returned = 0;
  if (!Channel(*this).Send(kIoctlReadSectorIds, in, sizeof in, ids.data(),
                           static_cast<DWORD>(room * sizeof(SectorId)), &returned))
    return std::nullopt;
  // `returned` counts bytes; the division drops an incomplete last record and the minimum keeps
  // the size within `room`. A successful read of a track without IDs gives an empty vector, which
  // callers can tell from nullopt, the failed request.
  ids.resize(std::min<DWORD>(returned / static_cast<DWORD>(sizeof(SectorId)), room));
  return ids;
}

std::optional<MediaConstants> Client::GetMediaConstants() const {
  // Starting from the defaults means that fields a short reply does not fill still hold usable
  // values.
  MediaConstants record = DefaultMediaConstants();
  if (!SendOnce(*this, kIoctlGetMediaConstants, nullptr, 0, &record, sizeof record))
    return std::nullopt;
  return record;
}

bool Client::SetMediaConstants(const MediaConstants& record) const {
  return SendOnce(*this, kIoctlSetMediaConstants, &record, sizeof record);
}

// These go straight to the stored handle with no query handle to fall back on. For the lock this
// matters: a volume lock belongs to the handle that took it and ends when that handle is closed.
bool Client::LockVolume() const { return Control(handle_, FSCTL_LOCK_VOLUME); }
bool Client::UnlockVolume() const { return Control(handle_, FSCTL_UNLOCK_VOLUME); }
bool Client::DismountVolume() const { return Control(handle_, FSCTL_DISMOUNT_VOLUME); }
bool Client::CheckVerify() const { return Control(handle_, IOCTL_STORAGE_CHECK_VERIFY); }
bool Client::LoadMedia() const { return Control(handle_, IOCTL_STORAGE_LOAD_MEDIA); }

bool Client::FormatTracks(std::uint32_t formatId, std::uint32_t firstCylinder,
                          std::uint32_t lastCylinder, std::uint32_t firstHead,
                          std::uint32_t lastHead) const {
  // The initializers follow the system record's field order: both cylinders, then both heads.
  FORMAT_PARAMETERS record{static_cast<MEDIA_TYPE>(formatId), firstCylinder, lastCylinder,
                           firstHead, lastHead};
  return Control(handle_, IOCTL_DISK_FORMAT_TRACKS, &record, sizeof record);
}

bool Client::FormatTracksEx(std::span<const std::uint8_t> record) const {
  return Control(handle_, IOCTL_DISK_FORMAT_TRACKS_EX, record.data(),
                 static_cast<DWORD>(record.size()));
}

namespace {

std::optional<DISK_GEOMETRY> GeometryOf(HANDLE h, DWORD code) {
  DISK_GEOMETRY g{};
  if (!Control(h, code, nullptr, 0, &g, sizeof g)) return std::nullopt;
  return g;
}

}  // namespace

std::optional<DISK_GEOMETRY> Client::DriveGeometry() const {
  return GeometryOf(handle_, IOCTL_DISK_GET_DRIVE_GEOMETRY);
}

std::optional<DISK_GEOMETRY> Client::CdDriveGeometry() const {
  return GeometryOf(handle_, IOCTL_CDROM_GET_DRIVE_GEOMETRY);
}

std::vector<DISK_GEOMETRY> Client::MediaTypes() const {
  // Doubles the room as long as the system answers that more data is waiting. With 40 geometries
  // the tries at 16 and 32 records fail and the one at 64 succeeds, after which the vector is cut
  // to 40. The last try is at 65536 records.
  for (DWORD records = kFirstRecords; records <= kMostRecords; records *= 2) {
    const DWORD size = records * static_cast<DWORD>(sizeof(DISK_GEOMETRY));
    std::vector<DISK_GEOMETRY> geometries;
    try {
      geometries.resize(records);
    } catch (const std::bad_alloc&) {
      return {};
    }
    DWORD returned = 0;
    if (Control(handle_, IOCTL_STORAGE_GET_MEDIA_TYPES, nullptr, 0, geometries.data(), size,
                &returned)) {
      geometries.resize(std::min<DWORD>(returned, size) / sizeof(DISK_GEOMETRY));
      return geometries;
    }
    // Any other error would not be cured by more room, so it ends the query with an empty list.
    if (Io().GetLastError() != ERROR_MORE_DATA) return {};
  }
  return {};
}

bool Client::Seek(std::uint64_t offset) const {
  auto& io = Io();
  // A low half of 0xFFFFFFFF is also the failure value, though it is valid for an offset such as
  // 0x1FFFFFFFF. The last error decides between the two, so it must be cleared beforehand.
  io.SetLastError(ERROR_SUCCESS);
  LONG high = static_cast<LONG>(offset >> 32);
  const DWORD low =
      io.SetFilePointer(handle_, static_cast<LONG>(offset & 0xFFFFFFFFu), &high, FILE_BEGIN);
  return low != INVALID_SET_FILE_POINTER || io.GetLastError() == ERROR_SUCCESS;
}

std::uint64_t Client::Position() const {
  auto& io = Io();
  io.SetLastError(ERROR_SUCCESS);
  LONG high = 0;
  const DWORD low = io.SetFilePointer(handle_, 0, &high, FILE_CURRENT);
  // The inner cast to DWORD stops a high half with its top bit set from being sign-extended.
  return (static_cast<std::uint64_t>(static_cast<DWORD>(high)) << 32) | low;
}

void Client::Advance(std::int64_t bytes) const {
  auto& io = Io();
  io.SetLastError(ERROR_SUCCESS);
  // A backward move works because both halves come from the two's complement value: -512 gives a
  // high half of -1 and a low half of 0xFFFFFE00.
  LONG high = static_cast<LONG>(bytes >> 32);
  io.SetFilePointer(handle_, static_cast<LONG>(static_cast<std::uint64_t>(bytes) & 0xFFFFFFFFu),
                    &high, FILE_CURRENT);
}

Transfer Client::Read(std::span<std::uint8_t> into) const {
  Transfer t;
  DWORD done = 0;
  // Success does not mean the span was filled: a read at the end of the data may return fewer
  // bytes, so callers need `done` as well as `ok`.
  t.ok = Io().ReadFile(handle_, into.data(), static_cast<DWORD>(into.size()), &done) != FALSE;
  t.done = done;
  if (!t.ok) t.error = Io().GetLastError();
  return t;
}

Transfer Client::Write(std::span<const std::uint8_t> from) const {
  Transfer t;
  DWORD done = 0;
  t.ok = Io().WriteFile(handle_, from.data(), static_cast<DWORD>(from.size()), &done) != FALSE;
  t.done = done;
  if (!t.ok) t.error = Io().GetLastError();
  return t;
}

ExtendedAccess::ExtendedAccess(const Client& client, std::uint32_t clientTag)
    : client_(client), begun_(client.BeginExtendedAccess(clientTag)) {}

bool ExtendedAccess::Restore() {
  if (!std::exchange(pending_, false)) return true;
  return client_.EndExtendedAccess();
}

VolumeLock::VolumeLock(const Client& client) : client_(client) {
  locked_ = client.LockVolume();
  // Taken at once, before another system call can replace the last error.
  if (!locked_) error_ = client.LastError();
}

bool VolumeLock::Restore() {
  // The lock flag doubles as the pending flag, so a lock that was not obtained sends no unlock.
  if (!std::exchange(locked_, false)) return true;
  return client_.UnlockVolume();
}

Switch::Switch(const Client& client, Which which, bool value) : client_(client), which_(which) {
  previous_ = which == Which::CustomFormatMode ? client.SetCustomFormatMode(value)
                                               : client.SetFormatDeduction(value);
}

bool Switch::Restore() {
  // A repeated call returns false here, while the other guards return true. The first call returns
  // the setting the driver had just before the restore: a switch turned on and left alone gives
  // true, which is what WriteDiskMap checks for custom format mode.
  if (!std::exchange(pending_, false)) return false;
  return which_ == Which::CustomFormatMode ? client_.SetCustomFormatMode(previous_)
                                           : client_.SetFormatDeduction(previous_);
}

// With `slow` false nothing is sent, either here or in Restore, and the drive keeps its step rate.
StepRate::StepRate(const Client& client, bool slow) : client_(client), pending_(slow) {
  if (slow) client.SetStepRate(kSlowStepRate);
}

bool StepRate::Restore() {
  if (!std::exchange(pending_, false)) return true;
  return client_.RestoreStepRate();
}

SelectedFormat::SelectedFormat(const Client& client, std::uint32_t formatId)
    : client_(client), selected_(client.SelectFormat(formatId)) {}

bool SelectedFormat::Restore() {
  // `selected_` is not consulted: the release is sent even after a failed selection.
  if (!std::exchange(pending_, false)) return true;
  return client_.ReleaseFormat();
}

}  // namespace sx::driver
