// `sectorix ti-new`: a blank formatted V9T9 image of a TI format, made
// without a floppy.
#include <filesystem>
#include <memory>
#include <ostream>
#include <string>

#include "cli/command_line.h"
#include "cli/common.h"
#include "cli/sectorix/command.h"
#include "cli/sectorix/names.h"
#include "ti99/files.h"
#include "ti99/geometry.h"
#include "ti99/ti_formats.h"

namespace sx::cli {
namespace {

struct TiNewArgs {
  std::string image, format, name = "BLANK";
  bool force = false;
};

int Run(Env& env, const TiNewArgs& a) {
  std::string why;
  // On failure `why` holds the reason, which is passed on as a usage error.
  const std::optional<FormatArg> format = ParseFormatArg(a.format, why);
  if (!format) return BadUsage(env, why);
  // Index 0 stands for a format that is not a TI one; returning here keeps it away from FormatAt
  // below.
  const int index = ti99::FormatIndexOf(format->id);
  if (index == 0) return BadUsage(env, FormatLabel(format->id) + " is not a TI-99/4A format");
  // Checked before the image is built, so a bad name leaves an existing file untouched even with
  // --force.
  if (std::string problem = ti99::NameProblem(a.name); !problem.empty())
    return BadUsage(env, "--name: " + problem);
  std::error_code ec;
  // With `ec` given, a path that cannot be examined counts as not existing instead of throwing,
  // and the write below reports the trouble.
  if (std::filesystem::exists(a.image, ec) && !a.force)
    return Fail(env, "'" + a.image + "' exists; use --force to replace it");
  // Relies on each TI format naming a geometry that exists, since the result is dereferenced at
  // once.
  const ti99::Geometry& g = *ti99::GeometryNumber(ti99::FormatAt(index).geometry);
  // The whole image is made in memory first and then written in one call.
  const ti99::Disk disk = ti99::BlankDisk(a.name, g.tracks, g.sides, g.sectorsPerTrack, g.density);
  if (std::string failed = ti99::ReplaceWholeFile(a.image, disk.Bytes()); !failed.empty())
    return Fail(env, "'" + a.image + "' could not be written: " + failed);
  env.err << "'" << a.image << "': a blank " << FormatLabel(format->id) << " image of "
          << disk.Count() << " sectors\n";
  return kExitOk;
}

Runner Define(CLI::App& app, Setup&) {
  // Held by the Runner too, because parsing fills it after Define has returned.
  auto a = std::make_shared<TiNewArgs>();
  app.add_option("IMAGE", a->image, "the V9T9 image file to make")->required();
  app.add_option("--format", a->format, "a TI-99/4A format (ti-dsdd-40, ...)")->required();
  app.add_option("--name", a->name, "the disk's name (default: BLANK)");
  app.add_flag("--force", a->force, "replace an existing file");
  return [a](Env& env) { return Run(env, *a); };
}

}  // namespace

const Command kTiNewCommand{"ti-new", "make a blank formatted TI-99/4A V9T9 image without a floppy",
                            "sectorix ti-new blank.dsk --format ti-dsdd-40 --name WORK", false, Define};

}  // namespace sx::cli
