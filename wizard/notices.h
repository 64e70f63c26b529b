// Texts and boxes of the wizard that more than one page or the start-up
// routine shows.
#pragma once

#include <cstdint>
#include <string>

#include "platform/floppy_driver.h"

namespace sx::wizard {

inline constexpr const char* kWizardTitle = "Sectorix Wizard";
// The program and its version, "Sectorix Wizard v2.2", as the About box and
// the help begin.
std::string WizardVersion();
// The fixed value by which the wizard names itself when it begins extended
// access.
inline constexpr std::uint32_t kWizardClientTag = platform::floppy::kWizardClientTag;
// The first line of the wizard's map files: its version and build,
// "Sectorix Wizard v2.2c".
std::string MapProgramLine();

inline constexpr const char* kIntroCaption = "Welcome to Sectorix";
extern const char* const kIntroText;

}  // namespace sx::wizard
