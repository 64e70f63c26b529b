// `sectorix ti-rm`, `ti-rename` and `ti-protect`: the changes of one file
// (or of the disk's name) on a TI disk or image, written back at once.
#include <functional>
#include <memory>
#include <ostream>
#include <string>

#include "cli/command_line.h"
#include "cli/common.h"
#include "cli/sectorix/command.h"
#include "cli/sectorix/ti_source.h"

namespace sx::cli {
namespace {

using Change = std::function<ti99::FileResult(ti99::TiFiles&)>;

// Opens the source, makes one change to the disk held in memory and commits it. A refused change
// returns before Commit, which is why its message can say that nothing was changed; a failed
// Commit makes no such promise.
int Apply(Env& env, const std::string& source, const Change& change, const std::string& done) {
  TiSource disk;
  if (!disk.Open(env, source)) return kExitFailed;
  if (ti99::FileResult r = change(disk.Files()); !r) return Fail(env, "nothing was changed: " + r.why);
  if (!disk.Commit(env)) return kExitFailed;
  // The confirmation goes to `err` and only after a successful Commit, so `out` stays empty.
  env.err << done << " on " << disk.What() << '\n';
  return kExitOk;
}

void AddSource(CLI::App& app, std::string& source) {
  app.add_option("SOURCE", source, "a drive (A: or B:), else a V9T9 image file")->required();
}

// Shared by the three commands; each fills only the members its own options name, and the rest
// keep their defaults.
struct Names {
  std::string source, name, newName;
  bool disk = false, off = false;
};

Runner DefineRm(CLI::App& app, Setup&) {
  auto a = std::make_shared<Names>();
  AddSource(app, a->source);
  app.add_option("NAME", a->name, "the file: NAME or DIR.NAME")->required();
  return [a](Env& env) {
    // Capturing by reference is enough for this inner function, since Apply calls it before
    // returning. The Runner around it holds the shared pointer by value because it outlives
    // DefineRm.
    return Apply(env, a->source, [&](ti99::TiFiles& f) { return f.Remove(a->name); },
                 a->name + " deleted");
  };
}

Runner DefineRename(CLI::App& app, Setup&) {
  auto a = std::make_shared<Names>();
  AddSource(app, a->source);
  app.add_option("NAME", a->name, "the file (NAME or DIR.NAME); with --disk the disk's new name")
      ->required();
  app.add_option("NEWNAME", a->newName, "the file's new name");
  app.add_flag("--disk", a->disk, "rename the disk itself");
  return [a](Env& env) {
    // Both sides must agree: "--disk WORK" gives true and true, "CHESS CHESS2" false and false.
    // "--disk A B" gives true and false, "CHESS" alone false and true, and both are refused before
    // the disk is opened.
    if (a->disk != a->newName.empty())
      return BadUsage(env, a->disk ? "--disk takes the disk's new name alone" : "give the new name");
    // With --disk the first name is the disk's new name, not a file to look for.
    if (a->disk)
      return Apply(env, a->source, [&](ti99::TiFiles& f) { return f.RenameDisk(a->name); },
                   "the disk renamed " + a->name);
    return Apply(env, a->source, [&](ti99::TiFiles& f) { return f.Rename(a->name, a->newName); },
                 a->name + " renamed " + a->newName);
  };
}

Runner DefineProtect(CLI::App& app, Setup&) {
  auto a = std::make_shared<Names>();
  AddSource(app, a->source);
  app.add_option("NAME", a->name, "the file: NAME or DIR.NAME")->required();
  app.add_flag("--off", a->off, "unprotect the file");
  return [a](Env& env) {
    // Protect takes the state wanted, so --off turns into false.
    return Apply(env, a->source, [&](ti99::TiFiles& f) { return f.Protect(a->name, !a->off); },
                 a->name + (a->off ? " unprotected" : " protected"));
  };
}

}  // namespace

const Command kTiRmCommand{"ti-rm", "delete a file of a TI-99/4A disk or image",
                           "sectorix ti-rm disk.dsk GAMES.CHESS", false, DefineRm};
const Command kTiRenameCommand{"ti-rename", "rename a file of a TI-99/4A disk or image, or the disk",
                               "sectorix ti-rename disk.dsk CHESS CHESS2", false, DefineRename};
const Command kTiProtectCommand{"ti-protect",
                                "write-protect a file of a TI-99/4A disk or image (--off: unprotect)",
                                "sectorix ti-protect disk.dsk CHESS", false, DefineProtect};

}  // namespace sx::cli
