// Text in aligned columns, as the listings of `sectorix` print it.
#pragma once

#include <cstddef>
#include <iosfwd>
#include <string>
#include <vector>

namespace sx::cli {

// Each row on a line, columns as wide as their widest cell (in UTF-8
// characters) and two blanks apart, without blanks at the ends of lines.
void PrintColumns(std::ostream& out, const std::vector<std::vector<std::string>>& rows);

// Characters of a UTF-8 text.
std::size_t Utf8Width(const std::string& text);

}  // namespace sx::cli
