#include "kestre/core/command_line.h"

#include "kestre/core/file_dialogs.h"

namespace sx::kestre {
namespace {

// What stands for a space or a quote inside quotes while the line is split.
constexpr char kHeld = 31;

// Runs of spaces as one, none at either end.
std::string Collapsed(std::string_view text) {
  std::string out;
  for (char c : text) {
    if (c == ' ' && (out.empty() || out.back() == ' ')) continue;
    out += c;
  }
  if (!out.empty() && out.back() == ' ') out.pop_back();
  return out;
}

// Spaces and quotes inside each pair of quotes held; an unpaired quote
// holds everything after it.
std::string HoldQuoted(std::string line) {
  bool inside = false;
  for (char& c : line) {
    if (c == '"') {
      inside = !inside;
      c = kHeld;
    } else if (inside && c == ' ') {
      c = kHeld;
    }
  }
  return line;
}

std::string Released(const std::string& word) {
  std::string out = word;
  for (char& c : out)
    if (c == kHeld || c == '"') c = ' ';
  return Collapsed(out);
}

// Where paths are written with slashes, one that begins with a slash is a
// path, not a switch, when it holds another.
bool LooksLikeSwitch(const std::string& word) {
  if (word.empty() || word.front() != '/') return false;
  return kPathSeparator != '/' || word.find('/', 1) == std::string::npos;
}

void MoveSwitch(CommandWords& w, std::size_t from) {
  if (!LooksLikeSwitch(w.words[from])) return;
  w.words[2] = w.words[from];
  w.words[from].clear();
}

}  // namespace

StartSwitch CommandWords::Switch() const {
  if (Empty()) return StartSwitch::None;
  const std::string& s = Word(3);
  if (s == kReadSwitch) return StartSwitch::Read;
  if (s == kWriteSwitch) return StartSwitch::Write;
  if (s == kDirSwitch) return StartSwitch::Dir;
  if (s == kMenuSwitch) return StartSwitch::Menu;
  return StartSwitch::Other;
}

bool CommandWords::Empty() const {
  for (const std::string& w : words)
    if (!w.empty()) return false;
  return true;
}

CommandWords ParseCommandLine(std::string_view line) {
  const std::string held = HoldQuoted(Collapsed(line));
  CommandWords w;
  std::size_t n = 0, start = 0;
  while (n < w.words.size() && start < held.size()) {
    std::size_t end = held.find(' ', start);
    if (end == std::string::npos) end = held.size();
    w.words[n++] = Released(held.substr(start, end - start));
    start = end + 1;
  }
  MoveSwitch(w, 0);
  MoveSwitch(w, 1);
  return w;
}

std::string CommandLineOf(const std::vector<std::string>& arguments) {
  std::string line;
  for (const std::string& a : arguments) {
    if (!line.empty()) line += ' ';
    line += a.find(' ') == std::string::npos ? a : '"' + a + '"';
  }
  return line;
}

}  // namespace sx::kestre
