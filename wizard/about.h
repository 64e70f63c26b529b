// What the wizard's About box says.
#pragma once

#include <string>
#include <vector>

namespace sx::wizard {

inline constexpr const char* kAboutNotice =
    "Sectorix is free to use. If it saved your disks, please consider a donation.";

// The heading: "Sectorix Wizard v2.2", and the build identifier when set.
std::string AboutHeading();
// The nine information lines.
std::vector<std::string> AboutLines();

}  // namespace sx::wizard
