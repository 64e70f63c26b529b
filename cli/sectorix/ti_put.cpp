// `sectorix ti-put`: a TIFILES file put onto a TI disk or image.
#include <filesystem>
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

struct TiPutArgs {
  std::string source, file, name;
};

// The TI name a PC file gives when none is named: its name without the
// extension, in capitals, as TI software names files.
std::string NameOfFile(const std::string& path) {
  std::string name = std::filesystem::path(path).stem().string();
  for (char& c : name) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return name;
}

int Run(Env& env, const TiPutArgs& a) {
  std::vector<std::uint8_t> bytes;
  // The header and the largest disk's sectors.
  constexpr std::size_t kLimit = ti99::kTifilesHeaderBytes + 8192 * ti99::kSectorBytes;
  if (std::string why = ti99::ReadWholeFile(a.file, kLimit, bytes); !why.empty())
    return Fail(env, "'" + a.file + "': " + why);
  TiSource disk;
  if (!disk.Open(env, a.source)) return kExitFailed;
  const std::string name = a.name.empty() ? NameOfFile(a.file) : a.name;
  if (ti99::FileResult r = disk.Files().Put(name, bytes); !r)
    return Fail(env, "nothing was changed: " + r.why);
  if (!disk.Commit(env)) return kExitFailed;
  env.err << name << " put on " << disk.What() << '\n';
  return kExitOk;
}

Runner Define(CLI::App& app, Setup&) {
  auto a = std::make_shared<TiPutArgs>();
  app.add_option("SOURCE", a->source, "a drive (A: or B:), else a V9T9 image file")->required();
  AddFileArg(app, "FILE", a->file, "the TIFILES file to put in");
  app.add_option("NAME", a->name, "its name on the disk: NAME or DIR.NAME (default: FILE's name)");
  return [a](Env& env) { return Run(env, *a); };
}

}  // namespace

const Command kTiPutCommand{"ti-put", "put a TIFILES file onto a TI-99/4A disk or image",
                            "sectorix ti-put disk.dsk chess.tfi GAMES.CHESS", false, Define};

}  // namespace sx::cli
