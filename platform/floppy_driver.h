// The floppy driver's contract: its own request codes, the records they
// carry and the values in them, its versions, and the one format laid down
// with a sector list. Spoken by the programs (driver/) and by the emulated
// driver (emulator/) alike.
#pragma once

#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "platform/win32_types.h"

namespace sx::platform::floppy {

// Request codes (device type 7, buffered).
inline constexpr DWORD kIoctlGetDriverVersion = 0x00073C00;
inline constexpr DWORD kIoctlGetBiosDriveType = 0x00073C04;
inline constexpr DWORD kIoctlGetControllerKind = 0x00073800;
inline constexpr DWORD kIoctlSetFormatDeduction = 0x00073808;
inline constexpr DWORD kIoctlSetCustomFormatMode = 0x0007380C;
inline constexpr DWORD kIoctlEmptyTrackReset = 0x00073948;
inline constexpr DWORD kIoctlReadSectorIds = 0x00073954;
inline constexpr DWORD kIoctlGetMediaConstants = 0x00073980;
inline constexpr DWORD kIoctlSetMediaConstants = 0x00073984;
inline constexpr DWORD kIoctlBeginExtendedAccess = 0x00073C40;
inline constexpr DWORD kIoctlEndExtendedAccess = 0x00073C44;
// Select format is two requests: the identifier, then the switch-over.
inline constexpr DWORD kIoctlSelectFormat = 0x00073D40;
inline constexpr DWORD kIoctlApplySelectedFormat = 0x00073D48;
inline constexpr DWORD kIoctlReleaseFormat = 0x00073D4C;
inline constexpr DWORD kIoctlSetFormatTimeSwitch = 0x00073D50;
inline constexpr DWORD kIoctlSetStepRate = 0x00073D54;
inline constexpr DWORD kIoctlRestoreStepRate = 0x00073D58;

// Bits 31-24 major, 23-16 minor, 15-0 build.
struct DriverVersion {
  std::uint32_t value = 0;

  constexpr unsigned Major() const { return (value >> 24) & 0xFF; }
  constexpr unsigned Minor() const { return (value >> 16) & 0xFF; }
  constexpr unsigned Build() const { return value & 0xFFFF; }
  friend constexpr bool operator==(DriverVersion, DriverVersion) = default;
  friend constexpr auto operator<=>(DriverVersion a, DriverVersion b) { return a.value <=> b.value; }
};
static_assert(sizeof(DriverVersion) == 4);

// The oldest driver build the programs take as current: the first that
// knows every extended format, the TI-99/4A ones among them.
inline constexpr DriverVersion kMinimumDriverVersion{0x02020003};

// "v02.02.0003"
std::string VersionText(DriverVersion version);

// A format identifier, request code or version as "0x" and eight upper-case
// hexadecimal digits: 0x1F gives "0x0000001F".
std::string HexText(std::uint32_t value);

// The controller's data-rate codes: the values of MediaConstants::dataRate.
// The code is the controller's rate setting, in kbit/s: FM at a setting
// carries half its bits as data (an 8" single-density disk is FM at the
// 500 setting).
enum class DataRate : std::uint8_t { k500 = 0, k300 = 1, k250 = 2, k1000 = 3 };
// How a track is recorded: the values of MediaConstants::encoding.
enum class Encoding : std::uint32_t { FM = 0, MFM = 1, GCR = 2 };

// A record that came from elsewhere may carry any value: whether it is
// one of those named.
constexpr bool IsKnown(DataRate rate) { return static_cast<unsigned>(rate) <= 3; }
constexpr bool IsKnown(Encoding encoding) { return static_cast<std::uint32_t>(encoding) <= 2; }
// The number a value is sent and shown as.
constexpr unsigned CodeOf(DataRate rate) { return static_cast<unsigned>(rate); }
constexpr unsigned CodeOf(Encoding encoding) { return static_cast<unsigned>(encoding); }
// The rate a controller takes from a code: its low two bits.
constexpr DataRate ControllerRate(DataRate rate) { return static_cast<DataRate>(CodeOf(rate) & 3u); }
// The rates in the order of their codes.
inline constexpr DataRate kDataRates[] = {DataRate::k500, DataRate::k300, DataRate::k250,
                                          DataRate::k1000};

// The controller behind the drives: the controller-kind request's reply byte.
enum class ControllerKind : std::uint8_t { Standard = 0, NEC98 = 1 };

// The client tags: the fixed value by which each program names itself to
// the driver when it begins extended access, sent as four little-endian
// bytes.
//
// The wizard's ("SXWD"); the command line sends it too, since to the driver
// both are one program.
inline constexpr std::uint32_t kWizardClientTag = 0x44575853;
// The drive tool's ("SXDR"), when it asks for a disk's format.
inline constexpr std::uint32_t kDriveToolClientTag = 0x53584452;
// The TI-99/4A disk manager's ("KSTR"). Within its access the driver takes
// a disk that several formats fit for the TI-99/4A one, and reports a disk
// that no format fits as format 0 instead of failing the geometry request.
inline constexpr std::uint32_t kTiManagerClientTag = 0x5254534B;

// The uniform custom format the driver works out from a disk.
inline constexpr std::uint32_t kCustomFormat = 0x0F10FFFF;

// The formats the driver defines beyond the standard media types, reported
// and accepted only within extended access.
constexpr bool IsExtendedFormat(std::uint32_t identifier) {
  return identifier >= 0x0F100000u && identifier <= 0x0F10FFFFu;
}

// The TI-99/4A formats, which need the minimum driver build and which the
// TI manager's disks are taken for first. Whole identifiers, not a range:
// 0x0F10994F and those from 0x0F109958 to 0x0F10995E are none.
inline constexpr std::array<std::uint32_t, 24> kTiFormats = {
    0x0F109940, 0x0F109941, 0x0F109942, 0x0F109943, 0x0F109944, 0x0F109945,
    0x0F109946, 0x0F109947, 0x0F109948, 0x0F109949, 0x0F10994A, 0x0F10994B,
    0x0F10994C, 0x0F10994D, 0x0F10994E, 0x0F109950, 0x0F109951, 0x0F109952,
    0x0F109953, 0x0F109954, 0x0F109955, 0x0F109956, 0x0F109957, 0x0F10995F,
};

// The one rule for "is this a TI-99/4A format", for the driver, the
// catalog, kestre and the TI library alike.
constexpr bool IsTiFormat(std::uint32_t identifier) {
  return std::find(kTiFormats.begin(), kTiFormats.end(), identifier) != kTiFormats.end();
}

// The one format laid down with a sector list (DOS 800 kB and its kin): ten
// sectors per track, format gap 50, numbered in an order that turns with
// the cylinder.
inline constexpr std::uint32_t kSectorListFormat = 0x0F100800;
inline constexpr std::uint16_t kSectorListSectors = 10;
inline constexpr std::uint16_t kSectorListGap = 50;
// The sector numbers of `cylinder` of that format in rotation order, the
// same on both heads.
std::vector<std::uint16_t> SectorListOrder(std::uint32_t cylinder);

// One sector ID found on a track: C, H, R, N as read from the disk.
struct SectorId {
  std::uint8_t reserved[4];
  std::uint8_t cylinder;
  std::uint8_t head;
  std::uint8_t sector;
  std::uint8_t sizeCode;
};
static_assert(sizeof(SectorId) == 8);
inline constexpr std::size_t kSectorIdSize = sizeof(SectorId);

// The controller parameters of a format, as the driver exchanges them. A
// record starts out as the 3.5" 1.44 MB DOS format's.
struct MediaConstants {
  std::uint32_t formatId = 2;
  std::uint8_t specify1 = 0xAF;          // step rate and head unload time
  std::uint8_t specify2 = 0x02;          // head load time
  std::uint8_t motorOffDelay = 0x25;
  std::uint8_t sizeCode = 2;             // sector bytes = 128 << N
  std::uint16_t bytesPerSector = 512;
  std::uint8_t sectorsPerTrack = 18;
  std::uint8_t readWriteGap = 0x1B;
  std::uint8_t formatGap = 0x65;
  std::uint8_t fillByte = 0xF6;
  std::uint8_t headSettle = 15;
  std::uint8_t reserved15 = 0;
  std::uint16_t motorSettleRead = 500;
  std::uint16_t motorSettleWrite = 1000;
  std::uint8_t lastCylinder = 79;
  std::uint8_t cylinderShift = 0;        // 1: double step
  DataRate dataRate = DataRate::k500;
  std::uint8_t heads = 2;
  std::uint8_t dataLength = 0xFF;        // used when N is 0
  std::uint8_t mediaDescriptor = 0xF0;
  std::uint8_t driverByte26 = 3;
  std::uint8_t driverByte27 = 1;
  Encoding encoding = Encoding::MFM;
  std::uint8_t driverByte32 = 0;
  std::uint8_t driverByte33 = 1;
  std::uint8_t driverByte34 = 1;
  std::uint8_t driverByte35 = 1;
  std::uint32_t reserved36 = 0;

  // The record's bytes are its memory: little-endian, no padding.
  std::array<std::uint8_t, 40> Encode() const {
    return std::bit_cast<std::array<std::uint8_t, 40>>(*this);
  }
  // `bytes` must hold at least 40 bytes.
  static MediaConstants Decode(std::span<const std::uint8_t> bytes) {
    std::array<std::uint8_t, 40> b;
    std::copy_n(bytes.begin(), b.size(), b.begin());
    return std::bit_cast<MediaConstants>(b);
  }
  friend bool operator==(const MediaConstants&, const MediaConstants&) = default;
};
static_assert(std::endian::native == std::endian::little);
static_assert(sizeof(MediaConstants) == 40);
static_assert(offsetof(MediaConstants, bytesPerSector) == 8);
static_assert(offsetof(MediaConstants, motorSettleRead) == 16);
static_assert(offsetof(MediaConstants, lastCylinder) == 20);
static_assert(offsetof(MediaConstants, encoding) == 28);
static_assert(offsetof(MediaConstants, driverByte32) == 32);
static_assert(offsetof(MediaConstants, reserved36) == 36);
inline constexpr std::size_t kMediaConstantsSize = sizeof(MediaConstants);

}  // namespace sx::platform::floppy
