// Formats in listings.
#include "cli/sectorix/format_rows.h"

#include <ostream>

#include "cli/sectorix/names.h"
#include "formats/catalog.h"

namespace sx::cli {

// Turns catalog identifiers into what the listings show: text rows, JSON objects and a note on
// formats that make the same disk. FormatColumns and FormatRow have to keep the same number and
// order of cells. For the note, SameShape gathers the DOS formats of equal geometry, and
// SameDiskNote words the choice between them once the caller has added the format itself.
std::vector<std::string> FormatColumns() { return {"NAME", "IDENTIFIER", "GEOMETRY", "SIZE", "FORMAT"}; }

// A dash fills each cell that has no value: no key, no geometry, or a total size of zero. Several
// names share the last cell, parted by "; ".
std::vector<std::string> FormatRow(std::uint32_t id, const std::optional<DISK_GEOMETRY>& g) {
  std::string names;
  for (std::string_view name : formats::FormatNames(id)) {
    if (!names.empty()) names += "; ";
    names += name;
  }
  const std::string_view key = formats::FormatKey(id);
  return {key.empty() ? "-" : std::string(key), FormatIdText(id),
          g ? formats::GeometryText(*g) : "-",
          g && formats::TotalBytes(*g) ? formats::SizeText(formats::TotalBytes(*g)) : "-", names};
}

namespace {

// Compares the four dimensions and leaves out MediaType, which differs between the very formats
// being matched.
bool SameGeometry(const DISK_GEOMETRY& a, const DISK_GEOMETRY& b) {
  return a.Cylinders.QuadPart == b.Cylinders.QuadPart && a.TracksPerCylinder == b.TracksPerCylinder &&
         a.SectorsPerTrack == b.SectorsPerTrack && a.BytesPerSector == b.BytesPerSector;
}

// Identifiers up to 0xFF count as standard; 0x100 and above are taken as the driver's own.
bool Standard(std::uint32_t id) { return id < 0x100; }

std::string Key(std::uint32_t id) {
  const std::string_view key = formats::FormatKey(id);
  return key.empty() ? FormatIdText(id) : std::string(key);
}

// The driver's own formats of the DOS disks lay them down as the standard
// formats do; other machines' formats of the same geometry may number or
// record their sectors otherwise.
bool DosFormat(std::uint32_t id) {
  // Only the first catalog name is tested, and it has to begin with "DOS "; the same text further
  // on does not count.
  const auto names = formats::FormatNames(id);
  return !names.empty() && names[0].rfind("DOS ", 0) == 0;
}

}  // namespace

// Gives an empty list when `id` has no catalog geometry or is no DOS format. `id` itself is never
// in the result, so callers that want the full group add it.
std::vector<std::uint32_t> SameShape(std::uint32_t id) {
  std::vector<std::uint32_t> same;
  const auto g = formats::CatalogGeometry(id);
  if (!g || !DosFormat(id)) return same;
  for (const std::uint32_t other : formats::CatalogIdentifiers())
    if (other != id && DosFormat(other))
      if (const auto h = formats::CatalogGeometry(other); h && SameGeometry(*g, *h))
        same.push_back(other);
  return same;
}

std::string SameDiskNote(const std::vector<std::uint32_t>& group) {
  std::vector<std::uint32_t> standard, own;
  // Splits the group, keeping its order, which is also the order in which the driver's formats are
  // named.
  for (const std::uint32_t id : group) (Standard(id) ? standard : own).push_back(id);
  // The advice needs exactly one standard format to recommend and at least one other to set
  // against it.
  if (standard.size() != 1 || own.empty()) return {};
  std::string others;
  // Joins the names as in a sentence: one gives "a", two give "a and b", three give "a, b and c".
  for (std::size_t i = 0; i < own.size(); ++i)
    others += (i == 0 ? "" : i + 1 == own.size() ? " and " : ", ") + Key(own[i]);
  return Key(standard[0]) + " and " + others + " make the same disk: use " + Key(standard[0]) +
         ", the standard format, which also works without the Sectorix driver; " + others +
         (own.size() == 1 ? " is the driver's own format" : " are the driver's own formats") +
         " of that disk.";
}

Json FormatJson(std::uint32_t id, const std::optional<DISK_GEOMETRY>& g) {
  Json names = Json::array();
  for (std::string_view name : formats::FormatNames(id)) names.push_back(name);
  const std::string_view key = formats::FormatKey(id);
  // The members come out in the order they are added here, since Json is the ordered kind. A
  // format without a key gets a null name, not an empty string.
  Json j{{"name", key.empty() ? Json(nullptr) : Json(key)},
         {"id", FormatIdText(id)},
         {"identifier", id},
         {"names", names}};
  if (g) {
    // Copied out: the record is packed, its fields not aligned for references.
    const std::int64_t cylinders = g->Cylinders.QuadPart;
    const std::uint32_t heads = g->TracksPerCylinder, sectors = g->SectorsPerTrack,
                        bytes = g->BytesPerSector;
    j["geometry"] = Json{{"cylinders", cylinders},
                         {"heads", heads},
                         {"sectorsPerTrack", sectors},
                         {"bytesPerSector", bytes}};
    j["bytes"] = formats::TotalBytes(*g);
  } else {
    // Both members stay present as null, so the object has the same members with or without a
    // geometry.
    j["geometry"] = nullptr;
    j["bytes"] = nullptr;
  }
  return j;
}

// Indents by two spaces and leaves non-ASCII text unescaped. Without the replace handler, dump
// would throw on a string that is not valid UTF-8.
void PrintJson(std::ostream& out, const Json& doc) {
  out << doc.dump(2, ' ', false, Json::error_handler_t::replace) << '\n';
}

}  // namespace sx::cli
