#include "emulator/requests.h"

namespace sx::emulator {

namespace {

void Put16(std::uint8_t* p, std::uint16_t v) {
  p[0] = static_cast<std::uint8_t>(v);
  p[1] = static_cast<std::uint8_t>(v >> 8);
}
void Put32(std::uint8_t* p, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}
std::uint16_t Get16(const std::uint8_t* p) {
  return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}
std::uint32_t Get32(const std::uint8_t* p) {
  return std::uint32_t{p[0]} | (std::uint32_t{p[1]} << 8) | (std::uint32_t{p[2]} << 16) |
         (std::uint32_t{p[3]} << 24);
}

}  // namespace

std::array<std::uint8_t, kMediaConstantsSize> MediaConstants::Encode() const {
  std::array<std::uint8_t, kMediaConstantsSize> b{};
  Put32(&b[0], formatId);
  b[4] = specify1;
  b[5] = specify2;
  b[6] = motorOff;
  b[7] = sizeCode;
  Put16(&b[8], bytesPerSector);
  b[10] = sectors;
  b[11] = rwGap;
  b[12] = formatGap;
  b[13] = fill;
  b[14] = headSettle;
  b[15] = reserved15;
  Put16(&b[16], motorSettleRead);
  Put16(&b[18], motorSettleWrite);
  b[20] = lastCylinder;
  b[21] = cylinderShift;
  b[22] = rate;
  b[23] = heads;
  b[24] = dataLength;
  b[25] = mediaDescriptor;
  b[26] = driver26;
  b[27] = driver27;
  Put32(&b[28], encoding);
  b[32] = driver32;
  b[33] = driver33;
  b[34] = driver34;
  b[35] = driver35;
  Put32(&b[36], reserved36);
  return b;
}

MediaConstants MediaConstants::Decode(std::span<const std::uint8_t> bytes) {
  const std::uint8_t* b = bytes.data();
  MediaConstants m;
  m.formatId = Get32(&b[0]);
  m.specify1 = b[4];
  m.specify2 = b[5];
  m.motorOff = b[6];
  m.sizeCode = b[7];
  m.bytesPerSector = Get16(&b[8]);
  m.sectors = b[10];
  m.rwGap = b[11];
  m.formatGap = b[12];
  m.fill = b[13];
  m.headSettle = b[14];
  m.reserved15 = b[15];
  m.motorSettleRead = Get16(&b[16]);
  m.motorSettleWrite = Get16(&b[18]);
  m.lastCylinder = b[20];
  m.cylinderShift = b[21];
  m.rate = b[22];
  m.heads = b[23];
  m.dataLength = b[24];
  m.mediaDescriptor = b[25];
  m.driver26 = b[26];
  m.driver27 = b[27];
  m.encoding = Get32(&b[28]);
  m.driver32 = b[32];
  m.driver33 = b[33];
  m.driver34 = b[34];
  m.driver35 = b[35];
  m.reserved36 = Get32(&b[36]);
  return m;
}

MediaConstants ConstantsOf(const PhysicalFormat& format) {
  MediaConstants m;
  m.formatId = format.id;
  m.sizeCode = format.sizeCode;
  m.bytesPerSector = static_cast<std::uint16_t>(format.BytesPerSector());
  m.sectors = format.sectors;
  m.rwGap = format.rwGap;
  m.formatGap = format.formatGap;
  m.fill = format.fill;
  m.lastCylinder = static_cast<std::uint8_t>(format.cylinders ? format.cylinders - 1 : 0);
  m.cylinderShift = format.doubleStep ? 1 : 0;
  m.rate = static_cast<std::uint8_t>(format.rate);
  m.heads = format.heads;
  m.encoding = static_cast<std::uint32_t>(format.encoding);
  return m;
}

PhysicalFormat FormatOf(const MediaConstants& m, std::uint8_t firstSector) {
  PhysicalFormat f;
  f.id = m.formatId;
  f.cylinders = static_cast<std::uint16_t>(m.lastCylinder + 1);
  f.heads = m.heads;
  f.sectors = m.sectors;
  f.sizeCode = static_cast<std::uint8_t>(m.sizeCode & 7);
  f.firstSector = firstSector;
  f.rate = static_cast<DataRate>(m.rate & 3);
  f.encoding = m.encoding <= 2 ? static_cast<Encoding>(m.encoding) : Encoding::MFM;
  f.doubleStep = m.cylinderShift != 0;
  f.rwGap = m.rwGap;
  f.formatGap = m.formatGap;
  f.fill = m.fill;
  return f;
}

std::string_view RequestName(DWORD code) {
  switch (code) {
    case kReqDriverVersion: return "driver version";
    case kReqBiosDriveType: return "BIOS drive type";
    case kReqControllerKind: return "controller kind";
    case kReqAllowDeduction: return "allow format deduction";
    case kReqCustomFormatMode: return "custom-format mode";
    case kReqEmptyTrackReset: return "empty-track reset";
    case kReqReadSectorIds: return "read sector IDs";
    case kReqGetMediaConstants: return "get media constants";
    case kReqSetMediaConstants: return "set media constants";
    case kReqBeginExtendedAccess: return "begin extended access";
    case kReqEndExtendedAccess: return "end extended access";
    case kReqSelectFormat: return "select format";
    case kReqConfirmFormat: return "confirm format";
    case kReqReleaseFormat: return "release format";
    case kReqFormatTimeSwitch: return "format-time switch";
    case kReqSetStepRate: return "set step rate";
    case kReqRestoreStepRate: return "restore step rate";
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
    default: return {};
  }
}

}  // namespace sx::emulator
