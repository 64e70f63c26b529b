/*
 * Turns a block of bytes into the fixed-width text of a hex view. HexDumpText writes a heading and
 * a blank line, then has Line format each group of sixteen, passing the offset where the group
 * starts. The widths in the heading and in Line depend on each other.
 */
#include "kestre/core/hex_dump.h"

#include <cstdio>

namespace sx::kestre {
namespace {

constexpr std::size_t kPerLine = 16;
constexpr char kBreak[] = "\r\n";

std::string Hex(unsigned value, int digits) {
  char text[16];
  std::snprintf(text, sizeof text, "%0*X", digits, value);
  return text;
}

// Lines for `count` bytes: count / 16 rounded, halves to even.
std::size_t LineCount(std::size_t count) {
  const std::size_t whole = count / kPerLine, rest = count % kPerLine;
  if (rest > kPerLine / 2 || (rest == kPerLine / 2 && whole % 2 == 1)) return whole + 1;
  return whole;
}

std::string Line(std::span<const std::uint8_t> bytes, std::size_t offset) {
  std::string hex, chars;
  for (std::size_t i = offset; i < offset + kPerLine; ++i) {
    // Places past the end are filled with blanks as wide as a byte, so the character column of a
    // short last line stays aligned.
    if (i >= bytes.size()) {
      hex += "   ";
      chars += ' ';
      continue;
    }
    const std::uint8_t b = bytes[i];
    hex += Hex(b, 2);
    hex += ' ';
    // Control characters and everything from 127 up show as dots, so a stray CR or LF in the data
    // cannot break the line.
    chars += b < 32 || b >= 127 ? '.' : static_cast<char>(b);
  }
  std::string line(1, ' ');
  line += Hex(static_cast<unsigned>(offset), 8);
  line += "     ";
  line += hex;
  line += "     ";
  line += chars;
  line += kBreak;
  return line;
}

}  // namespace

std::string HexDumpText(std::span<const std::uint8_t> bytes) {
  // These 14 characters match the blank, 8 offset digits and 5 blanks that start each line, which
  // puts the column numbers above their bytes.
  std::string text = " Hex content  ";
  for (std::size_t i = 0; i < kPerLine; ++i) {
    if (i > 0) text += ' ';
    text += Hex(static_cast<unsigned>(i), 2);
  }
  text += kBreak;
  text += kBreak;
  const std::size_t lines = LineCount(bytes.size());
  for (std::size_t n = 0; n < lines; ++n) text += Line(bytes, n * kPerLine);
  return text;
}

}  // namespace sx::kestre
