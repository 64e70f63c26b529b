// The driver's own request codes and records as the emulated driver decodes
// them. The programs' side of the same contract lives in driver/; the
// emulator sits beside it on the platform layer and so keeps its own copy.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string_view>

#include "emulator/physical_formats.h"
#include "platform/win32_types.h"

namespace sx::emulator {

inline constexpr DWORD kReqDriverVersion = 0x00073C00;
inline constexpr DWORD kReqBiosDriveType = 0x00073C04;
inline constexpr DWORD kReqControllerKind = 0x00073800;
inline constexpr DWORD kReqAllowDeduction = 0x00073808;
inline constexpr DWORD kReqCustomFormatMode = 0x0007380C;
inline constexpr DWORD kReqEmptyTrackReset = 0x00073948;
inline constexpr DWORD kReqReadSectorIds = 0x00073954;
inline constexpr DWORD kReqGetMediaConstants = 0x00073980;
inline constexpr DWORD kReqSetMediaConstants = 0x00073984;
inline constexpr DWORD kReqBeginExtendedAccess = 0x00073C40;
inline constexpr DWORD kReqEndExtendedAccess = 0x00073C44;
inline constexpr DWORD kReqSelectFormat = 0x00073D40;
inline constexpr DWORD kReqConfirmFormat = 0x00073D48;
inline constexpr DWORD kReqReleaseFormat = 0x00073D4C;
inline constexpr DWORD kReqFormatTimeSwitch = 0x00073D50;
inline constexpr DWORD kReqSetStepRate = 0x00073D54;
inline constexpr DWORD kReqRestoreStepRate = 0x00073D58;

// The uniform custom format the driver works out from the disk.
inline constexpr std::uint32_t kCustomFormat = 0x0F10FFFF;
// The first driver build that knows the TI-99/4A formats.
inline constexpr std::uint32_t kTiDriverVersion = 0x02020003;
inline constexpr std::uint32_t kCurrentDriverVersion = 0x02020003;

inline constexpr std::size_t kSectorIdSize = 8;
inline constexpr std::size_t kMediaConstantsSize = 40;

// The 40-byte controller description of a format, field by field.
struct MediaConstants {
  std::uint32_t formatId = 2;
  std::uint8_t specify1 = 0xAF;  // step rate and head unload
  std::uint8_t specify2 = 0x02;  // head load
  std::uint8_t motorOff = 0x25;
  std::uint8_t sizeCode = 2;
  std::uint16_t bytesPerSector = 512;
  std::uint8_t sectors = 18;
  std::uint8_t rwGap = 0x1B;
  std::uint8_t formatGap = 0x65;
  std::uint8_t fill = 0xF6;
  std::uint8_t headSettle = 15;
  std::uint8_t reserved15 = 0;
  std::uint16_t motorSettleRead = 500;
  std::uint16_t motorSettleWrite = 1000;
  std::uint8_t lastCylinder = 79;
  std::uint8_t cylinderShift = 0;  // 1: double step
  std::uint8_t rate = 0;
  std::uint8_t heads = 2;
  std::uint8_t dataLength = 0xFF;
  std::uint8_t mediaDescriptor = 0xF0;
  std::uint8_t driver26 = 3;
  std::uint8_t driver27 = 1;
  std::uint32_t encoding = 1;
  std::uint8_t driver32 = 0;
  std::uint8_t driver33 = 1;
  std::uint8_t driver34 = 1;
  std::uint8_t driver35 = 1;
  std::uint32_t reserved36 = 0;

  std::array<std::uint8_t, kMediaConstantsSize> Encode() const;
  // `bytes` must hold at least 40 bytes.
  static MediaConstants Decode(std::span<const std::uint8_t> bytes);
  bool operator==(const MediaConstants&) const = default;
};

// The record describing `format`, with the driver's defaults elsewhere.
MediaConstants ConstantsOf(const PhysicalFormat& format);
// The format a record describes (the custom format's shape).
PhysicalFormat FormatOf(const MediaConstants& constants, std::uint8_t firstSector = 1);

// A short name of a request code for the trace; empty when unknown.
std::string_view RequestName(DWORD code);

}  // namespace sx::emulator
