// What commands find out from the drives and the file system before they
// start work: which geometry a format has, what disk is in a drive, and
// whether the image file can be made or read at all.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "platform/win32_types.h"

namespace sx::cli {

// The geometry the drive at `devicePath` reports for format `id`; none when
// the drive does not offer it.
std::optional<DISK_GEOMETRY> DriveGeometry(const std::string& devicePath, std::uint32_t id);

// The geometry of a format without a disk: `given`, else as a drive reports
// it, else as the catalog has it.
std::optional<DISK_GEOMETRY> FormatGeometry(std::uint32_t id,
                                            const std::optional<DISK_GEOMETRY>& given);

// The geometry the driver finds on the disk in the drive, as the wizard's
// format page finds it (driver::DetectGeometry with extended access); with
// `allowDeduction` a uniform disk of no catalog format is worked out as the
// custom format. None when nothing readable was found.
std::optional<DISK_GEOMETRY> DetectOnDrive(const std::string& devicePath, bool allowDeduction,
                                           bool slowStep);

// Whether the drive at `devicePath` reports that it holds no disk (the
// system's "not ready"): said as such instead of as a failed detection.
bool DriveIsEmpty(const std::string& devicePath);

// Why a file cannot be made at `path` ("cannot create 'x': <the system's
// reason>"); none when it can. Checked without leaving anything behind: a
// file there is kept as it is, a new one removed again.
std::optional<std::string> CannotCreate(const std::string& path);
// Why the file at `path` cannot be read as an image; none when it can.
std::optional<std::string> CannotRead(const std::string& path);

}  // namespace sx::cli
