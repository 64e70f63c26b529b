// sectorix-drive new: a freshly formatted raw image, in no drive.
#include <filesystem>
#include <memory>
#include <ostream>

#include "cli/drive/verbs.h"
#include "emulator/media_file.h"
#include "platform/file_names.h"
#include "platform/whole_file.h"

namespace sx::cli::drive {

namespace {

namespace fs = std::filesystem;

struct Args {
  std::string file;
  std::string format;
  bool force = false;
};

// The checks run before anything is written, so a refused command leaves an existing file as it
// was.
int New(Context& c, const Args& a) {
  const PhysicalFormat* f = nullptr;
  if (int r = c.FormatArg(a.format, f); r != kExitOk) return r;
  std::error_code ec;
  // The error_code form of exists does not throw; a path that cannot be checked counts as not
  // existing.
  if (fs::exists(platform::FsPath(a.file), ec) && !a.force) return c.Fail(a.file + " exists; use --force to replace it");
  // Tested apart from --force, which lets a file be replaced but does not lift this refusal.
  if (auto why = UnwritableKind(a.file)) return c.Usage(*why);
  // A drive's medium is not replaced under a transfer that works on it.
  if (!c.HoldDrivesOf(a.file)) return kExitFailed;
  std::string error;
  if (IsImdPath(a.file)) {
    std::string written = a.file;
    std::uint32_t format = f->id;
    if (!SaveMediumFile(written, FormattedMedium(*f), format, &error)) return c.Fail(error);
  } else {
    // Both branches start from the same FormattedMedium; here it is flattened to bare sector
    // bytes, which carry no format, so the format is passed along.
    const std::vector<std::uint8_t> raw = RawFromMedium(FormattedMedium(*f), *f);
    if (const platform::Status done = platform::ReplaceWholeFile(a.file, raw); !done)
      return c.Fail(a.file + ": " + done.text());
  }
  c.out << ui::SafeLine(a.file) << ": formatted as " << FormatText(f->id) << ", " << ShapeText(*f)
        << (IsImdPath(a.file) ? ", ImageDisk" : "") << "\n";
  return kExitOk;
}

VerbRun Define(CLI::App& app) {
  auto args = std::make_shared<Args>();
  AddFileArg(app, "FILE", args->file,
             "the image to write: ImageDisk when it ends in .imd, else a plain image");
  // Required because there is no file yet whose size could tell the format.
  AddFormat(app, args->format, "the format to lay down")->required();
  app.add_flag("--force", args->force, "replace FILE when it exists");
  return [args](Context& c) { return New(c, *args); };
}

}  // namespace

const Verb kNew{"new", "write a freshly formatted image of a format (plain, or ImageDisk for .imd)",
                "sectorix-drive new dos.img --format dos-35-1440", Define};

}  // namespace sx::cli::drive
