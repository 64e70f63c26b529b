// The TI disk manager's message boxes: the plain ones with its title and an
// OK button, those titled by the operation that shows them, and their line
// breaks. Here beside the floppy access and the catalog that show them, so
// that the command line's TI commands say what kestre says.
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>

#include "ui/ui.h"

namespace sx::ti99 {

inline constexpr char kProgramTitle[] = "Kestre Win";
// Line breaks inside kestre's messages.
inline constexpr char kLineBreak[] = "\r\n";

// The lines joined by kLineBreak.
std::string JoinLines(std::initializer_list<std::string_view> lines);

void ShowPlain(const std::string& text, ui::Parent parent = {});
// A box titled by the operation that shows it ("TI Read Disk"); the answer.
ui::Answer ShowTitled(const std::string& caption, const std::string& text,
                      ui::Buttons buttons = ui::Buttons::Ok, ui::Parent parent = {});
// The system's text for the last error (up to 256 characters) when there is
// one and `warnings` is on; false when there is none.
bool ShowLastErrorText(bool warnings, const std::string& file = {});

}  // namespace sx::ti99
