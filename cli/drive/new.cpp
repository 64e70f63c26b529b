// sectorix-drive new: a freshly formatted raw image, in no drive.
#include <filesystem>
#include <memory>
#include <ostream>

#include "cli/drive/verbs.h"
#include "emulator/media_file.h"
#include "platform/file_names.h"

namespace sx::cli::drive {

namespace {

namespace fs = std::filesystem;

struct Args {
  std::string file;
  std::string format;
  bool force = false;
};

int New(Context& c, const Args& a) {
  const PhysicalFormat* f = nullptr;
  if (int r = c.FormatArg(a.format, f); r != kExitOk) return r;
  std::error_code ec;
  if (fs::exists(platform::FsPath(a.file), ec) && !a.force) return c.Fail(a.file + " exists; use --force to replace it");
  const std::vector<std::uint8_t> raw = RawFromMedium(FormattedMedium(*f), *f);
  // A drive's medium is not replaced under a transfer that works on it.
  if (!c.HoldDrivesOf(a.file)) return kExitFailed;
  std::string error;
  if (!WriteFileAtomically(a.file, raw.data(), raw.size(), &error)) return c.Fail(error);
  c.out << ui::SafeLine(a.file) << ": formatted as " << HexText(f->id) << " (" << ShapeText(*f) << ")\n";
  return kExitOk;
}

VerbRun Define(CLI::App& app) {
  auto args = std::make_shared<Args>();
  AddFileArg(app, "FILE", args->file, "the raw image to write");
  AddFormat(app, args->format, "the format to lay down")->required();
  app.add_flag("--force", args->force, "replace FILE when it exists");
  return [args](Context& c) { return New(c, *args); };
}

}  // namespace

const Verb kNew{"new", "write a freshly formatted raw image of a format",
                "sectorix-drive new dos.img --format 2", Define};

}  // namespace sx::cli::drive
