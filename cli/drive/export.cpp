// sectorix-drive export: the medium of a drive written out as a raw image
// or as an ImageDisk file.
#include <filesystem>
#include <memory>
#include <ostream>

#include "cli/drive/verbs.h"
#include "emulator/imd.h"
#include "emulator/media_file.h"
#include "platform/file_names.h"
#include "platform/whole_file.h"

namespace sx::cli::drive {

namespace {

namespace fs = std::filesystem;

// Copies the medium in a drive to another file, either whole as ImageDisk or as the plain sector
// bytes of one format. Export finds and loads the medium, then hands it to ExportImd or ExportRaw;
// the raw way first needs a format, which RawFormat picks. The configuration is loaded but not
// saved, so the drive's entry stays as it is.
struct Args {
  std::string drive;
  std::string file;
  std::string format;
  bool imd = false;
};

int ExportImd(Context& c, char drive, const Medium& m, const std::string& file) {
  try {
    SaveImd(m, file);
  } catch (const ImdError& e) {
    return c.Fail(e.what());
  }
  c.out << drive << ": " << TrackCount(m) << " tracks written to " << ui::SafeLine(file) << " (ImageDisk)\n";
  return kExitOk;
}

// The format named by --format, else the medium's own, else the one found on it.
int RawFormat(Context& c, const Args& a, const DriveConfig& d, const Medium& m,
              const PhysicalFormat*& f) {
  if (!a.format.empty()) return c.FormatArg(a.format, f);
  f = FindPhysicalFormat(m.formatId);
  if (f == nullptr) {
    // The identified format is a local copy, so it is looked up again by its identifier to give
    // the caller a pointer that stays valid after this block.
    if (auto found = IdentifyAnywhere(m, d.kind)) f = FindPhysicalFormat(found->id);
  }
  if (f == nullptr) return c.Fail("the medium's format is unknown; name one with --format ID");
  return kExitOk;
}

int ExportRaw(Context& c, const Args& a, char drive, const DriveConfig& d, const Medium& m) {
  if (m.Blank()) return c.Fail(std::string(1, drive) + ": the medium is blank");
  const PhysicalFormat* f = nullptr;
  if (int r = RawFormat(c, a, d, m, f); r != kExitOk) return r;
  const std::vector<std::uint8_t> raw = RawFromMedium(m, *f);
  if (const platform::Status done = platform::ReplaceWholeFile(a.file, raw); !done)
    return c.Fail(a.file + ": " + done.text());
  c.out << drive << ": " << raw.size() << " bytes written to " << ui::SafeLine(a.file) << " (format "
        << FormatText(f->id) << ", " << ShapeText(*f) << ")\n";
  if (!FitsRaw(m, *f)) {
    c.out << "note: sectors missing or unreadable in this format were written as 0xE5 bytes\n";
  }
  return kExitOk;
}

int Export(Context& c, const Args& a) {
  const char drive = DriveOf(a.drive);
  if (auto why = UnwritableKind(a.file)) return c.Usage(*why);
  DrivesConfig config;
  if (!c.Load(config)) return kExitFailed;
  const DriveConfig& d = config.Drive(drive);
  if (!d.present) return c.Fail(std::string(1, drive) + ": there is no such drive");
  if (d.medium.empty()) return c.Fail(std::string(1, drive) + ": no medium");
  const std::string source = ResolveMediumPath(c.ConfigPath(), d.medium);
  std::error_code ec;
  if (fs::exists(platform::FsPath(a.file), ec) && fs::equivalent(platform::FsPath(a.file), platform::FsPath(source), ec)) {
    return c.Fail(a.file + " is the medium itself");
  }
  std::string error;
  auto m = LoadMediumFile(source, d.format, &error);
  if (!m) return c.Fail(error);
  if (a.imd || IsImdPath(a.file)) return ExportImd(c, drive, *m, a.file);
  return ExportRaw(c, a, drive, d, *m);
}

VerbRun Define(CLI::App& app) {
  auto args = std::make_shared<Args>();
  AddDriveArg(app, args->drive);
  AddFileArg(app, "FILE", args->file,
             "the file to write: ImageDisk when it ends in .imd, else a raw image in the drive's "
             "order");
  CLI::Option* format =
      AddFormat(app, args->format, "the format of the raw image (default: the medium's own)");
  app.add_flag("--imd", args->imd, "write the whole medium as an ImageDisk file")->excludes(format);
  return [args](Context& c) { return Export(c, *args); };
}

}  // namespace

const Verb kExport{"export", "write the medium of a drive to a raw image or an ImageDisk file",
                   "sectorix-drive export A: copy.imd --imd", Define};

}  // namespace sx::cli::drive
