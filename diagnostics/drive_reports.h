// The drive summary and the BIOS drive types report: read-only lists about
// drives A: and B:, whatever drive the wizard has selected.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "platform/win32_types.h"

namespace sx::diagnostics {

enum class DriveStatus { NotInstalled, ExtendedFormats, StandardOnly };

// "Not installed", "Extended formats supported", "Standard formats only".
const char* DriveStatusText(DriveStatus status);
// None reported: not installed; any extended identifier (0x0F100000 to
// 0x0F10FFFF, platform::floppy::IsExtendedFormat): extended.
DriveStatus DriveStatusOf(std::span<const DISK_GEOMETRY> geometries);

// BIOS drive type codes 0 to 5 ("Unknown/Invalid", "5.25\" 360kB", ...);
// codes above 5 read as "Unknown/Invalid".
const char* BiosDriveTypeText(unsigned code);

// "Floppy Drive A: Extended formats supported (Standard arch)   ".
std::string SummaryLine(const std::string& driveName, DriveStatus status, unsigned architecture);
// The message over a drive's format list.
std::string FormatListMessage(DriveStatus status, std::size_t rows);

inline constexpr const char* kSummaryCaption = "Drive Summary";
inline constexpr const char* kSummaryMessage =
    "The following drives report their status as:                   ";
inline constexpr const char* kBiosCaption = "BIOS Floppy Drives";
inline constexpr const char* kBiosMessage = "The following drives are present according to the BIOS:";

// The driver check, the format list of A: and of B:, then the summary. The
// lists are asked under the caller's `clientTag`.
void DriveSummary(std::uint32_t clientTag);
// One list with the BIOS drive type of A: and B:.
void BiosDriveTypesReport();

}  // namespace sx::diagnostics
