// What the main window's Read, Write, Format and Geometry start: the one
// place where the program hangs the transfers, the formatter window and the
// image mender on Form1. An action left empty does nothing.
#pragma once

#include "kestre/core/main_logic.h"

namespace sx::kestre {

class Form1;

MainActions ProgramActions(Form1& form);

}  // namespace sx::kestre
