// sectorix-drive insert: a raw sector image or an ImageDisk file into a drive.
#include <filesystem>
#include <ostream>

#include "cli/drive/verbs.h"
#include "emulator/media_file.h"

namespace sx::cli::drive {

namespace {

namespace fs = std::filesystem;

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

int Insert(Context& c) {
  auto p = c.Parse({"format"}, {});
  if (!p) return kExitUsage;
  auto drive = c.DriveArg(*p, 2);
  if (!drive) return kExitUsage;
  const std::string file = p->positional[1];
  auto formatText = p->Get("format");
  const bool imd = IsImdPath(file);
  if (imd && formatText) return c.Usage("an ImageDisk file says its own format; drop --format");
  if (!imd && !formatText) return c.Usage("insert needs --format ID for a raw image");
  const PhysicalFormat* f = nullptr;
  if (formatText) {
    if (int r = c.FormatArg(*formatText, f); r != kExitOk) return r;
  }
  if (int r = CheckIsAFile(c, file); r != kExitOk) return r;
  if (f != nullptr) {
    if (int r = CheckRawSize(c, file, *f); r != kExitOk) return r;
  }
  std::string error;
  auto medium = LoadMediumFile(file, f ? f->id : 0, &error);
  if (!medium) return c.Fail(error);
  DrivesConfig config;
  if (!c.Load(config)) return kExitFailed;
  DriveConfig& d = config.Drive(*drive);
  if (!d.present) return c.Fail(std::string(1, *drive) + ": there is no such drive");
  d.medium = fs::absolute(file).lexically_normal().string();
  d.format = f ? f->id : 0;
  if (int r = c.Save(config); r != kExitOk) return r;
  c.out << *drive << ": " << d.medium << " inserted";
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

}  // namespace

const Verb kInsert{
    "insert",
    "  insert A: FILE --format ID          put a raw sector image of format ID in the drive\n"
    "  insert A: FILE.imd                  put an ImageDisk file in the drive\n"
    "                                      (the drive reads and writes FILE itself)\n",
    Insert};

}  // namespace sx::cli::drive
