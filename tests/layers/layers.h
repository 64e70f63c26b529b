// The layer check: the layer table of docs/architecture.md read as data, and
// every #include of the repository's sources held against it. A folder may
// include its own headers, those of the folders its row uses (and what those
// use in turn), the toolkit's only where its row reaches `wx`, the standard
// library's anywhere, and any other library's or the system's only where its
// own row names it (the table under "## Outside headers" says which headers
// each name stands for).
#pragma once

#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace sx::layers {

struct LayerRow {
  std::vector<std::string> folders;  // "ui/wx/", as the table writes them
  std::vector<std::string> uses;     // folders named in the uses column
  std::vector<std::string> outside;  // other quoted names of the uses column
  bool usesAllAbove = false;
  bool usesWx = false;
};

// One row of the outside headers table: a name the uses column can give and
// the headers it stands for ("wx/" a folder of them, "windows.h" one).
struct OutsideLibrary {
  std::string name;
  std::vector<std::string> headers;
};

struct LayerTable {
  std::vector<LayerRow> rows;  // in the table's order, bottom layer first
  std::vector<OutsideLibrary> outside;

  // The row whose folder is the longest prefix of `path` ("formats/ids.h",
  // "tests/app/x.cpp"); none when no folder holds it.
  std::optional<std::size_t> RowOf(std::string_view path) const;
  // The rows `row` may include from: itself, what it uses, and so on down.
  std::set<std::size_t> Reach(std::size_t row) const;
  bool ReachesWx(std::size_t row) const;
  // The outside library an angled include belongs to; none for the standard
  // library's headers and for headers the outside table does not name.
  const OutsideLibrary* LibraryOf(std::string_view header) const;
};

bool IsStandardHeader(std::string_view header);

// The first table after the "## Layers" heading, with its "folder" and
// "uses" columns, and the first after "## Outside headers" with its "name"
// and "headers" columns; `error` says what is missing when there is none.
std::optional<LayerTable> ParseLayerTable(std::string_view markdown, std::string& error);

// One include that the table does not allow, or a file or folder it does not
// know.
struct Finding {
  std::string file;  // relative to the root
  int line = 0;
  std::string text;

  std::string Describe() const;
};

// Reads `root`/docs/architecture.md and checks every .h and .cpp below
// `root`, leaving out hidden folders and build trees.
std::vector<Finding> CheckLayers(const std::filesystem::path& root);

}  // namespace sx::layers
