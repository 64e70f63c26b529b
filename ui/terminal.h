// What the terminal behind the error stream says about itself.
#pragma once

namespace sx::ui {

// The terminal's width in columns; 0 when the error stream is no terminal
// or the terminal does not say.
int TerminalColumns();

}  // namespace sx::ui
