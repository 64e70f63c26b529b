// Aligned columns.
#include "cli/sectorix/table.h"

#include <algorithm>
#include <ostream>

namespace sx::cli {

std::size_t Utf8Width(const std::string& text) {
  std::size_t n = 0;
  // Bytes of the form 10xxxxxx continue a character and are not counted, so C3 A9 adds 1.
  for (unsigned char c : text) n += (c & 0xC0) != 0x80;
  return n;
}

void PrintColumns(std::ostream& out, const std::vector<std::vector<std::string>>& rows) {
  std::vector<std::size_t> widths;
  for (const auto& row : rows) {
    if (widths.size() < row.size()) widths.resize(row.size(), 0);
    for (std::size_t i = 0; i < row.size(); ++i) widths[i] = std::max(widths[i], Utf8Width(row[i]));
  }
  for (const auto& row : rows) {
    std::string text;
    for (std::size_t i = 0; i < widths.size(); ++i) {
      const std::string cell = i < row.size() ? row[i] : std::string();
      text += cell;
      // The width is the column's maximum, so the subtraction cannot wrap: width 5 and a cell of 3
      // give 4 blanks.
      if (i + 1 < widths.size()) text += std::string(widths[i] - Utf8Width(cell) + 2, ' ');
    }
    // For a line of blanks only, npos + 1 wraps to 0 and everything is erased.
    text.erase(text.find_last_not_of(' ') + 1);
    out << text << '\n';
  }
}

}  // namespace sx::cli
