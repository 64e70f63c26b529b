/*
 * Replaces variable references in one pass from left to right and copies all other characters
 * through unchanged. The scan gets its values from the lookup it is given; the one-argument form
 * passes std::getenv. An inserted value is not scanned again, so one that itself holds %X% keeps
 * it and the expansion cannot loop.
 */
#include "app/settings_store.h"

#include <cstdlib>

namespace sx::app {
namespace {

bool IsNameChar(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
}

}  // namespace

std::string ExpandEnvironment(std::string_view text, const EnvLookup& lookup) {
  std::string out;
  std::size_t i = 0;
  while (i < text.size()) {
    const char c = text[i];
    std::size_t nameStart = 0, nameEnd = 0, next = 0;
    if (c == '%') {
      const std::size_t close = text.find('%', i + 1);
      if (close != std::string_view::npos && close > i + 1) {
        nameStart = i + 1, nameEnd = close, next = close + 1;
      }
    } else if (c == '$' && i + 1 < text.size() && text[i + 1] == '{') {
      const std::size_t close = text.find('}', i + 2);
      if (close != std::string_view::npos && close > i + 2) {
        nameStart = i + 2, nameEnd = close, next = close + 1;
      }
    } else if (c == '$') {
      std::size_t j = i + 1;
      while (j < text.size() && IsNameChar(text[j])) ++j;
      if (j > i + 1) nameStart = i + 1, nameEnd = j, next = j;
    }
    // `next` is still 0 when no complete reference starts here, as with "%%", "${}", an unclosed
    // "%" or a lone "$"; the character is then copied alone.
    if (next != 0) {
      const std::string name(text.substr(nameStart, nameEnd - nameStart));
      if (const char* value = lookup(name)) {
        out += value;
        i = next;
        continue;
      }
      // Not set: keep the reference as written and carry on after it.
      out.append(text.substr(i, next - i));
      i = next;
      continue;
    }
    out += c;
    ++i;
  }
  return out;
}

std::string ExpandEnvironment(std::string_view text) {
  return ExpandEnvironment(text, [](const std::string& name) { return std::getenv(name.c_str()); });
}

}  // namespace sx::app
