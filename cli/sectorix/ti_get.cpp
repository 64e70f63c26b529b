// `sectorix ti-get`: a file of a TI disk taken out as a TIFILES file, or its
// contents shown (text for display files of 80-byte records, else hex), or
// any sector shown in hex.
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

struct TiGetArgs {
  std::string source, name, out;
  bool text = false;
  // Stays -1 when --sector is not given. The option's check refuses negative numbers, so a value
  // from 0 up means that a sector was asked for.
  int sector = -1;
};

// A TI name as a PC file name: the characters a folder cannot hold become _.
std::string PcName(const std::string& ti) {
  // "A/B" becomes "A_B", while dots stay, so a file in a subdirectory keeps the form GAMES.CHESS.
  // Without separators the default output lands in the current folder.
  std::string out = ti;
  for (char& c : out)
    if (std::string_view("/\\:*?\"<>|").find(c) != std::string_view::npos) c = '_';
  return out;
}

void PrintLines(std::ostream& out, const std::vector<std::string>& lines) {
  for (const std::string& l : lines) out << l << '\n';
}

int ShowSector(Env& env, TiSource& disk, int n) {
  // The sign is tested before the cast, which would turn a negative number into a huge one. On a
  // disk of 360 sectors, 0 to 359 pass.
  if (n < 0 || static_cast<std::uint32_t>(n) >= disk.Disk().Count())
    return Fail(env, disk.What() + " has no sector " + std::to_string(n));
  const ti99::Sector& s = disk.Disk().Get(static_cast<std::uint32_t>(n));
  PrintLines(env.out, ti99::HexLines(s));
  return kExitOk;
}

int Run(Env& env, const TiGetArgs& a) {
  TiSource disk;
  if (!disk.Open(env, a.source)) return kExitFailed;
  // A sector request is answered first, so NAME, OUT and --text have no effect beside it.
  if (a.sector >= 0) return ShowSector(env, disk, a.sector);
  // NAME cannot be marked as required in Define because --sector works without it, so its absence
  // is caught here.
  if (a.name.empty()) return BadUsage(env, "name a file, or a sector with --sector");
  const std::optional<ti99::FileEntry> file = disk.Files().Find(a.name);
  if (!file) return Fail(env, disk.What() + " has no file '" + a.name + "'");
  // Showing the contents returns before any output file is named or written.
  if (a.text) {
    std::vector<std::uint8_t> data;
    if (ti99::FileResult r = disk.Files().ReadData(*file, data); !r) return Fail(env, r.why);
    PrintLines(env.out, ti99::ContentLines(file->descriptor, disk.Disk().Get(file->descriptorSector), data));
    return kExitOk;
  }
  std::vector<std::uint8_t> tifiles;
  if (ti99::FileResult r = disk.Files().Get(file->path, tifiles); !r) return Fail(env, r.why);
  // The default name comes from the path of the file found, not from what was typed.
  const std::string out = a.out.empty() ? PcName(file->path) : a.out;
  // An empty text means success; otherwise it is the reason for the failure.
  if (std::string why = ti99::ReplaceWholeFile(out, tifiles); !why.empty())
    return Fail(env, "'" + out + "' could not be written: " + why);
  // The header is part of `tifiles`, so it is subtracted to count only the file's data. The note
  // goes to `err`, as `out` is for contents that were asked for.
  env.err << file->path << ": " << tifiles.size() - ti99::kTifilesHeaderBytes << " bytes of data to '"
          << out << "'\n";
  return kExitOk;
}

Runner Define(CLI::App& app, Setup&) {
  auto a = std::make_shared<TiGetArgs>();
  app.add_option("SOURCE", a->source, "a drive (A: or B:), else a V9T9 image file")->required();
  app.add_option("NAME", a->name, "the file: NAME, or DIR.NAME in a subdirectory");
  app.add_option("OUT", a->out, "the TIFILES file to write (default: the file's name)");
  app.add_flag("--text", a->text, "show the contents instead: text lines, else hex");
  app.add_option("--sector", a->sector, "show this sector of the disk in hex")->check(CLI::NonNegativeNumber);
  return [a](Env& env) { return Run(env, *a); };
}

}  // namespace

const Command kTiGetCommand{"ti-get",
                            "take a file out of a TI-99/4A disk or image as a TIFILES file, or show it",
                            "sectorix ti-get disk.dsk GAMES.CHESS chess.tfi", false, Define};

}  // namespace sx::cli
