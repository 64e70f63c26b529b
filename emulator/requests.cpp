/*
 * Converts between the emulator's PhysicalFormat and the MediaConstants record, and gives request
 * codes the words shown in the trace. The two conversions mirror each other field by field but are
 * not exact inverses: the first sector number has no place in the record, so the caller supplies
 * it again, and some record values are narrowed or replaced on the way back. Nothing here keeps
 * state, so the functions can be called in any order.
 */
#include "emulator/requests.h"

namespace sx::emulator {

MediaConstants ConstantsOf(const PhysicalFormat& format) {
  MediaConstants m;
  m.formatId = format.id;
  m.sizeCode = format.sizeCode;
  m.bytesPerSector = static_cast<std::uint16_t>(format.BytesPerSector());
  m.sectorsPerTrack = format.sectors;
  m.readWriteGap = format.rwGap;
  m.formatGap = format.formatGap;
  m.fillByte = format.fill;
  // The record holds the last cylinder number, not the count: 80 cylinders give 79. A count of 0
  // gives 0 instead of wrapping to 255, and so comes back from FormatOf as 1.
  m.lastCylinder = static_cast<std::uint8_t>(format.cylinders ? format.cylinders - 1 : 0);
  m.cylinderShift = format.doubleStep ? 1 : 0;
  m.dataRate = format.rate;
  m.heads = format.heads;
  m.encoding = format.encoding;
  return m;
}

PhysicalFormat FormatOf(const MediaConstants& m, std::uint8_t firstSector) {
  PhysicalFormat f;
  f.id = m.formatId;
  f.cylinders = static_cast<std::uint16_t>(m.lastCylinder + 1);
  f.heads = m.heads;
  f.sectors = m.sectorsPerTrack;
  // Only the low three bits count, so 0x0A becomes 2. The record's bytesPerSector is not
  // consulted: if the two sizes disagree, the code wins.
  f.sizeCode = static_cast<std::uint8_t>(m.sizeCode & 7);
  f.firstSector = firstSector;
  f.rate = ControllerRate(m.dataRate);
  // An encoding value that is not a known one falls back to MFM.
  f.encoding = IsKnown(m.encoding) ? m.encoding : Encoding::MFM;
  // A shift of 2 also means double stepping, and ConstantsOf would then write it back as 1.
  f.doubleStep = m.cylinderShift != 0;
  f.rwGap = m.readWriteGap;
  f.formatGap = m.formatGap;
  f.fill = m.fillByte;
  return f;
}

std::string_view RequestName(DWORD code) {
  switch (code) {
    case kIoctlGetDriverVersion: return "driver version";
    case kIoctlGetBiosDriveType: return "BIOS drive type";
    case kIoctlGetControllerKind: return "controller kind";
    case kIoctlSetFormatDeduction: return "allow format deduction";
    case kIoctlSetCustomFormatMode: return "custom-format mode";
    case kIoctlEmptyTrackReset: return "empty-track reset";
    case kIoctlReadSectorIds: return "read sector IDs";
    case kIoctlGetMediaConstants: return "get media constants";
    case kIoctlSetMediaConstants: return "set media constants";
    case kIoctlBeginExtendedAccess: return "begin extended access";
    case kIoctlEndExtendedAccess: return "end extended access";
    case kIoctlSelectFormat: return "select format";
    case kIoctlApplySelectedFormat: return "confirm format";
    case kIoctlReleaseFormat: return "release format";
    case kIoctlSetFormatTimeSwitch: return "format-time switch";
    case kIoctlSetStepRate: return "set step rate";
    case kIoctlRestoreStepRate: return "restore step rate";
    case IOCTL_DISK_GET_DRIVE_GEOMETRY: return "drive geometry";
    case IOCTL_DISK_GET_MEDIA_TYPES: return "disk media types";
    case IOCTL_STORAGE_GET_MEDIA_TYPES: return "media types";
    case IOCTL_DISK_FORMAT_TRACKS: return "format tracks";
    case IOCTL_DISK_FORMAT_TRACKS_EX: return "format tracks with sector list";
    case IOCTL_DISK_CHECK_VERIFY: return "disk check verify";
    case IOCTL_STORAGE_CHECK_VERIFY: return "check verify";
    case IOCTL_DISK_LOAD_MEDIA: return "disk load media";
    case IOCTL_STORAGE_LOAD_MEDIA: return "load media";
    case IOCTL_CDROM_GET_DRIVE_GEOMETRY: return "CD geometry";
    case FSCTL_LOCK_VOLUME: return "lock volume";
    case FSCTL_UNLOCK_VOLUME: return "unlock volume";
    case FSCTL_DISMOUNT_VOLUME: return "dismount volume";
    // An unlisted code gives an empty view; the others point at string literals, so a caller may
    // keep them.
    default: return {};
  }
}

}  // namespace sx::emulator
