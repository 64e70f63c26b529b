#include "driver/client.h"

#include <algorithm>
#include <new>
#include <utility>

#include "platform/device_io.h"

namespace sx::driver {
namespace {

using platform::Io;

struct Opening {
  DWORD access;
  DWORD flags;
  DWORD share = 0;
};

Opening OpeningOf(OpenMode mode) {
  switch (mode) {
    case OpenMode::Query: return {0, FILE_FLAG_SEQUENTIAL_SCAN | FILE_ATTRIBUTE_NORMAL};
    case OpenMode::Read: return {GENERIC_READ, FILE_ATTRIBUTE_NORMAL};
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
  DWORD unused = 0;
  return Io().DeviceIoControl(h, code, in, inSize, out, outSize, returned ? returned : &unused) !=
         FALSE;
}

// Room asked for first, and the most the media-types query will ask for. The
// catalog has a few hundred formats; a driver that still wants more than this
// is not answering sensibly, and doubling on would only exhaust memory.
constexpr DWORD kFirstRecords = 16;
constexpr DWORD kMostRecords = 1u << 16;

}  // namespace

Client::Client(std::string devicePath) : path_(std::move(devicePath)) {}

Client::~Client() { Close(); }

Client::Client(Client&& other) noexcept
    : path_(std::move(other.path_)), handle_(std::exchange(other.handle_, nullptr)) {}

Client& Client::operator=(Client&& other) noexcept {
  if (this != &other) {
    Close();
    path_ = std::move(other.path_);
    handle_ = std::exchange(other.handle_, nullptr);
  }
  return *this;
}

bool Client::Open(OpenMode mode) {
  Close();
  const Opening o = OpeningOf(mode);
  HANDLE h = Io().CreateFileA(path_.c_str(), o.access, o.share, OPEN_EXISTING, o.flags);
  if (h == nullptr || h == INVALID_HANDLE_VALUE) return false;
  handle_ = h;
  return true;
}

bool Client::Close() {
  if (!handle_) return true;
  return Io().CloseHandle(std::exchange(handle_, nullptr)) != FALSE;
}

std::uint32_t Client::LastError() const { return Io().GetLastError(); }
void Client::SetLastError(std::uint32_t error) const { Io().SetLastError(error); }

std::optional<DriverVersion> Client::Version() const { return GetDriverVersion(path_, handle_); }
std::uint8_t Client::BiosDriveType() const { return GetBiosDriveType(path_, handle_); }
unsigned Client::ControllerKind() const { return GetControllerKind(path_, handle_); }
bool Client::SetFormatDeduction(bool value) const {
  return driver::SetFormatDeduction(path_, value, handle_);
}
bool Client::SetCustomFormatMode(bool value) const {
  return driver::SetCustomFormatMode(path_, value, handle_);
}
bool Client::BeginExtendedAccess(std::uint32_t clientTag) const {
  return SetExtendedAccess(path_, true, handle_, clientTag);
}
bool Client::EndExtendedAccess() const { return SetExtendedAccess(path_, false, handle_, 0); }
bool Client::SelectFormat(std::uint32_t formatId) const {
  return driver::SelectFormat(path_, formatId, handle_);
}
bool Client::ReleaseFormat() const { return driver::ReleaseFormat(path_, handle_); }
bool Client::SetFormatTimeSwitch(bool value) const {
  return driver::SetFormatTimeSwitch(path_, value, handle_);
}
bool Client::SetFormatTimeSwitchByte(std::uint8_t value) const {
  return driver::SetFormatTimeSwitchByte(path_, value, handle_);
}
bool Client::SetStepRate(std::uint8_t value) const { return driver::SetStepRate(path_, value, handle_); }
bool Client::RestoreStepRate() const { return driver::RestoreStepRate(path_, handle_); }
bool Client::EmptyTrackReset() const { return driver::EmptyTrackReset(path_, handle_); }

std::optional<std::vector<SectorId>> Client::ReadSectorIds(std::uint8_t cylinder,
                                                           std::uint8_t head,
                                                           std::uint32_t room) const {
  std::vector<SectorId> ids(room);
  DWORD count = room;
  if (!driver::ReadSectorIds(path_, cylinder, head, ids.data(), count, handle_)) return std::nullopt;
  ids.resize(std::min<DWORD>(count, room));
  return ids;
}

std::optional<MediaConstants> Client::GetMediaConstants() const {
  MediaConstants record = DefaultMediaConstants();
  if (!driver::GetMediaConstants(path_, record, handle_)) return std::nullopt;
  return record;
}

bool Client::SetMediaConstants(const MediaConstants& record) const {
  return driver::SetMediaConstants(path_, record, handle_);
}

bool Client::LockVolume() const { return Control(handle_, FSCTL_LOCK_VOLUME); }
bool Client::UnlockVolume() const { return Control(handle_, FSCTL_UNLOCK_VOLUME); }
bool Client::DismountVolume() const { return Control(handle_, FSCTL_DISMOUNT_VOLUME); }
bool Client::CheckVerify() const { return Control(handle_, IOCTL_STORAGE_CHECK_VERIFY); }
bool Client::LoadMedia() const { return Control(handle_, IOCTL_STORAGE_LOAD_MEDIA); }

bool Client::FormatTracks(std::uint32_t formatId, std::uint32_t firstCylinder,
                          std::uint32_t lastCylinder, std::uint32_t firstHead,
                          std::uint32_t lastHead) const {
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
    if (Io().GetLastError() != ERROR_MORE_DATA) return {};
  }
  return {};
}

bool Client::Seek(std::uint64_t offset) const {
  auto& io = Io();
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
  return (static_cast<std::uint64_t>(static_cast<DWORD>(high)) << 32) | low;
}

void Client::Advance(std::int64_t bytes) const {
  auto& io = Io();
  io.SetLastError(ERROR_SUCCESS);
  LONG high = static_cast<LONG>(bytes >> 32);
  io.SetFilePointer(handle_, static_cast<LONG>(static_cast<std::uint64_t>(bytes) & 0xFFFFFFFFu),
                    &high, FILE_CURRENT);
}

Transfer Client::Read(std::span<std::uint8_t> into) const {
  Transfer t;
  DWORD done = 0;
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
  if (!locked_) error_ = client.LastError();
}

bool VolumeLock::Restore() {
  if (!std::exchange(locked_, false)) return true;
  return client_.UnlockVolume();
}

Switch::Switch(const Client& client, Which which, bool value) : client_(client), which_(which) {
  previous_ = which == Which::CustomFormatMode ? client.SetCustomFormatMode(value)
                                               : client.SetFormatDeduction(value);
}

bool Switch::Restore() {
  if (!std::exchange(pending_, false)) return false;
  return which_ == Which::CustomFormatMode ? client_.SetCustomFormatMode(previous_)
                                           : client_.SetFormatDeduction(previous_);
}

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
  if (!std::exchange(pending_, false)) return true;
  return client_.ReleaseFormat();
}

}  // namespace sx::driver
