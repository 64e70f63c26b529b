// Notices every desktop program of the suite can show.
#pragma once

#include <string>

namespace sx::app {

inline constexpr const char* kNotAvailableCaption = "Invalid Function";
// Built from the contact settings.
std::string NotAvailableText();
// OK, error icon, no parent.
void ShowNotAvailableNotice();

}  // namespace sx::app
