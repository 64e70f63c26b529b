// sectorix-drive insert: a raw sector image or an ImageDisk file into a drive.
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
  std::string drive;
  std::string file;
  std::string format;
};

// The file holds exactly the bytes of format `f`; kExitOk, else said.
int CheckRawSize(Context& c, const std::string& file, const PhysicalFormat& f) {
  std::error_code ec;
  const std::uint64_t size = fs::file_size(platform::FsPath(file), ec);
  if (ec) return c.Fail(file + ": " + ec.message());
  if (size != f.TotalBytes()) {
    return c.Fail(file + " is " + std::to_string(size) + " bytes, but format " + HexText(f.id) +
                  " (" + ShapeText(f) + ") holds " + std::to_string(f.TotalBytes()));
  }
  return kExitOk;
}

// `file` is a plain file; kExitOk, else said what it is instead.
int CheckIsAFile(Context& c, const std::string& file) {
  std::error_code ec;
  switch (fs::status(platform::FsPath(file), ec).type()) {
    case fs::file_type::regular: return kExitOk;
    case fs::file_type::not_found: return c.Fail(file + ": no such file");
    case fs::file_type::directory: return c.Fail(file + " is a folder, not a disk image");
    case fs::file_type::character:
    case fs::file_type::block: return c.Fail(file + " is a device, not a disk image");
    case fs::file_type::fifo: return c.Fail(file + " is a pipe, not a disk image");
    default: return c.Fail(file + " is not a plain file that holds a disk image");
  }
}

int Insert(Context& c, const Args& a) {
  const char drive = DriveOf(a.drive);
  const std::string& file = a.file;
  const bool imd = IsImdPath(file);
  const bool formatGiven = !a.format.empty();
  if (imd && formatGiven) return c.Usage("an ImageDisk file says its own format; drop --format");
  if (!imd && !formatGiven) return c.Usage("insert needs --format ID for a raw image");
  const PhysicalFormat* f = nullptr;
  if (formatGiven) {
    if (int r = c.FormatArg(a.format, f); r != kExitOk) return r;
  }
  if (int r = CheckIsAFile(c, file); r != kExitOk) return r;
  if (f != nullptr) {
    if (int r = CheckRawSize(c, file, *f); r != kExitOk) return r;
  }
  std::string error;
  auto medium = LoadMediumFile(file, f ? f->id : 0, &error);
  if (!medium) return c.Fail(error);
  DrivesConfig config;
  if (!c.HoldDrive(drive) || !c.Load(config)) return kExitFailed;
  DriveConfig& d = config.Drive(drive);
  if (!d.present) return c.Fail(std::string(1, drive) + ": there is no such drive");
  d.medium = platform::PathText(fs::absolute(platform::FsPath(file)).lexically_normal());
  d.format = f ? f->id : 0;
  if (int r = c.Save(config); r != kExitOk) return r;
  c.out << drive << ": " << ui::SafeLine(d.medium) << " inserted";
  if (f) {
    c.out << ", format " << HexText(d.format) << " (" << ShapeText(*f) << ")\n";
    if (!DriveCanHandle(d.kind, *f)) {
      c.out << "note: a " << DriveKindName(d.kind) << " drive cannot read this format\n";
    }
  } else {
    c.out << ", ImageDisk, " << TrackCount(*medium) << " tracks\n";
  }
  return kExitOk;
}

VerbRun Define(CLI::App& app) {
  auto args = std::make_shared<Args>();
  AddDriveArg(app, args->drive);
  AddFileArg(app, "FILE", args->file, "a raw sector image, or an ImageDisk file (.imd); the drive reads and writes "
                 "FILE itself");
  AddFormat(app, args->format, "the format of a raw image");
  return [args](Context& c) { return Insert(c, *args); };
}

}  // namespace

const Verb kInsert{"insert", "put a raw sector image or an ImageDisk file in a drive",
                   "sectorix-drive insert A: dos.img --format 2", Define};

}  // namespace sx::cli::drive
