// The maker's contact settings, shown in some messages, the About boxes and
// the format report mail. Build-time settings of the whole suite: this is
// the one place to change them.
#pragma once

#include <string>

namespace sx::app {

inline constexpr const char* kMakerWebAddress = "https://www.sectorix.example";
inline constexpr const char* kSupportEmail = "support@sectorix.example";
inline constexpr const char* kDonationEmail = "donate@sectorix.example";
// The maker's Platterix disk tool.
inline constexpr const char* kDiskToolWebAddress = "https://www.sectorix.example/platterix";

// The suite's version, as the wizard's About box and help give it.
inline constexpr const char* kVersion = "v2.2";
// The build: after the version wherever it is written whole, and in the
// About boxes when not empty.
inline constexpr const char* kBuildId = "c";

// The version with its build, "v2.2c": the format report and the first line
// of the map files give it so.
inline std::string VersionLine() { return std::string(kVersion) + kBuildId; }

}  // namespace sx::app
