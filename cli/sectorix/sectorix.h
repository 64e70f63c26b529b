// The `sectorix` program: its command line parsed, and the command run under
// a console Ui.
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

#include "ui/console_ui.h"

namespace sx::cli {

// `args` without the program name. Results go to `out`; usage, progress,
// questions, warnings and errors to `err`; answers come from `in`. The Ui
// is a ConsoleUi made from `console` and the command's answer options.
int Main(const std::vector<std::string>& args, std::ostream& out, std::ostream& err,
         std::istream& in, ui::ConsoleOptions console);

// The help of `command` (of the program for an empty name), as
// "sectorix help COMMAND" prints it.
std::string HelpText(const std::string& command = {});

}  // namespace sx::cli
