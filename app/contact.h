// The maker's contact settings, shown in some messages, the About boxes and
// the format report mail. Build-time settings of the whole suite: this is
// the one place to change them.
#pragma once

namespace sx::app {

inline constexpr const char* kMakerWebAddress = "https://www.sectorix.example";
inline constexpr const char* kSupportEmail = "support@sectorix.example";
inline constexpr const char* kDonationEmail = "donate@sectorix.example";
// The maker's Platterix disk tool.
inline constexpr const char* kDiskToolWebAddress = "https://www.sectorix.example/platterix";

// Shown after a program's version in its About box when not empty.
inline constexpr const char* kBuildId = "c";

}  // namespace sx::app
