// sectorix-drive insert: an image file into a drive, taken for what it holds:
// an ImageDisk file by its signature, a plain image in any layout of its
// format (the format named or told by the size, the layout named or told by
// the extension). The drive gets a medium file of its own, a copy, so that
// what programs later write to the disk never changes the user's file;
// --in-place lets the drive work on the file itself.
#include <algorithm>
#include <filesystem>
#include <memory>
#include <ostream>

#include "cli/drive/verbs.h"
#include "archives/archives.h"
#include "cli/archives/disks.h"
#include "cli/names.h"
#include "emulator/imd.h"
#include "emulator/media_file.h"
#include "formats/catalog.h"
#include "formats/layouts.h"
#include "kinds/image_kind.h"
#include "platform/device_io.h"
#include "platform/file_names.h"
#include "platform/whole_file.h"

namespace sx::cli::drive {

namespace {

namespace fs = std::filesystem;

struct Args {
  std::string drive;
  std::string file;
  std::string format;
  std::string layout;
  bool inPlace = false;
};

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

DISK_GEOMETRY GeometryOf(const PhysicalFormat& f) {
  DISK_GEOMETRY g{};
  g.Cylinders.QuadPart = f.cylinders;
  g.MediaType = static_cast<MEDIA_TYPE>(f.id);
  g.TracksPerCylinder = f.heads;
  g.SectorsPerTrack = f.sectors;
  g.BytesPerSector = static_cast<DWORD>(f.BytesPerSector());
  return g;
}

// Whether `boot`, an image's first sector, is a DOS boot sector whose
// parameter block gives the shape of `f`.
bool DosBootSectorOf(const std::vector<std::uint8_t>& boot, const PhysicalFormat& f) {
  if (boot.size() < 30 || (boot[0] != 0xEB && boot[0] != 0xE9)) return false;
  const auto word = [&](std::size_t at) { return unsigned(boot[at]) | unsigned(boot[at + 1]) << 8; };
  return word(11) == f.BytesPerSector() && word(24) == f.sectors && word(26) == f.heads;
}

std::vector<std::uint8_t> FirstBytes(const std::string& file, std::size_t count) {
  auto& io = platform::Io();
  std::vector<std::uint8_t> bytes(count);
  const HANDLE h =
      io.CreateFileA(file.c_str(), GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL);
  if (h == INVALID_HANDLE_VALUE || h == nullptr) return {};
  DWORD got = 0;
  if (!io.ReadFile(h, bytes.data(), static_cast<DWORD>(count), &got)) got = 0;
  io.CloseHandle(h);
  bytes.resize(got);
  return bytes;
}

// The format of a plain image of `size` bytes in a drive of `kind`: the one
// format of that size the drive takes, or, of several, the standard one that
// the image's DOS boot sector describes; kExitOk with what was taken said,
// else why none was.
int FormatBySize(Context& c, const std::string& file, std::uint64_t size, DriveKind kind,
                 const PhysicalFormat*& f) {
  std::vector<const PhysicalFormat*> fitting;
  for (const PhysicalFormat& p : PhysicalFormats())
    if (p.TotalBytes() == size && DriveCanHandle(kind, p)) fitting.push_back(&p);
  const std::string drive = "a " + std::string(DriveKindName(kind)) + " drive";
  const std::string bytes = std::to_string(size) + " bytes";
  if (fitting.size() == 1) {
    f = fitting[0];
    c.out << "Format: " << FormatText(f->id) << ", the only format of " << bytes << " " << drive
          << " takes\n";
    return kExitOk;
  }
  if (fitting.empty())
    return c.Usage("no format " + drive + " takes holds " + bytes +
                   "; name the image's format with --format (see 'sectorix-drive formats')");
  const std::vector<std::uint8_t> boot = FirstBytes(file, 512);
  std::vector<const PhysicalFormat*> described;
  for (const PhysicalFormat* p : fitting)
    if (p->id < 0x100 && DosBootSectorOf(boot, *p)) described.push_back(p);
  if (described.size() == 1) {
    f = described[0];
    c.out << "Format: " << FormatText(f->id) << ", of " << bytes
          << " and the shape its DOS boot sector gives (--format names another)\n";
    return kExitOk;
  }
  std::string names;
  for (const PhysicalFormat* p : fitting) {
    const std::string_view key = formats::FormatKey(p->id);
    names += (names.empty() ? "" : ", ") + (key.empty() ? HexText(p->id) : std::string(key));
  }
  return c.Usage(std::to_string(fitting.size()) + " formats " + drive + " takes hold " + bytes +
                 " (" + names + "): name one with --format");
}

// The sectors of a plain image of format `f` in layout `type`, in the
// drive's order; nothing, said, when the file is not of that size or cannot
// be read.
std::optional<std::vector<std::uint8_t>> SectorsOf(Context& c, const std::string& file,
                                                   const PhysicalFormat& f,
                                                   formats::LayoutType type, std::uint64_t size) {
  const DISK_GEOMETRY g = GeometryOf(f);
  const std::uint32_t tracks = formats::TrackCount(g), bytes = formats::BytesPerTrack(g);
  std::uint64_t end = 0;
  for (std::uint32_t t = 0; t < tracks; ++t)
    if (const auto at = formats::TrackOffsetIn(g, type, t))
      end = std::max(end, *at + formats::StoredTrackBytes(g, type, t));
  if (size != end) {
    c.Fail(file + " is " + std::to_string(size) + " bytes, but format " + FormatText(f.id) + " (" +
           ShapeText(f) + ") makes " + std::to_string(end) + " in that layout");
    return std::nullopt;
  }
  auto& io = platform::Io();
  const HANDLE h =
      io.CreateFileA(file.c_str(), GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL);
  if (h == INVALID_HANDLE_VALUE || h == nullptr) {
    c.Fail(file + ": cannot be read");
    return std::nullopt;
  }
  std::vector<std::uint8_t> raw(std::size_t{tracks} * bytes, kNoSectorFill);
  bool ok = true;
  for (std::uint32_t t = 0; t < tracks && ok; ++t) {
    const auto at = formats::TrackOffsetIn(g, type, t);
    if (!at) continue;
    LONG high = static_cast<LONG>(*at >> 32);
    io.SetFilePointer(h, static_cast<LONG>(*at & 0xFFFFFFFFu), &high, FILE_BEGIN);
    ok = formats::LayoutReader(h, g, type, t, raw.data() + std::size_t{t} * bytes, bytes).ok;
  }
  io.CloseHandle(h);
  if (!ok) {
    c.Fail(file + ": cannot be read to its end");
    return std::nullopt;
  }
  return raw;
}

// A name in the drives' own media folder, beside their configuration, that
// no file has yet: `stem` with `extension`, numbered when taken.
std::string FreeMediaPath(Context& c, const std::string& stem, const std::string& extension) {
  const fs::path folder = fs::absolute(c.ConfigPath()).parent_path() / "media";
  std::error_code ec;
  fs::create_directories(folder, ec);
  fs::path path = folder / (stem + extension);
  for (int n = 2; fs::exists(path, ec); ++n)
    path = folder / (stem + "." + std::to_string(n) + extension);
  return path.string();
}

// The medium the drive is to hold, and what to say of it.
struct Taken {
  std::string medium;           // the file the drive works on
  const PhysicalFormat* format = nullptr;  // of a plain image
  std::string said;             // "ImageDisk, 80 tracks" or the format
};

int TakeImageDisk(Context& c, const Args& a, Taken& t) {
  if (!a.format.empty()) return c.Usage("an ImageDisk file says its own format; drop --format");
  if (!a.layout.empty() && !IsImdLayout(a.layout))
    return c.Usage("an ImageDisk file keeps the disk's own tracks; drop --layout");
  std::optional<Medium> medium;
  try {
    medium = LoadImd(a.file);
  } catch (const imd::ImdError& e) {
    return c.Fail(e.what());
  }
  t.said = "ImageDisk, " + std::to_string(TrackCount(*medium)) + " tracks";
  if (a.inPlace) {
    // The drives know their media files by name.
    if (!IsImdPath(a.file))
      return c.Usage(a.file + " is an ImageDisk file whose name does not end in .imd; drop "
                     "--in-place to insert a copy");
    t.medium = fs::absolute(a.file).lexically_normal().string();
    return kExitOk;
  }
  t.medium = FreeMediaPath(c, fs::path(a.file).stem().string(), ".imd");
  std::error_code ec;
  if (!fs::copy_file(a.file, t.medium, ec)) return c.Fail(t.medium + ": " + ec.message());
  return kExitOk;
}

int TakePlain(Context& c, const Args& a, DriveKind kind, Taken& t) {
  if (IsImdLayout(a.layout)) return c.Usage(a.file + " holds no ImageDisk signature; drop --layout imd");
  std::error_code ec;
  const std::uint64_t size = fs::file_size(a.file, ec);
  if (ec) return c.Fail(a.file + ": " + ec.message());
  const PhysicalFormat*& f = t.format;
  if (!a.format.empty()) {
    if (int r = c.FormatArg(a.format, f); r != kExitOk) return r;
  } else if (int r = FormatBySize(c, a.file, size, kind, f); r != kExitOk) {
    return r;
  }
  const DISK_GEOMETRY g = GeometryOf(*f);
  const int group = formats::LayoutGroupFor(g);
  std::size_t index = 0;
  if (!a.layout.empty()) {
    std::string why;
    const auto named = ParseLayoutArg(group, a.layout, why);
    if (!named) return c.Usage(why);
    index = *named;
  } else {
    index = formats::LayoutForFile(group, f->id, a.file).index;
  }
  const formats::LayoutChoice layout(group, index);
  const bool driveOrder = layout.Type() == 0;
  t.said = "format " + FormatText(f->id) + ", " + ShapeText(*f);
  if (!driveOrder) t.said += ", from the layout " + LayoutLabel(group, index);
  if (a.inPlace) {
    if (!driveOrder)
      return c.Usage("the drive keeps sectors in its own order, not in the layout " +
                     LayoutLabel(group, index) + "; drop --in-place to insert a copy");
    if (size != f->TotalBytes())
      return c.Fail(a.file + " is " + std::to_string(size) + " bytes, but format " +
                    FormatText(f->id) + " (" + ShapeText(*f) + ") holds " +
                    std::to_string(f->TotalBytes()));
    std::string error;
    if (!LoadMediumFile(a.file, f->id, &error)) return c.Fail(error);
    t.medium = fs::absolute(a.file).lexically_normal().string();
    return kExitOk;
  }
  const auto raw = SectorsOf(c, a.file, *f, layout.Type(), size);
  if (!raw) return kExitFailed;
  t.medium = FreeMediaPath(c, fs::path(a.file).stem().string(), ".img");
  if (const platform::Status done = platform::ReplaceWholeFile(t.medium, *raw); !done)
    return c.Fail(t.medium + ": " + done.text());
  return kExitOk;
}

// An archive of the field goes in as an ImageDisk copy in the drives' media
// folder (the drives read and write ImageDisk media); the archive itself is
// kept as it is.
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
  if (!c.HoldDrive(drive) || !c.Load(config)) return kExitFailed;
  DriveConfig& d = config.Drive(drive);
  if (!d.present) return c.Fail(std::string(1, drive) + ": there is no such drive");
  const std::string copy = FreeMediaPath(c, fs::path(file).stem().string(), ".imd");
  try {
    SaveImd(medium, copy);
  } catch (const ImdError& e) {
    return c.Fail(e.what());
  }
  d.medium = copy;
  d.format = 0;
  if (int r = c.Save(config); r != kExitOk) return r;
  c.out << drive << ": " << ui::SafeLine(file + " inserted as " + copy) << ", ImageDisk, "
        << TrackCount(medium) << " tracks, read from the " << archives::FormatOf(kind).title
        << " archive\n";
  return kExitOk;
}

int Insert(Context& c, const Args& a) {
  const char drive = DriveOf(a.drive);
  if (int r = CheckIsAFile(c, a.file); r != kExitOk) return r;
  const auto kind = kinds::KindOfFile(a.file);
  if (!kind) return c.Fail(a.file + ": cannot be read");
  if (const auto archive = archives::ArchiveOfKind(*kind)) {
    if (a.inPlace) return c.Usage("an archive goes in as an ImageDisk copy; drop --in-place");
    return InsertArchive(c, drive, a.file, *archive, a);
  }
  const kinds::KindInfo& info = kinds::InfoOf(*kind);
  if (!info.read)
    return c.Usage("the drives do not take " + std::string(info.name) + " files, and " + a.file +
                   " is one; they take " + kinds::ReadableKindsText() +
                   " files and plain sector images");
  DrivesConfig config;
  if (!c.HoldDrive(drive) || !c.Load(config)) return kExitFailed;
  DriveConfig& d = config.Drive(drive);
  if (!d.present) return c.Fail(std::string(1, drive) + ": there is no such drive");
  Taken t;
  const int r = *kind == kinds::ImageKind::ImageDisk ? TakeImageDisk(c, a, t)
                                                      : TakePlain(c, a, d.kind, t);
  if (r != kExitOk) return r;
  d.medium = t.medium;
  d.format = t.format ? t.format->id : 0;
  if (int s = c.Save(config); s != kExitOk) return s;
  c.out << drive << ": "
        << ui::SafeLine(a.inPlace ? d.medium : a.file + " inserted as " + d.medium)
        << (a.inPlace ? " inserted" : "") << ", " << t.said << "\n";
  if (t.format && !DriveCanHandle(d.kind, *t.format))
    c.out << "note: a " << DriveKindName(d.kind) << " drive cannot read this format\n";
  return kExitOk;
}

VerbRun Define(CLI::App& app) {
  auto args = std::make_shared<Args>();
  AddDriveArg(app, args->drive);
  AddFileArg(app, "FILE", args->file,
             "an ImageDisk file (told by its content), an archive of the field (TeleDisk, "
             "CopyQM, extended DSK, ...) or a plain sector image in any layout of its format; the "
             "drive gets a copy");
  AddFormat(app, args->format, "the format of a plain image (default: told by its size)");
  app.add_option("--layout", args->layout,
                 "the layout of a plain image, a name or index (default: from FILE's extension)")
      ->type_name("LAYOUT");
  app.add_flag("--in-place", args->inPlace,
               "let the drive read and write FILE itself instead of a copy (a plain image in the "
               "drive's own order, or an ImageDisk file)");
  return [args](Context& c) { return Insert(c, *args); };
}

}  // namespace

const Verb kInsert{"insert", "put a copy of an image file (ImageDisk, an archive or plain) in a drive",
                   "sectorix-drive insert A: disk.dsk --format ti-dsdd-40", Define};

}  // namespace sx::cli::drive
