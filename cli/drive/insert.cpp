// sectorix-drive insert: a raw sector image or an ImageDisk file into a drive.
#include <filesystem>
#include <memory>
#include <ostream>

#include "cli/drive/verbs.h"
#include "archives/archives.h"
#include "cli/archives/disks.h"
#include "emulator/imd.h"
#include "emulator/media_file.h"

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
  const std::uint64_t size = fs::file_size(file, ec);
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
  switch (fs::status(file, ec).type()) {
    case fs::file_type::regular: return kExitOk;
    case fs::file_type::not_found: return c.Fail(file + ": no such file");
    case fs::file_type::directory: return c.Fail(file + " is a folder, not a disk image");
    case fs::file_type::character:
    case fs::file_type::block: return c.Fail(file + " is a device, not a disk image");
    case fs::file_type::fifo: return c.Fail(file + " is a pipe, not a disk image");
    default: return c.Fail(file + " is not a plain file that holds a disk image");
  }
}

// An archive of the field goes in as an ImageDisk copy beside it (the
// drives read and write ImageDisk media); the archive itself is kept as it is.
int InsertArchive(Context& c, char drive, const std::string& file, archives::ArchiveKind kind,
                  const Args& a) {
  if (!a.format.empty()) return c.Usage("an archive says its own format; drop --format");
  Medium medium;
  try {
    medium = MediumFromImd(archive::ReadArchiveDisk(file, kind));
  } catch (const archives::ArchiveError& e) {
    return c.Fail(e.what());
  }
  DrivesConfig config;
  if (!c.Load(config)) return kExitFailed;
  DriveConfig& d = config.Drive(drive);
  if (!d.present) return c.Fail(std::string(1, drive) + ": there is no such drive");
  const std::string copy = FreeImdPath(fs::absolute(file).lexically_normal().string());
  try {
    SaveImd(medium, copy);
  } catch (const ImdError& e) {
    return c.Fail(e.what());
  }
  d.medium = copy;
  d.format = 0;
  if (int r = c.Save(config); r != kExitOk) return r;
  c.out << drive << ": " << copy << " inserted, ImageDisk, " << TrackCount(medium)
        << " tracks, read from the " << archives::FormatOf(kind).title << " archive " << file
        << "\n";
  return kExitOk;
}

int Insert(Context& c, const Args& a) {
  const char drive = DriveOf(a.drive);
  const std::string& file = a.file;
  std::error_code ec;
  if (fs::is_regular_file(file, ec)) {
    if (const auto kind = archive::ArchiveKindOf(file)) return InsertArchive(c, drive, file, *kind, a);
  }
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
  d.medium = fs::absolute(file).lexically_normal().string();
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
  AddFileArg(app, "FILE", args->file, "a raw sector image or an ImageDisk file (.imd), which the drive reads and "
                 "writes itself; or an archive of the field (TeleDisk, CopyQM, extended DSK, ...), "
                 "which goes in as an ImageDisk copy beside it");
  AddFormat(app, args->format, "the format of a raw image");
  return [args](Context& c) { return Insert(c, *args); };
}

}  // namespace

const Verb kInsert{"insert", "put a raw sector image, an ImageDisk file or an archive in a drive",
                   "sectorix-drive insert A: dos.img --format 2", Define};

}  // namespace sx::cli::drive
