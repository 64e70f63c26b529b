// The maker's contact settings, shown in some messages, the About box and
// the format report mail. Build-time settings: this is the one place to
// change them.
#pragma once

namespace sx::wizard {

inline constexpr const char* kMakerWebAddress = "https://www.sectorix.example";
inline constexpr const char* kSupportEmail = "support@sectorix.example";
inline constexpr const char* kDonationEmail = "donate@sectorix.example";
// The maker's Platterix disk tool.
inline constexpr const char* kDiskToolWebAddress = "https://www.sectorix.example/platterix";

// Shown after "Sectorix Wizard v2.2" in the About box when not empty.
inline constexpr const char* kBuildId = "c";

}  // namespace sx::wizard
