/*
 * Reads the two tables of a Markdown document and holds the #include lines of a source tree
 * against them. CheckLayers parses the tables, or gives back the parse error as its one finding; a
 * Checker then owns the table, tests the names the rows use, goes through the sources in sorted
 * order and gathers findings until Take hands them over. A row is known by its index throughout:
 * RowOf turns a path into one and Reach follows the uses from there. The order of the rows
 * therefore carries meaning, since "all above" stands for the smaller indexes.
 */
#include "tests/layers/layers.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <regex>
#include <sstream>

namespace sx::layers {
namespace {

namespace fs = std::filesystem;

// A blank cell between two bars is kept, so later cells hold their column: "| `tests/` | | tests
// |" gives three cells, the second a single space.
std::vector<std::string> Cells(std::string_view line) {
  std::vector<std::string> cells;
  std::string cell;
  // The first and last bars frame the row; the rest part the cells.
  const std::size_t first = line.find('|');
  const std::size_t last = line.rfind('|');
  // With no bar or only one there is nothing framed, and the length taken below would wrap around
  // for a single bar.
  if (first == std::string_view::npos || first == last) return cells;
  std::istringstream in(std::string(line.substr(first + 1, last - first - 1)));
  while (std::getline(in, cell, '|')) cells.push_back(cell);
  return cells;
}

std::string Trimmed(std::string text) {
  // The parameter is unsigned because isspace is undefined for negative values, which a plain char
  // of UTF-8 text can have.
  const auto notSpace = [](unsigned char c) { return !std::isspace(c); };
  text.erase(text.begin(), std::find_if(text.begin(), text.end(), notSpace));
  // base() of the reverse iterator points just past the last character that is not a space. A
  // carriage return counts as space, so headings match in files with CRLF line ends too.
  text.erase(std::find_if(text.rbegin(), text.rend(), notSpace).base(), text.end());
  return text;
}

// Gives what stands between backticks and drops the prose around it: "nothing of ours; `system`"
// gives only "system".
std::vector<std::string> Quoted(const std::string& cell) {
  static const std::regex kCode("`([^`]+)`");
  std::vector<std::string> out;
  for (auto it = std::sregex_iterator(cell.begin(), cell.end(), kCode);
       it != std::sregex_iterator(); ++it)
    out.push_back((*it)[1]);
  return out;
}

// The slash at the end is what marks a folder. It also keeps prefix matches to whole names:
// "logic/" does not match "logical/x.h".
bool IsFolder(const std::string& name) { return !name.empty() && name.back() == '/'; }

std::vector<std::string> Lines(std::string_view text) {
  std::vector<std::string> lines;
  // The braces matter: with parentheses this line would declare a function named in, not a stream.
  std::istringstream in{std::string(text)};
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// Columns are found by their trimmed title, so the table may gain or move columns as long as
// "folder", "uses", "name" and "headers" keep their spelling.
std::optional<std::size_t> Column(const std::vector<std::string>& header, const char* name) {
  for (std::size_t i = 0; i < header.size(); ++i)
    if (Trimmed(header[i]) == name) return i;
  return std::nullopt;
}

// Sorts the quoted names of the uses cell by form: a slash at the end makes a folder, `wx` the
// toolkit, anything else an outside library. Quoted names without a slash in the folder cell are
// passed over.
LayerRow RowFrom(const std::string& folderCell, const std::string& usesCell) {
  LayerRow row;
  for (const std::string& name : Quoted(folderCell))
    if (IsFolder(name)) row.folders.push_back(name);
  for (const std::string& name : Quoted(usesCell)) {
    if (IsFolder(name))
      row.uses.push_back(name);
    else if (name == "wx")
      row.usesWx = true;
    else
      row.outside.push_back(name);
  }
  // Searched in the whole cell, as the phrase stands there without backticks: "all above,
  // `GoogleTest`" sets the flag and also names one library.
  row.usesAllAbove = usesCell.find("all above") != std::string::npos;
  return row;
}

// A file that cannot be opened reads as empty text, so a missing architecture.md ends up as the
// finding that the "## Layers" heading is absent.
std::string ReadText(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Hidden folders and names that begin with "build" are left out by name; a build tree under
// another name is known by its CMakeCache.txt. The root itself is not tested, only folders below
// it.
bool Skipped(const fs::directory_entry& dir) {
  const std::string name = dir.path().filename().string();
  return name.empty() || name[0] == '.' || name.rfind("build", 0) == 0 ||
         fs::exists(dir.path() / "CMakeCache.txt");
}

std::vector<fs::path> Sources(const fs::path& root) {
  std::vector<fs::path> files;
  for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator();
       ++it) {
    if (it->is_directory() && Skipped(*it)) {
      // This holds back the descent of the next ++it only, so it has to be called while the
      // iterator still stands on the folder.
      it.disable_recursion_pending();
      continue;
    }
    const std::string ext = it->path().extension().string();
    if (it->is_regular_file() && (ext == ".h" || ext == ".cpp")) files.push_back(it->path());
  }
  // Directory order is unspecified; sorting gives the findings the same order on every run.
  std::sort(files.begin(), files.end());
  return files;
}

// The path is kept as written between the brackets or quotes. Angled ones go to the outside
// headers table, quoted ones to the layers.
struct Include {
  int line;
  bool angled;
  std::string path;
};

std::vector<Include> IncludesOf(const std::string& text) {
  // Anchored at the start of the line, so an include behind // is not taken, while spaces around
  // the # are allowed, as in "#  include".
  static const std::regex kInclude(R"(^\s*#\s*include\s*([<"])([^>"]+)[>"])");
  std::vector<Include> out;
  int number = 0;
  for (const std::string& line : Lines(text)) {
    // Counted before the match, so the first line is 1 and 0 stays free for findings about a whole
    // file.
    ++number;
    std::smatch m;
    if (std::regex_search(line, m, kInclude)) out.push_back({number, m[1] == "<", m[2]});
  }
  return out;
}

std::string FolderList(const LayerRow& row) {
  std::string out;
  for (const std::string& f : row.folders) out += (out.empty() ? "" : ", ") + f;
  return out;
}

class Checker {
 public:
  Checker(const fs::path& root, LayerTable table) : root_(root), table_(std::move(table)) {}

  // Reach passes over a used name that has no row, so a misspelt folder would otherwise show only
  // as includes that are not allowed. Here the table itself gets the finding.
  void CheckUses() {
    for (const LayerRow& row : table_.rows)
      for (const std::string& used : row.uses)
        if (!table_.RowOf(used))
          Add("docs/architecture.md", 0,
              FolderList(row) + " uses " + used + ", no folder of the table");
  }

  void CheckFile(const fs::path& file) {
    // Relative to the root and with forward slashes on every platform, which is how the table
    // writes its folders.
    const std::string name = fs::relative(file, root_).generic_string();
    const std::optional<std::size_t> row = table_.RowOf(name);
    if (!row) {
      // Without a row there is no set of allowed folders to hold the includes against, so the file
      // gets this one finding and its includes are not read.
      Add(name, 0, "lies in no folder of the layer table");
      return;
    }
    for (const Include& inc : IncludesOf(ReadText(file))) CheckInclude(name, file, *row, inc);
  }

  // Moves the findings out, so it is the last call on a Checker.
  std::vector<Finding> Take() { return std::move(findings_); }

 private:
  void CheckInclude(const std::string& name, const fs::path& file, std::size_t row,
                    const Include& inc) {
    if (inc.angled) {
      CheckAngled(name, row, inc);
      return;
    }
    // Beside the file, else from the repository root.
    const fs::path beside = file.parent_path() / inc.path;
    // For logic/rule.cpp, "helper.h" is found beside it and becomes "logic/helper.h".
    // "base/value.h" is not there, so it is taken as written, from the root. Without the first
    // step "helper.h" would lie in no folder.
    const std::string target = fs::exists(beside)
                                   ? fs::relative(beside, root_).lexically_normal().generic_string()
                                   : inc.path;
    const std::optional<std::size_t> to = table_.RowOf(target);
    // Only the folder is looked up; whether the included file exists is not asked.
    if (!to) {
      Add(name, inc.line, "includes \"" + inc.path + "\", which lies in no folder of the table");
    } else if (!table_.Reach(row).count(*to)) {
      Add(name, inc.line,
          "includes \"" + inc.path + "\": " + FolderList(table_.rows[row]) + " does not use " +
              FolderList(table_.rows[*to]));
    }
  }

  void CheckAngled(const std::string& name, std::size_t row, const Include& inc) {
    // Standard headers are allowed everywhere and need no row in the outside table, so they have
    // to leave before the lookup.
    if (IsStandardHeader(inc.path)) return;
    const std::string shown = "includes <" + inc.path + ">";
    const OutsideLibrary* library = table_.LibraryOf(inc.path);
    if (!library) {
      Add(name, inc.line, shown + ", which no row of the outside headers table names");
      return;
    }
    const LayerRow& own = table_.rows[row];
    // The toolkit comes with the link of any row that has it; the rest only
    // where the row itself says so.
    const bool allowed = library->name == "wx" ? table_.ReachesWx(row)
                                               : std::find(own.outside.begin(), own.outside.end(),
                                                           library->name) != own.outside.end();
    if (!allowed)
      Add(name, inc.line, shown + ", but " + FolderList(own) + " does not use " + library->name);
  }

  void Add(std::string file, int line, std::string text) {
    findings_.push_back({std::move(file), line, std::move(text)});
  }

  fs::path root_;
  LayerTable table_;
  std::vector<Finding> findings_;
};

}  // namespace

// The longest matching folder wins whatever the order of the rows: "logic/wx/window.cpp" starts
// with "logic/" (6) and "logic/wx/" (9) and goes to the second. Of equal folders the earlier row
// stays, as the comparison is strict.
std::optional<std::size_t> LayerTable::RowOf(std::string_view path) const {
  std::optional<std::size_t> best;
  std::size_t bestLength = 0;
  for (std::size_t r = 0; r < rows.size(); ++r)
    for (const std::string& folder : rows[r].folders)
      if (path.substr(0, folder.size()) == folder && folder.size() > bestLength) {
        best = r;
        bestLength = folder.size();
      }
  return best;
}

// Works through a list of open rows. `row` must be a valid index, and it is in the result itself,
// which is what lets a folder include its own headers.
std::set<std::size_t> LayerTable::Reach(std::size_t row) const {
  std::set<std::size_t> reached;
  std::vector<std::size_t> open = {row};
  while (!open.empty()) {
    const std::size_t r = open.back();
    open.pop_back();
    // A row already reached is not opened again, so rows that use each other in a circle still
    // come to an end.
    if (!reached.insert(r).second) continue;
    // Row 3 of four opens 0, 1 and 2, and their own uses are followed in turn.
    if (rows[r].usesAllAbove)
      for (std::size_t above = 0; above < r; ++above) open.push_back(above);
    for (const std::string& used : rows[r].uses)
      if (const auto u = RowOf(used)) open.push_back(*u);
  }
  return reached;
}

// One reached row with `wx` is enough: a row that says "all above" has the toolkit if a row above
// it names `wx`.
bool LayerTable::ReachesWx(std::size_t row) const {
  const std::set<std::size_t> reached = Reach(row);
  return std::any_of(reached.begin(), reached.end(), [&](std::size_t r) { return rows[r].usesWx; });
}

namespace {

// The rows of the first table under `heading`, as cells of the two columns.
using TwoColumns = std::vector<std::pair<std::string, std::string>>;

std::optional<TwoColumns> TableUnder(const std::vector<std::string>& lines,
                                     const std::string& heading, const char* first,
                                     const char* second, const std::string& what,
                                     std::string& error) {
  auto at = std::find_if(lines.begin(), lines.end(),
                         [&](const std::string& l) { return Trimmed(l) == heading; });
  if (at == lines.end()) {
    error = "no \"" + heading + "\" heading";
    return std::nullopt;
  }
  at = std::find_if(at, lines.end(),
                    [](const std::string& l) { return Trimmed(l).rfind('|', 0) == 0; });
  // The line after the header must exist as well, since the loop below starts two lines on and
  // would otherwise step past the end.
  if (at == lines.end() || std::next(at) == lines.end()) {
    error = "no table under \"" + heading + "\"";
    return std::nullopt;
  }
  const std::vector<std::string> header = Cells(*at);
  const auto a = Column(header, first);
  const auto b = Column(header, second);
  if (!a || !b) {
    error = what + " has no \"" + first + "\" or no \"" + second + "\" column";
    return std::nullopt;
  }
  TwoColumns rows;
  // Starts after the header and the line of dashes, and ends at the first line that does not begin
  // with a bar, so a later table is not mixed in.
  for (auto row = std::next(at, 2); row != lines.end() && Trimmed(*row).rfind('|', 0) == 0; ++row) {
    const std::vector<std::string> cells = Cells(*row);
    // A row too short for both columns is passed over, which keeps the two indexes below in range.
    // With columns 0 and 3 it needs four cells.
    if (cells.size() <= std::max(*a, *b)) continue;
    rows.emplace_back(cells[*a], cells[*b]);
  }
  if (rows.empty()) {
    error = what + " has no rows";
    return std::nullopt;
  }
  return rows;
}

}  // namespace

// The layer table is read first, so when both tables are missing, `error` speaks of that one.
std::optional<LayerTable> ParseLayerTable(std::string_view markdown, std::string& error) {
  const std::vector<std::string> lines = Lines(markdown);
  const auto layers = TableUnder(lines, "## Layers", "folder", "uses", "the layer table", error);
  if (!layers) return std::nullopt;
  const auto outside = TableUnder(lines, "## Outside headers", "name", "headers",
                                  "the outside headers table", error);
  if (!outside) return std::nullopt;
  LayerTable table;
  for (const auto& [folders, uses] : *layers) table.rows.push_back(RowFrom(folders, uses));
  for (const auto& [name, headers] : *outside) {
    const std::vector<std::string> names = Quoted(name);
    // A row without a name in backticks can be used by no layer. Where several are quoted, the
    // first one counts.
    if (names.empty()) continue;
    OutsideLibrary library{names.front(), {}};
    for (std::string header : Quoted(headers)) {
      // `<sys/...>` or `<windows.h>`
      if (header.size() > 2 && header.front() == '<' && header.back() == '>')
        header = header.substr(1, header.size() - 2);
      // "<sys/...>" loses its brackets, then everything from the dots on, and leaves "sys/", which
      // LibraryOf takes as a folder because of its slash.
      const std::size_t dots = header.find("...");
      if (dots != std::string::npos) header.erase(dots);
      library.headers.push_back(header);
    }
    table.outside.push_back(std::move(library));
  }
  return table;
}

// A folder entry matches by prefix, any other only as a whole: "sys/" takes "sys/stat.h",
// "unistd.h" only itself. The first match in table order wins. The pointer goes into `outside` and
// holds only while that vector is unchanged.
const OutsideLibrary* LayerTable::LibraryOf(std::string_view header) const {
  for (const OutsideLibrary& library : outside)
    for (const std::string& h : library.headers)
      if (IsFolder(h) ? header.substr(0, h.size()) == h : header == h) return &library;
  return nullptr;
}

bool IsStandardHeader(std::string_view header) {
  // The views point at literals, which last as long as the program. Names match exactly, so
  // "string.h" is standard and "wx/string.h" is not. A standard header not listed here is treated
  // as an outside one.
  static const std::set<std::string_view> kStandard = {
      // C++20
      "algorithm", "any", "array", "atomic", "barrier", "bit", "bitset", "charconv", "chrono",
      "codecvt", "compare", "complex", "concepts", "condition_variable", "coroutine", "deque",
      "exception", "execution", "filesystem", "format", "forward_list", "fstream", "functional",
      "future", "initializer_list", "iomanip", "ios", "iosfwd", "iostream", "istream", "iterator",
      "latch", "limits", "list", "locale", "map", "memory", "memory_resource", "mutex", "new",
      "numbers", "numeric", "optional", "ostream", "queue", "random", "ranges", "ratio", "regex",
      "scoped_allocator", "semaphore", "set", "shared_mutex", "source_location", "span", "sstream",
      "stack", "stdexcept", "stop_token", "streambuf", "string", "string_view", "syncstream",
      "system_error", "thread", "tuple", "type_traits", "typeindex", "typeinfo", "unordered_map",
      "unordered_set", "utility", "valarray", "variant", "vector", "version",
      // the C library, in both spellings
      "cassert", "cctype", "cerrno", "cfenv", "cfloat", "cinttypes", "climits", "clocale", "cmath",
      "csetjmp", "csignal", "cstdarg", "cstddef", "cstdint", "cstdio", "cstdlib", "cstring",
      "ctime", "cuchar", "cwchar", "cwctype", "assert.h", "ctype.h", "errno.h", "fenv.h", "float.h",
      "inttypes.h", "limits.h", "locale.h", "math.h", "setjmp.h", "signal.h", "stdarg.h",
      "stddef.h", "stdint.h", "stdio.h", "stdlib.h", "string.h", "time.h", "uchar.h", "wchar.h",
      "wctype.h"};
  return kStandard.count(header) > 0;
}

std::string Finding::Describe() const {
  return file + (line > 0 ? ":" + std::to_string(line) : std::string()) + ": " + text;
}

std::vector<Finding> CheckLayers(const std::filesystem::path& root) {
  std::string error;
  std::optional<LayerTable> table = ParseLayerTable(ReadText(root / "docs/architecture.md"), error);
  if (!table) return {{"docs/architecture.md", 0, error}};
  Checker checker(root, std::move(*table));
  // Comes before the files, so findings about the table head the list.
  checker.CheckUses();
  for (const fs::path& file : Sources(root)) checker.CheckFile(file);
  return checker.Take();
}

}  // namespace sx::layers
