// What the emulated driver makes of the platform's request records
// (platform/floppy_driver.h): formats to records and back, and the names the
// trace gives the request codes.
#pragma once

#include <cstdint>
#include <string_view>

#include "emulator/physical_formats.h"
#include "platform/floppy_driver.h"
#include "platform/win32_types.h"

namespace sx::emulator {

using namespace platform::floppy;

// The record describing `format`, with the driver's defaults elsewhere.
MediaConstants ConstantsOf(const PhysicalFormat& format);
// The format a record describes (the custom format's shape).
PhysicalFormat FormatOf(const MediaConstants& constants, std::uint8_t firstSector = 1);

// A short name of a request code for the trace; empty when unknown.
std::string_view RequestName(DWORD code);

}  // namespace sx::emulator
