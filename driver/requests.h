// The Sectorix driver's own requests, one small operation each. Every
// operation takes the device path ("\\.\A:") and an optional handle: with a
// handle it is used and left open; without one a query handle is opened for
// the single request and closed again. Nothing here shows anything; each
// operation gives back a plain result. Each is the driver::Client's request
// (client.h), sent through a client on the caller's handle; programs hold
// their drive in a client and send its requests themselves.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "platform/floppy_driver.h"
#include "platform/win32_types.h"

namespace sx::driver {

// The request codes, the records, the versions and the formats the contract names.
using namespace platform::floppy;

// The step-rate value every caller sends for the slow step rate.
inline constexpr std::uint8_t kSlowStepRate = 15;

// The record for the 3.5" 1.44 MB DOS format, sent before asking the driver.
MediaConstants DefaultMediaConstants();

// "Unknown/Invalid", "5.25-inch 360 kB", ... ; codes above 5 read as unknown.
enum class BiosDriveType : std::uint8_t {
  Unknown = 0,
  Drive525_360k = 1,
  Drive525_1200k = 2,
  Drive35_720k = 3,
  Drive35_1440k = 4,
  Drive35_2880k = 5,
};
const char* BiosDriveTypeName(unsigned code);

// GetControllerKind's result: 0 unknown (the request failed), else the
// ControllerKind plus 1: "Unknown", "Standard", "NEC98"; larger values read
// as "Unknown".
const char* ControllerKindName(unsigned kind);

// Operations. A null handle means "none": a query handle is used.
std::optional<DriverVersion> GetDriverVersion(const std::string& path, HANDLE handle = nullptr);
// The reply byte; 0 when the request fails.
std::uint8_t GetBiosDriveType(const std::string& path, HANDLE handle = nullptr);
// The reply byte (a ControllerKind) plus 1; 0 when the request fails.
unsigned GetControllerKind(const std::string& path, HANDLE handle = nullptr);
// Both return the previous setting (false when the request fails).
bool SetFormatDeduction(const std::string& path, bool value, HANDLE handle = nullptr);
bool SetCustomFormatMode(const std::string& path, bool value, HANDLE handle = nullptr);
// Begin (when set) or end extended access; the result is the request's success.
// Beginning sends `clientTag`, the fixed value by which the calling program
// names itself.
bool SetExtendedAccess(const std::string& path, bool begin, HANDLE handle, std::uint32_t clientTag);
inline bool BeginExtendedAccess(const std::string& path, std::uint32_t clientTag,
                                HANDLE handle = nullptr) {
  return SetExtendedAccess(path, true, handle, clientTag);
}
inline bool EndExtendedAccess(const std::string& path, HANDLE handle = nullptr) {
  return SetExtendedAccess(path, false, handle, 0);
}
// Success of the second request, which is sent even when the first fails.
bool SelectFormat(const std::string& path, std::uint32_t formatId, HANDLE handle = nullptr);
bool ReleaseFormat(const std::string& path, HANDLE handle = nullptr);
// The reply byte, preset to 1, as a flag: true when the request fails.
bool SetFormatTimeSwitch(const std::string& path, bool value, HANDLE handle = nullptr);
// The same with the input byte as the caller gives it (the TI manager sends
// 0xFF to switch on).
bool SetFormatTimeSwitchByte(const std::string& path, std::uint8_t value, HANDLE handle = nullptr);
bool SetStepRate(const std::string& path, std::uint8_t value, HANDLE handle = nullptr);
bool RestoreStepRate(const std::string& path, HANDLE handle = nullptr);
bool EmptyTrackReset(const std::string& path, HANDLE handle = nullptr);
// Asks for `room` IDs into `ids`; `room` becomes the number returned (0 on failure).
bool ReadSectorIds(const std::string& path, std::uint8_t cylinder, std::uint8_t head,
                   SectorId* ids, DWORD& room, HANDLE handle = nullptr);
bool GetMediaConstants(const std::string& path, MediaConstants& record, HANDLE handle = nullptr);
bool SetMediaConstants(const std::string& path, const MediaConstants& record,
                       HANDLE handle = nullptr);

// The system's text for the calling thread's last error, bounded by the
// buffer: never writes more than `size` bytes, leaves a 0-byte buffer alone.
void SystemErrorText(char* buffer, std::size_t size);
// The same through a buffer of `size` bytes, as a string.
std::string SystemErrorString(std::size_t size = 256);

}  // namespace sx::driver
