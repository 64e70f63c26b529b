// sectorix formats: the formats of the catalog, or those a drive offers,
// with their names, identifiers, geometry and size; filtered by a text.
#include <algorithm>
#include <cctype>
#include <memory>
#include <ostream>

#include "cli/command_line.h"
#include "cli/common.h"
#include "cli/sectorix/command.h"
#include "cli/sectorix/format_rows.h"
#include "cli/sectorix/table.h"
#include "formats/catalog.h"

namespace sx::cli {
namespace {

// Lists formats as a table or as JSON, taken from the catalog or, when a drive is named, from what
// its driver reports. Both sources yield Listed rows, which Run turns into text cells, filters
// with Matches, and collects in a table and a JSON array side by side. The search therefore works
// on the displayed text, and both outputs hold the same formats. A search that leaves nothing is a
// failure.
struct Args {
  std::string drive;
  std::string search;
  bool json = false;
};

// The geometry is empty for a format with no fixed shape, such as the custom entry added by
// OfDrive; its cells then show dashes.
struct Listed {
  std::uint32_t id;
  std::optional<DISK_GEOMETRY> geometry;
};

std::string Lower(std::string text) {
  // tolower is undefined for negative values, which a plain char can hold for bytes above 127,
  // hence the cast.
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

// Smart case: a search in lower case matches any case, one with capitals
// only itself, so that "TI" finds the TI-99/4A formats and not Atari's.
bool Matches(const std::vector<std::string>& row, const std::string& search) {
  if (search.empty()) return true;
  // "ti" equals its own lower case, so cells are lowered before comparing; "TI" does not, so cells
  // are compared as they stand. A text of digits alone, such as "1440", takes the first way.
  const bool exact = Lower(search) != search;
  return std::any_of(row.begin(), row.end(), [&](const std::string& cell) {
    return (exact ? cell : Lower(cell)).find(search) != std::string::npos;
  });
}

std::vector<Listed> Catalog() {
  std::vector<Listed> rows;
  for (std::uint32_t id : formats::CatalogIdentifiers())
    rows.push_back({id, formats::CatalogGeometry(id)});
  return rows;
}

// As the wizard's format page offers them: the drive's, then the custom format.
std::vector<Listed> OfDrive(Env& env, const std::string& driveName) {
  const auto geometries = formats::QueryDriveFormats(DevicePath(driveName), kClientTag);
  if (geometries.empty() && DriveUnreachable(driveName))
    env.err << "sectorix: " << *DriveUnreachable(driveName) << "\n";
  else if (geometries.empty())
    env.err << "sectorix: drive " << driveName
            << " reports no formats (is the driver installed and the drive present?)\n";
  std::vector<Listed> rows;
  for (const DISK_GEOMETRY& g : geometries) rows.push_back({static_cast<std::uint32_t>(g.MediaType), g});
  rows.push_back({formats::CustomFormat, std::nullopt});
  return rows;
}

// What to use for what among the rows listed that make the same disk.
std::vector<std::string> SameDiskNotes(const std::vector<Listed>& rows) {
  std::vector<std::string> notes;
  std::vector<bool> done(rows.size());
  for (std::size_t i = 0; i < rows.size(); ++i) {
    if (done[i] || !rows[i].geometry) continue;
    std::vector<std::uint32_t> group{rows[i].id};
    const std::vector<std::uint32_t> same = SameShape(rows[i].id);
    for (std::size_t j = i + 1; j < rows.size(); ++j)
      if (std::find(same.begin(), same.end(), rows[j].id) != same.end()) {
        group.push_back(rows[j].id);
        done[j] = true;
      }
    if (std::string note = SameDiskNote(group); group.size() > 1 && !note.empty())
      notes.push_back(std::move(note));
  }
  return notes;
}

int Run(Env& env, const Args& a) {
  const std::string driveName = a.drive.empty() ? std::string() : DriveName(a.drive);
  if (!driveName.empty()) {
    if (const auto code = NoDrive(env, driveName)) return *code;
  }
  std::vector<std::vector<std::string>> table{FormatColumns()};
  Json list = Json::array();
  std::vector<Listed> listed;
  for (const Listed& row : driveName.empty() ? Catalog() : OfDrive(env, driveName)) {
    std::vector<std::string> cells = FormatRow(row.id, row.geometry);
    if (!Matches(cells, a.search)) continue;
    table.push_back(std::move(cells));
    list.push_back(FormatJson(row.id, row.geometry));
    listed.push_back(row);
  }
  if (a.json) {
    PrintJson(env.out, Json{{"drive", driveName.empty() ? Json(nullptr) : Json(driveName)},
                            {"formats", list}});
  } else if (table.size() > 1) {
    PrintColumns(env.out, table);
    // Beside the table, which stays one row a format.
    for (const std::string& note : SameDiskNotes(listed)) env.err << note << "\n";
  }
  if (table.size() > 1) return kExitOk;
  return Fail(env, "no format matches '" + a.search + "'");
}

Runner Define(CLI::App& app, Setup&) {
  // The parser fills these fields after Define returns, so the lambda shares their ownership until
  // Run has used them.
  auto args = std::make_shared<Args>();
  app.add_option("DRIVE", args->drive, "only what this drive offers, with its driver's geometry")
      ->check(DriveLetter())
      ->type_name("");
  app.add_option("--search", args->search,
                 "only formats whose name, identifier, geometry, size or catalog names hold TEXT "
                 "(any case when TEXT is in lower case)")
      ->type_name("TEXT");
  app.add_flag("--json", args->json, "the list as JSON");
  return [args](Env& env) { return Run(env, *args); };
}

}  // namespace

const Command kFormatsCommand{"formats", "list the formats, all or a drive's, by name",
                              "sectorix formats --search TI", true, Define};

}  // namespace sx::cli
