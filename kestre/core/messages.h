// kestre's plain message boxes: its title, an OK button, no icon.
#pragma once

#include <string>

#include "ui/ui.h"

namespace sx::kestre {

inline constexpr char kProgramTitle[] = "Kestre Win";
// Line breaks inside kestre's messages.
inline constexpr char kLineBreak[] = "\r\n";

void ShowPlain(const std::string& text, ui::Parent parent = {});
// The system's text for the last error (up to 256 characters) when there is
// one and `warnings` is on; false when there is none.
bool ShowLastErrorText(bool warnings);

}  // namespace sx::kestre
