// Format, layout and geometry arguments of `sectorix`.
#include "cli/names.h"

#include <cctype>
#include <charconv>
#include <vector>

#include "cli/command_line.h"
#include "formats/catalog.h"
#include "formats/layouts.h"
#include "platform/floppy_driver.h"

namespace sx::cli {
namespace {

// Takes the whole text or nothing: "0x1F" is read in base 16 from its third character and "31" in
// base 10, and both give 31. Empty text, a sign, trailing characters or a number too large for T
// give nothing.
template <typename T>
std::optional<T> ParseUnsigned(const std::string& text) {
  int base = 10;
  std::size_t start = 0;
  // The size test leaves a bare "0x" to base 10, where parsing stops at the x and the text is
  // refused.
  if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
    base = 16;
    start = 2;
  }
  T value{};
  const char* first = text.data() + start;
  const char* last = text.data() + text.size();
  if (first == last || *first == '-' || *first == '+') return std::nullopt;
  auto [ptr, ec] = std::from_chars(first, last, value, base);
  // from_chars stops quietly at the first character that is no digit, so "12a" would pass as 12
  // without the comparison of ptr with last.
  if (ec != std::errc() || ptr != last) return std::nullopt;
  return value;
}

bool StartsWithDigit(const std::string& text) { return !text.empty() && text[0] >= '0' && text[0] <= '9'; }

std::string Lower(std::string text) {
  // tolower is undefined for negative values, which a plain char can hold, hence the cast to
  // unsigned char first.
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

// Identifiers without a key are left out, so a suggestion is never an empty name.
std::vector<std::string> FormatKeys() {
  std::vector<std::string> keys;
  for (const std::uint32_t id : formats::CatalogIdentifiers())
    if (const std::string_view key = formats::FormatKey(id); !key.empty()) keys.emplace_back(key);
  return keys;
}

// The longest run of digits in `text` ("1440" of "ibm1440"), which a search
// of the catalog finds where the rest of a misremembered name does not.
std::string DigitsOf(const std::string& text) {
  std::string best, run;
  // The added space ends a run that reaches the end of the text; without it the 1440 of "ibm1440"
  // would never be compared.
  for (const char c : text + ' ') {
    if (c >= '0' && c <= '9') {
      run += c;
      continue;
    }
    // Only a longer run replaces the best, so of equal runs the first stays: "360x720" gives
    // "360".
    if (run.size() > best.size()) best = run;
    run.clear();
  }
  return best;
}

// What to say of a format name the catalog does not have: the names a slip
// away from it, else where a search would find it.
std::string UnknownFormat(const std::string& head) {
  const std::string suggestion = DidYouMean(head, FormatKeys());
  const std::string digits = DigitsOf(head);
  // A lone digit is too little to search for: "disk7" is searched whole, "ibm1440" as 1440.
  const std::string search = digits.size() >= 2 ? digits : head;
  return "'" + head + "' is no format name or identifier" +
         (suggestion.empty() ? " (see 'sectorix formats --search " + search + "')" : suggestion);
}

}  // namespace

// Splits at the first colon and tries the part before it as a catalog key, then as a number, so a
// key that begins with a digit wins over its reading as a number. `why` is written only when
// nothing is returned.
std::optional<FormatArg> ParseFormatArg(const std::string& text, std::string& why) {
  const auto colon = text.find(':');
  // Without a colon the length is npos, and substr takes the whole text.
  const std::string head = text.substr(0, colon);
  FormatArg arg;
  if (const auto id = formats::FormatWithKey(Lower(head))) {
    arg.id = *id;
  } else if (const auto number = StartsWithDigit(head) ? ParseUnsigned<std::uint32_t>(head)
                                                       : std::nullopt) {
    arg.id = *number;
  } else {
    why = UnknownFormat(head);
    return std::nullopt;
  }
  if (arg.id == 0) {
    why = "0 is no format";
    return std::nullopt;
  }
  // The index must be one of this identifier's names: with three names, ":2" passes and ":3" is
  // refused. A colon with nothing after it is refused too, not taken as 0.
  if (colon != std::string::npos) {
    const auto index = ParseUnsigned<std::uint32_t>(text.substr(colon + 1));
    const auto names = formats::FormatNames(arg.id);
    if (!index || *index >= names.size()) {
      why = "format " + FormatIdText(arg.id) + " has " + std::to_string(names.size()) +
            (names.size() == 1 ? " name" : " names") + "; '" + text.substr(colon + 1) +
            "' is not one of them (0 to " + std::to_string(names.size() - 1) + ")";
      return std::nullopt;
    }
    arg.nameIndex = *index;
  }
  return arg;
}

// CLI11 takes an empty string as acceptance and any other as the error to show. The parsed value
// is dropped here, so a command parses the text again when it runs.
const CLI::Validator& FormatValue() {
  static const CLI::Validator validator(
      [](const std::string& text) {
        std::string why;
        return ParseFormatArg(text, why) ? std::string() : why;
      },
      "", "format");
  return validator;
}

std::optional<DISK_GEOMETRY> ParseGeometryArg(const std::string& text) {
  return formats::ParseGeometryText(text);
}

const CLI::Validator& GeometryValue() {
  static const CLI::Validator validator =
      IsA("a geometry (such as 80/2/18x512)",
          [](const std::string& text) { return ParseGeometryArg(text).has_value(); });
  return validator;
}

std::string FormatIdText(std::uint32_t id) {
  // 255 is written "255"; from 256 on, the number goes through HexText.
  if (id < 0x100) return std::to_string(id);
  return platform::floppy::HexText(id);
}

std::string FormatLabel(std::uint32_t id, std::uint32_t nameIndex) {
  const std::string_view key = formats::FormatKey(id);
  if (key.empty()) return FormatIdText(id);
  const auto names = formats::FormatNames(id);
  // An index past the end falls back to the first name, which relies on every identifier with a
  // key having at least one name.
  const std::string_view name = nameIndex < names.size() ? names[nameIndex] : names[0];
  return std::string(key) + " (" + FormatIdText(id) + ", " + std::string(name) + ")";
}

// Names are tried before indexes, ignoring case, so a layout whose key is a number is found by
// that key first.
std::optional<std::size_t> ParseLayoutArg(int group, const std::string& text, std::string& why) {
  const formats::LayoutGroup layouts = formats::LayoutGroupAt(group);
  std::vector<std::string> keys;
  for (std::size_t i = 0; i < layouts.size(); ++i) {
    // The keys are gathered while searching; the list is complete only when no name matched, which
    // is when DidYouMean needs it.
    keys.emplace_back(layouts[i].key);
    if (Lower(keys.back()) == Lower(text)) return i;
  }
  if (const auto index = ParseUnsigned<std::size_t>(text); index && *index < layouts.size())
    return index;
  // A number is an index, not a name misspelt.
  const std::string suggestion = StartsWithDigit(text) ? std::string() : DidYouMean(text, keys);
  why = "'" + text + "' is not a layout of this format" +
        (suggestion.empty() ? "; its layouts are " + LayoutNames(group) + " (or their indexes 0 to " +
                            std::to_string(layouts.size() - 1) + ")"
                      : suggestion);
  return std::nullopt;
}

bool IsImdLayout(const std::string& text) { return Lower(text) == "imd"; }

// The index is not checked here: it must lie within the group, as one returned by ParseLayoutArg
// does.
std::string LayoutLabel(int group, std::size_t index) {
  const formats::ImageLayout& layout = formats::LayoutGroupAt(group)[index];
  return std::string(layout.key) + " (" + std::to_string(index) + ", " + std::string(layout.name) +
         ")";
}

std::string LayoutNames(int group) {
  std::string names;
  for (const formats::ImageLayout& layout : formats::LayoutGroupAt(group)) {
    if (!names.empty()) names += ", ";
    names += layout.key;
  }
  return names;
}

}  // namespace sx::cli
