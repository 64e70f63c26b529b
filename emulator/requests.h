// The driver's own requests as the emulated driver names them; the codes
// and records themselves are the platform's (platform/floppy_driver.h).
#pragma once

#include <cstdint>
#include <string_view>

#include "emulator/physical_formats.h"
#include "platform/floppy_driver.h"
#include "platform/win32_types.h"

namespace sx::emulator {

using namespace platform::floppy;

// The request codes under the names the emulated driver gives them.
inline constexpr DWORD kReqDriverVersion = kIoctlGetDriverVersion;
inline constexpr DWORD kReqBiosDriveType = kIoctlGetBiosDriveType;
inline constexpr DWORD kReqControllerKind = kIoctlGetControllerKind;
inline constexpr DWORD kReqAllowDeduction = kIoctlSetFormatDeduction;
inline constexpr DWORD kReqCustomFormatMode = kIoctlSetCustomFormatMode;
inline constexpr DWORD kReqEmptyTrackReset = kIoctlEmptyTrackReset;
inline constexpr DWORD kReqReadSectorIds = kIoctlReadSectorIds;
inline constexpr DWORD kReqGetMediaConstants = kIoctlGetMediaConstants;
inline constexpr DWORD kReqSetMediaConstants = kIoctlSetMediaConstants;
inline constexpr DWORD kReqBeginExtendedAccess = kIoctlBeginExtendedAccess;
inline constexpr DWORD kReqEndExtendedAccess = kIoctlEndExtendedAccess;
inline constexpr DWORD kReqSelectFormat = kIoctlSelectFormat;
inline constexpr DWORD kReqConfirmFormat = kIoctlApplySelectedFormat;
inline constexpr DWORD kReqReleaseFormat = kIoctlReleaseFormat;
inline constexpr DWORD kReqFormatTimeSwitch = kIoctlSetFormatTimeSwitch;
inline constexpr DWORD kReqSetStepRate = kIoctlSetStepRate;
inline constexpr DWORD kReqRestoreStepRate = kIoctlRestoreStepRate;

// The first driver build that knows the TI-99/4A formats.
inline constexpr std::uint32_t kTiDriverVersion = 0x02020003;
inline constexpr std::uint32_t kCurrentDriverVersion = 0x02020003;

// The record describing `format`, with the driver's defaults elsewhere.
MediaConstants ConstantsOf(const PhysicalFormat& format);
// The format a record describes (the custom format's shape).
PhysicalFormat FormatOf(const MediaConstants& constants, std::uint8_t firstSector = 1);

// A short name of a request code for the trace; empty when unknown.
std::string_view RequestName(DWORD code);

}  // namespace sx::emulator
