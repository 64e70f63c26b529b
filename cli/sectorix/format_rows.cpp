// Formats in listings.
#include "cli/sectorix/format_rows.h"

#include <ostream>

#include "cli/sectorix/names.h"
#include "formats/catalog.h"

namespace sx::cli {

// Turns a format identifier and an optional geometry into either a row of text cells or a JSON
// object, both drawing on the same catalog names and key. FormatRow must return its cells in the
// order of FormatColumns, since nothing but position ties them together.
std::vector<std::string> FormatColumns() { return {"NAME", "IDENTIFIER", "GEOMETRY", "SIZE", "FORMAT"}; }

std::vector<std::string> FormatRow(std::uint32_t id, const std::optional<DISK_GEOMETRY>& g) {
  std::string names;
  for (std::string_view name : formats::FormatNames(id)) {
    if (!names.empty()) names += "; ";
    names += name;
  }
  const std::string_view key = formats::FormatKey(id);
  // A dash fills each cell without a value, so the row keeps its five columns; a geometry whose
  // total is zero bytes still shows its shape but no size.
  return {key.empty() ? "-" : std::string(key), FormatIdText(id),
          g ? formats::GeometryText(*g) : "-",
          g && formats::TotalBytes(*g) ? formats::SizeText(formats::TotalBytes(*g)) : "-", names};
}

Json FormatJson(std::uint32_t id, const std::optional<DISK_GEOMETRY>& g) {
  Json names = Json::array();
  for (std::string_view name : formats::FormatNames(id)) names.push_back(name);
  const std::string_view key = formats::FormatKey(id);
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
    // Both keys stay present as null, so every object has the same set of keys.
    j["geometry"] = nullptr;
    j["bytes"] = nullptr;
  }
  return j;
}

void PrintJson(std::ostream& out, const Json& doc) {
  // The library's default handler throws on invalid UTF-8; replace keeps one odd byte from losing
  // the whole listing.
  out << doc.dump(2, ' ', false, Json::error_handler_t::replace) << '\n';
}

}  // namespace sx::cli
