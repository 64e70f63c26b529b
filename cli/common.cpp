// The drive names the command-line programs take.
#include "cli/common.h"

#include <cctype>

namespace sx::cli {

std::optional<char> ParseDriveLetter(std::string_view text) {
  if (text.empty() || text.size() > 2) return std::nullopt;
  if (text.size() == 2 && text[1] != ':') return std::nullopt;
  const char letter = static_cast<char>(std::toupper(static_cast<unsigned char>(text[0])));
  if (letter != 'A' && letter != 'B') return std::nullopt;
  return letter;
}

}  // namespace sx::cli
