// The wizard's command line: help and the two format-warning switches.
#pragma once

#include <string>
#include <vector>

#include "wizard/settings.h"

namespace sx::wizard {

// The four lines before the usage text; the last ends with a line break.
std::string CommandLineLogo();

struct CommandLineResult {
  // False after a help switch or a syntax error: the program ends without
  // the introduction warning and without the wizard.
  bool run = true;
  // What the parser had to say (logo, usage, error); empty when nothing.
  std::string output;
};

// Parses `args` (args[0] is the program) and applies the switches to
// `settings`: "w"/"nowarn" clears the format warning, then "W"/"formatwarn"
// sets it, so W wins when both are given.
CommandLineResult ParseCommandLine(const std::vector<std::string>& args, WizardSettings& settings);

}  // namespace sx::wizard
