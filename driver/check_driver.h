// The warning the wizard gives when the driver is missing or too old. Kept
// out of sx_driver, which shows nothing: this one target may use both the
// driver requests and the ui.
#pragma once

#include <string>

namespace sx::driver {

enum class DriverCheck { Missing, Old, Current };

// Asks the driver's version on `path` and shows "No Sectorix Driver" or
// "Old Sectorix Driver" (no parent) when it is missing or old.
DriverCheck CheckDriver(const std::string& path);

extern const char* const kNoDriverCaption;
extern const char* const kNoDriverText;
extern const char* const kOldDriverCaption;
extern const char* const kOldDriverText;

}  // namespace sx::driver
