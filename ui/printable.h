// Text from a medium or an image made safe to print: a stranger's bytes
// must not reach a terminal as its control sequences (a title change, a
// cleared screen) nor break the lines they are printed in.
#pragma once

#include <string>
#include <string_view>

namespace sx::ui {

// `text` with C0 controls and DEL as \n, \r, \t or \xHH, the C1 controls of
// UTF-8 and the bidirectional embeddings, overrides and isolates (which
// reorder what follows them) as \uHHHH, bytes that are no UTF-8 as \xHH,
// and a backslash as \\, so that what is shown tells the bytes apart.
// Everything else as it is.
std::string Printable(std::string_view text);

// A message made safe to show: as Printable, but its line feeds and tabs
// (the message's own layout) and its backslashes (Windows paths) kept.
std::string SafeText(std::string_view text);
// The same for a text meant to stay on one line, its line feeds as \n.
std::string SafeLine(std::string_view text);

}  // namespace sx::ui
