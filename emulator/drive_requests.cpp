// The requests on a drive handle: the checks every request passes, the
// table from request code to handler, and the handlers of the driver's own
// switches and settings. Geometry, formatting, sector IDs and the volume
// lock have files of their own.
#include <cstring>

#include "emulator/drive_state.h"

namespace sx::emulator {

namespace {

using Handler = bool (EmulatedDrives::Impl::*)(Request&);

struct Route {
  DWORD code;
  Handler handler;
};

using Impl = EmulatedDrives::Impl;

// HandlerOf takes the first row whose code matches, so a code listed twice would reach only its
// first handler. A request without a row here is answered with ERROR_INVALID_FUNCTION. Whether a
// row also depends on the installed driver is decided by the bits of its code, not by its place in
// the table.
constexpr Route kRoutes[] = {
    {kIoctlGetDriverVersion, &Impl::OnDriverVersion},
    {kIoctlGetBiosDriveType, &Impl::OnBiosDriveType},
    {kIoctlGetControllerKind, &Impl::OnControllerKind},
    {kIoctlSetFormatDeduction, &Impl::OnFormatDeduction},
    {kIoctlSetCustomFormatMode, &Impl::OnCustomFormatMode},
    {kIoctlEmptyTrackReset, &Impl::OnEmptyTrackReset},
    {kIoctlReadSectorIds, &Impl::OnReadSectorIds},
    {kIoctlGetMediaConstants, &Impl::OnGetMediaConstants},
    {kIoctlSetMediaConstants, &Impl::OnSetMediaConstants},
    {kIoctlBeginExtendedAccess, &Impl::OnBeginExtendedAccess},
    {kIoctlEndExtendedAccess, &Impl::OnEndExtendedAccess},
    {kIoctlSelectFormat, &Impl::OnSelectFormat},
    {kIoctlApplySelectedFormat, &Impl::OnApplySelectedFormat},
    {kIoctlReleaseFormat, &Impl::OnReleaseFormat},
    {kIoctlSetFormatTimeSwitch, &Impl::OnFormatTimeSwitch},
    {kIoctlSetStepRate, &Impl::OnSetStepRate},
    {kIoctlRestoreStepRate, &Impl::OnRestoreStepRate},
    {IOCTL_DISK_GET_MEDIA_TYPES, &Impl::OnMediaTypes},
    {IOCTL_STORAGE_GET_MEDIA_TYPES, &Impl::OnMediaTypes},
    {IOCTL_DISK_GET_DRIVE_GEOMETRY, &Impl::OnGeometry},
    {IOCTL_DISK_LOAD_MEDIA, &Impl::OnCheckMedium},
    {IOCTL_STORAGE_LOAD_MEDIA, &Impl::OnCheckMedium},
    {IOCTL_DISK_CHECK_VERIFY, &Impl::OnCheckMedium},
    {IOCTL_STORAGE_CHECK_VERIFY, &Impl::OnCheckMedium},
    {IOCTL_DISK_FORMAT_TRACKS, &Impl::OnFormatTracks},
    {IOCTL_DISK_FORMAT_TRACKS_EX, &Impl::OnFormatTracksEx},
    {FSCTL_LOCK_VOLUME, &Impl::OnLockVolume},
    {FSCTL_UNLOCK_VOLUME, &Impl::OnUnlockVolume},
    {FSCTL_DISMOUNT_VOLUME, &Impl::OnDismountVolume},
};

Handler HandlerOf(DWORD code) {
  for (const Route& route : kRoutes) {
    if (route.code == code) return route.handler;
  }
  return nullptr;
}

// A driver request of its own (function codes from 0x800 on a disk device),
// as opposed to the standard ones every floppy driver answers.
bool IsDriverRequest(DWORD code) {
  // A control code holds the device type from bit 16 up and the function number in bits 2 to 13.
  // For example 0x72000 gives device 7, the disk type, and function 0x800, the first that counts
  // as the driver's own.
  return (code >> 16) == FILE_DEVICE_DISK && ((code >> 2) & 0xFFF) >= 0x800;
}

// The access the request code demands is the handle's.
bool AccessAllows(DWORD code, DWORD access) {
  // Bits 14 and 15 hold the demanded access. IOCTL_DISK_FORMAT_TRACKS, 0x7C018, yields 3 and so
  // needs a handle opened for both reading and writing; a code yielding 0 passes on any handle.
  const DWORD required = (code >> 14) & 3;
  return !((required & FILE_READ_ACCESS) && !(access & GENERIC_READ)) &&
         !((required & FILE_WRITE_ACCESS) && !(access & GENERIC_WRITE));
}

// A switch of the driver: set from the input byte, answered with its
// previous setting.
bool Toggle(Request& r, bool& flag) {
  // Both buffers are checked before the flag changes, so a refused request leaves the switch as it
  // was.
  if (!r.NeedIn(1) || !r.NeedOut(1)) return false;
  const bool previous = flag;
  flag = r.in[0] != 0;
  return r.Reply1(previous ? 1 : 0);
}

}  // namespace

bool Request::NeedIn(DWORD n) {
  // A null pointer fails even when the size given with it is large enough; only a need of 0 bytes
  // accepts one.
  if (inSize >= n && (n == 0 || in != nullptr)) return true;
  error = ERROR_INVALID_PARAMETER;
  return false;
}

bool Request::NeedOut(DWORD n) {
  if (outSize >= n && (n == 0 || out != nullptr)) return true;
  error = ERROR_INSUFFICIENT_BUFFER;
  return false;
}

// Writes without a check of its own: the handler must have passed NeedOut(1) first.
bool Request::Reply1(std::uint8_t value) {
  out[0] = value;
  returned = 1;
  return true;
}

// Runs with the drives' mutex already held by DriveFile::Control, so no handler may take it again.
bool EmulatedDrives::Impl::Control(DriveState& d, std::uint64_t handle, DWORD access, DWORD code,
                                   const void* in, DWORD inSize, void* out, DWORD outSize,
                                   DWORD& returned, DWORD& error) {
  returned = 0;
  // Access comes before the lookup: an unknown code on a handle lacking the access it demands gets
  // ERROR_ACCESS_DENIED, not ERROR_INVALID_FUNCTION.
  if (!AccessAllows(code, access)) {
    error = ERROR_ACCESS_DENIED;
    return false;
  }
  const Handler handler = HandlerOf(code);
  if ((IsDriverRequest(code) && !config.driverInstalled) || handler == nullptr) {
    error = ERROR_INVALID_FUNCTION;
    return false;
  }
  // Only a request that reaches a handler costs the turnaround, and it does so even if the handler
  // then fails.
  ChargeTurnaround(d);
  // Nothing is copied back after the handler returns, so the request's returned and error must
  // stay bound to the caller's variables.
  Request r{d, handle, static_cast<const std::uint8_t*>(in), inSize,
            static_cast<std::uint8_t*>(out), outSize, returned, error};
  return (this->*handler)(r);
}

bool EmulatedDrives::Impl::OnDriverVersion(Request& r) {
  if (!r.NeedOut(4)) return false;
  const std::uint32_t v = config.driverVersion;
  std::memcpy(r.out, &v, 4);
  r.returned = 4;
  return true;
}

bool EmulatedDrives::Impl::OnBiosDriveType(Request& r) {
  if (!r.NeedOut(1)) return false;
  return r.Reply1(r.d.cfg.biosType);
}

bool EmulatedDrives::Impl::OnControllerKind(Request& r) {
  if (!r.NeedOut(1)) return false;
  return r.Reply1(static_cast<std::uint8_t>(config.controller));
}

bool EmulatedDrives::Impl::OnFormatDeduction(Request& r) { return Toggle(r, r.d.deduction); }

bool EmulatedDrives::Impl::OnCustomFormatMode(Request& r) { return Toggle(r, r.d.customMode); }

bool EmulatedDrives::Impl::OnEmptyTrackReset(Request&) { return true; }

bool EmulatedDrives::Impl::OnGetMediaConstants(Request& r) {
  if (!r.NeedOut(kMediaConstantsSize)) return false;
  const auto bytes = CurrentConstants(r.d).Encode();
  std::memcpy(r.out, bytes.data(), bytes.size());
  r.returned = kMediaConstantsSize;
  return true;
}

bool EmulatedDrives::Impl::OnSetMediaConstants(Request& r) {
  if (!r.NeedIn(kMediaConstantsSize)) return false;
  MediaConstants c = MediaConstants::Decode(std::span(r.in, kMediaConstantsSize));
  // Size code 7 is the largest taken, 128 << 7 = 16384 bytes. A refused set leaves the previous
  // constants in force.
  if (c.heads < 1 || c.heads > 2 || c.sizeCode > 7 || !IsKnown(c.dataRate) || !IsKnown(c.encoding) ||
      c.sectorsPerTrack == 0) {
    r.error = ERROR_INVALID_PARAMETER;
    return false;
  }
  r.d.constants = c;
  return true;
}

bool EmulatedDrives::Impl::OnBeginExtendedAccess(Request& r) {
  if (!r.NeedIn(4)) return false;
  r.d.extended = true;
  r.d.clientTag = Get32(r.in);
  return true;
}

bool EmulatedDrives::Impl::OnEndExtendedAccess(Request& r) {
  // The client tag from the begin request is kept.
  r.d.extended = false;
  return true;
}

bool EmulatedDrives::Impl::OnSelectFormat(Request& r) {
  DriveState& d = r.d;
  // Cleared before any check, so a failed selection also cancels an earlier one and a following
  // apply is refused.
  d.pending.reset();
  if (!r.NeedIn(4)) return false;
  const std::uint32_t id = Get32(r.in);
  bool ok = false;
  if (id == kCustomFormat) {
    // The mode counts only at this moment: switching it off later does not withdraw a pending
    // custom format.
    ok = d.customMode;
  } else if (const PhysicalFormat* f = FindPhysicalFormat(id)) {
    ok = FormatAllowed(Rules(d), *f);
  }
  if (!ok) {
    r.error = ERROR_INVALID_PARAMETER;
    return false;
  }
  d.pending = id;
  return true;
}

bool EmulatedDrives::Impl::OnApplySelectedFormat(Request& r) {
  DriveState& d = r.d;
  if (!d.pending) {
    r.error = ERROR_INVALID_PARAMETER;
    return false;
  }
  d.selected = d.pending;
  // A selection is used up by applying it; a second apply needs a new select first.
  d.pending.reset();
  // A custom format lives by the constants the program set, so they survive; a catalog format must
  // not inherit them.
  if (*d.selected != kCustomFormat) d.constants.reset();
  return true;
}

bool EmulatedDrives::Impl::OnReleaseFormat(Request& r) {
  r.d.selected.reset();
  r.d.pending.reset();
  r.d.constants.reset();
  return true;
}

bool EmulatedDrives::Impl::OnFormatTimeSwitch(Request& r) {
  if (!r.NeedIn(1) || !r.NeedOut(1)) return false;
  // Unlike Toggle, this keeps and returns the whole byte, not just 0 or 1.
  const std::uint8_t previous = r.d.formatTimeSwitch;
  r.d.formatTimeSwitch = r.in[0];
  return r.Reply1(previous);
}

bool EmulatedDrives::Impl::OnSetStepRate(Request& r) {
  if (!r.NeedIn(1)) return false;
  // Whole milliseconds: 6 makes SeekTo step at 6000 microseconds. With 0 it falls back to the
  // media constants, where a high nibble of 13 at 500 kbit/s gives (16 - 13) * 1000 = 3000.
  r.d.stepRate = r.in[0];
  return true;
}

bool EmulatedDrives::Impl::OnRestoreStepRate(Request& r) {
  r.d.stepRate = kDefaultStepRate;
  return true;
}

bool EmulatedDrives::Impl::OnCheckMedium(Request& r) { return MediumReady(r.d, r.error); }

}  // namespace sx::emulator
