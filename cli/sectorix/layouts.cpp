// sectorix layouts: the image layouts a format offers, with the names and
// indexes --layout takes and the extensions that choose them.
#include <memory>
#include <ostream>

#include "cli/common.h"
#include "cli/sectorix/access.h"
#include "cli/sectorix/command.h"
#include "cli/sectorix/format_rows.h"
#include "cli/sectorix/names.h"
#include "cli/sectorix/table.h"
#include "formats/catalog.h"
#include "formats/layouts.h"

namespace sx::cli {
namespace {

struct Args {
  std::string format;
  std::string geometry;
  bool json = false;
};

// The group of a format: its own, or the general one its heads choose.
std::optional<int> GroupOf(const FormatArg& format, const std::optional<DISK_GEOMETRY>& g) {
  // The group is asked for with one head and with two. When both answers agree, the heads make no
  // difference and the format needs no geometry. When they differ, TracksPerCylinder has to
  // decide, and without a geometry the result is empty, which Run reports as a usage error.
  const int single = formats::LayoutGroupFor(format.id, 1);
  if (single == formats::LayoutGroupFor(format.id, 2)) return single;
  if (!g) return std::nullopt;
  return formats::LayoutGroupFor(format.id, g->TracksPerCylinder);
}

int Run(Env& env, const Args& a) {
  std::string why;
  // The check on the option throws its parsed value away, so the text is parsed again here to get
  // the identifier and the name index.
  const auto format = ParseFormatArg(a.format, why);
  if (!format) return BadUsage(env, why);
  const auto g = FormatGeometry(format->id, ParseGeometryArg(a.geometry));
  const auto group = GroupOf(*format, g);
  if (!group)
    return BadUsage(env, "format " + FormatLabel(format->id) +
                             " has no geometry of its own, so its heads are unknown; give "
                             "--geometry C/H/SxB");
  const formats::LayoutGroup layouts = formats::LayoutGroupAt(*group);
  const std::size_t standard = formats::StandardLayout(*group);
  // Both outputs come from the same group and the same standard index, so a change to what a row
  // says has to be made in the JSON and in the table.
  if (a.json) {
    Json list = Json::array();
    // The index is the layout's position in the group, the same number ParseLayoutArg accepts, so
    // the order of the group must not be changed on the way out.
    for (std::size_t i = 0; i < layouts.size(); ++i)
      list.push_back(Json{{"name", layouts[i].key},
                          {"index", i},
                          {"extension", layouts[i].extension},
                          {"layout", layouts[i].name},
                          {"type", layouts[i].type},
                          {"standard", i == standard}});
    PrintJson(env.out, Json{{"format", FormatJson(format->id, g)},
                            {"group", *group},
                            {"layouts", list}});
    return kExitOk;
  }
  env.out << "Layouts of " << FormatLabel(format->id, format->nameIndex)
          << (g ? ", " + formats::GeometryText(*g) : std::string()) << ":\n";
  // The first row holds the headings; every row after it must have the same four cells in the same
  // order.
  std::vector<std::vector<std::string>> table{{"NAME", "INDEX", "EXTENSION", "LAYOUT"}};
  for (std::size_t i = 0; i < layouts.size(); ++i)
    table.push_back({std::string(layouts[i].key), std::to_string(i),
                     "." + std::string(layouts[i].extension),
                     std::string(layouts[i].name) + (i == standard ? " (the standard image)" : "")});
  PrintColumns(env.out, table);
  return kExitOk;
}

Runner Define(CLI::App& app, Setup&) {
  // The options write into these fields while the command line is parsed, and the runner reads
  // them after Define has returned. The shared pointer captured by the runner keeps them alive
  // until then.
  auto args = std::make_shared<Args>();
  app.add_option("FORMAT", args->format, "a format name or identifier")
      ->required()
      ->check(FormatValue())
      ->type_name("");
  app.add_option("--geometry", args->geometry,
                 "the disk's shape, for a format that has none of its own")
      ->check(GeometryValue())
      ->type_name("C/H/SxB");
  app.add_flag("--json", args->json, "the list as JSON");
  return [args](Env& env) { return Run(env, *args); };
}

}  // namespace

const Command kLayoutsCommand{"layouts", "list the image layouts of a format",
                              "sectorix layouts ti-dsdd-40", true, Define};

}  // namespace sx::cli
