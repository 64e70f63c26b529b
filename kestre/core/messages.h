// kestre's plain message boxes: its title, an OK button, no icon.
#pragma once

#include <string>

namespace sx::kestre {

inline constexpr char kProgramTitle[] = "Kestre Win";

void ShowPlain(const std::string& text);
// The system's text for the last error (up to 256 characters) when there is
// one and `warnings` is on; false when there is none.
bool ShowLastErrorText(bool warnings);

}  // namespace sx::kestre
