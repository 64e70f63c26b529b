/*
 * Turns text into a form in which stray control characters and direction overrides are shown
 * instead of acting on the output. One pass copies printable ASCII and other well-formed UTF-8 and
 * writes the rest as backslash escapes; the three public functions run it and differ only in how
 * they treat tabs, newlines and backslashes.
 */
#include "ui/printable.h"

#include <cstdint>
#include <cstdio>

namespace sx::ui {
namespace {

void AppendHex(std::string& out, const char* form, unsigned value) {
  char text[8];
  std::snprintf(text, sizeof text, form, value);
  out += text;
}

// Bytes in the UTF-8 sequence led by `lead` that `text` holds from `at`; 0
// when they are no well-formed sequence.
std::size_t SequenceLength(std::string_view text, std::size_t at) {
  const auto lead = static_cast<std::uint8_t>(text[at]);
  // Continuation bytes, 0xC0 and 0xC1 give 0; a lead from 0xF5 up gives 3 and is refused on the
  // next line.
  std::size_t n = lead >= 0xF0 && lead <= 0xF4 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC2 ? 2 : 0;
  if (lead >= 0xF5 || n == 0 || at + n > text.size()) return 0;
  for (std::size_t i = 1; i < n; ++i)
    if ((static_cast<std::uint8_t>(text[at + i]) & 0xC0) != 0x80) return 0;
  const auto second = static_cast<std::uint8_t>(text[at + 1]);
  // Overlong forms, UTF-16 surrogates and code points past U+10FFFF.
  if ((lead == 0xE0 && second < 0xA0) || (lead == 0xED && second >= 0xA0) ||
      (lead == 0xF0 && second < 0x90) || (lead == 0xF4 && second >= 0x90))
    return 0;
  return n;
}

// U+202A to U+202E and U+2066 to U+2069: they turn the text after them
// around, so that a name may show as another.
bool Bidirectional(std::string_view text, std::size_t at) {
  if (at + 3 > text.size() || static_cast<std::uint8_t>(text[at]) != 0xE2) return false;
  const auto b1 = static_cast<std::uint8_t>(text[at + 1]);
  const auto b2 = static_cast<std::uint8_t>(text[at + 2]);
  return (b1 == 0x80 && b2 >= 0xAA && b2 <= 0xAE) || (b1 == 0x81 && b2 >= 0xA6 && b2 <= 0xA9);
}

enum class Keep { Nothing, Layout, LayoutButLines };

std::string Escaped(std::string_view text, Keep keep) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    const auto b = static_cast<std::uint8_t>(text[i]);
    const bool kept = (b == '\t' && keep != Keep::Nothing) || (b == '\n' && keep == Keep::Layout);
    if ((b >= 0x20 && b < 0x7F) || kept) {
      // Doubled only when nothing is kept, so that a literal backslash can be told from an escape.
      if (b == '\\' && keep == Keep::Nothing) out += '\\';
      out += static_cast<char>(b);
      ++i;
    } else if (b == '\n' || b == '\r' || b == '\t') {
      out += b == '\n' ? "\\n" : b == '\r' ? "\\r" : "\\t";
      ++i;
    } else if (b < 0x80) {
      AppendHex(out, "\\x%02X", b);
      ++i;
    } else if (const std::size_t n = SequenceLength(text, i); n == 0) {
      // Only one byte is consumed, so a good character right after a broken lead is still read.
      AppendHex(out, "\\x%02X", b);
      ++i;
    } else if (b == 0xC2 && static_cast<std::uint8_t>(text[i + 1]) < 0xA0) {
      AppendHex(out, "\\u%04X", static_cast<std::uint8_t>(text[i + 1]));
      i += 2;
    } else if (Bidirectional(text, i)) {
      const unsigned low = static_cast<std::uint8_t>(text[i + 2]) & 0x3F;
      AppendHex(out, "\\u%04X", 0x2000u | ((static_cast<std::uint8_t>(text[i + 1]) & 0x3Fu) << 6) | low);
      i += 3;
    } else {
      out.append(text.substr(i, n));
      i += n;
    }
  }
  return out;
}

}  // namespace

std::string Printable(std::string_view text) { return Escaped(text, Keep::Nothing); }
std::string SafeText(std::string_view text) { return Escaped(text, Keep::Layout); }
// Tabs stay but a newline becomes an escape, so the result is one line.
std::string SafeLine(std::string_view text) { return Escaped(text, Keep::LayoutButLines); }

}  // namespace sx::ui
