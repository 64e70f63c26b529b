// `sectorix ti-check`: a TI disk's allocation bitmap against its files, and
// with --mend the bitmap made again from the files.
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "cli/command_line.h"
#include "cli/common.h"
#include "cli/sectorix/command.h"
#include "cli/sectorix/ti_source.h"

namespace sx::cli {
namespace {

struct TiCheckArgs {
  std::string source;
  bool mend = false;
};

// The separator depends on `out` being empty, so none leads: 5, 9 and 12 give "5, 9, 12", and no
// sectors give an empty text.
std::string Numbers(const std::vector<std::uint32_t>& sectors) {
  std::string out;
  for (std::uint32_t s : sectors) out += (out.empty() ? "" : ", ") + std::to_string(s);
  return out;
}

void Report(std::ostream& out, const ti99::CheckReport& r) {
  if (!r.unowned.empty())
    out << "in use in the bitmap but by no file: sector " << Numbers(r.unowned) << '\n';
  if (!r.unmarked.empty())
    out << "used by a file but free in the bitmap: sector " << Numbers(r.unmarked) << '\n';
  if (!r.sharedTwice.empty()) out << "used twice: sector " << Numbers(r.sharedTwice) << '\n';
  for (const std::string& f : r.beyondDisk) out << f << ": sectors past the disk's end\n";
  if (r.Clean()) out << "the bitmap agrees with the files\n";
}

// Returns kExitOk when the bitmap agrees or the mend settled everything, kExitWarnings when
// findings remain, and kExitFailed when the disk cannot be opened or written.
int Run(Env& env, const TiCheckArgs& a) {
  TiSource disk;
  if (!disk.Open(env, a.source)) return kExitFailed;
  // Taken before the mend and not renewed: the exit code at the end is judged from these first
  // findings.
  const ti99::CheckReport report = disk.Files().Check();
  Report(env.out, report);
  if (report.Clean()) return kExitOk;
  // Without --mend the command ends here, before anything is changed or written.
  if (!a.mend) return kExitWarnings;
  // Changes only the disk in memory; the Commit below writes it.
  disk.Files().MendBitmap();
  if (!disk.Commit(env)) return kExitFailed;
  env.out << "the bitmap of " << disk.What() << " is mended from the files\n";
  // Sectors used twice stay so: the bitmap cannot mend them.
  return report.sharedTwice.empty() && report.beyondDisk.empty() ? kExitOk : kExitWarnings;
}

Runner Define(CLI::App& app, Setup&) {
  auto a = std::make_shared<TiCheckArgs>();
  app.add_option("SOURCE", a->source, "a drive (A: or B:), else a V9T9 image file")->required();
  app.add_flag("--mend", a->mend, "make the bitmap again from the files");
  return [a](Env& env) { return Run(env, *a); };
}

}  // namespace

const Command kTiCheckCommand{"ti-check", "check a TI-99/4A disk's allocation bitmap against its files",
                              "sectorix ti-check disk.dsk --mend", true, Define};

}  // namespace sx::cli
