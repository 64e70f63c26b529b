// sectorix-drive export: the medium of a drive written out as a raw image
// or as an ImageDisk file.
#include <filesystem>
#include <ostream>

#include "cli/drive/verbs.h"
#include "emulator/imd.h"
#include "emulator/media_file.h"

namespace sx::cli::drive {

namespace {

namespace fs = std::filesystem;

int ExportImd(Context& c, const Parsed& p, char drive, const Medium& m, const std::string& file) {
  if (p.Get("format")) return c.Usage("--imd and --format do not go together");
  try {
    SaveImd(m, file);
  } catch (const ImdError& e) {
    return c.Fail(e.what());
  }
  c.out << drive << ": " << TrackCount(m) << " tracks written to " << file << " (ImageDisk)\n";
  return kExitOk;
}

// The format named by --format, else the medium's own, else the one found on it.
int RawFormat(Context& c, const Parsed& p, const DriveConfig& d, const Medium& m,
              const PhysicalFormat*& f) {
  if (auto text = p.Get("format")) return c.FormatArg(*text, f);
  f = FindPhysicalFormat(m.formatId);
  if (f == nullptr) {
    if (auto found = IdentifyAnywhere(m, d.kind)) f = FindPhysicalFormat(found->id);
  }
  if (f == nullptr) return c.Fail("the medium's format is unknown; name one with --format ID");
  return kExitOk;
}

int ExportRaw(Context& c, const Parsed& p, char drive, const DriveConfig& d, const Medium& m,
              const std::string& file) {
  if (m.Blank()) return c.Fail(std::string(1, drive) + ": the medium is blank");
  const PhysicalFormat* f = nullptr;
  if (int r = RawFormat(c, p, d, m, f); r != kExitOk) return r;
  const std::vector<std::uint8_t> raw = RawFromMedium(m, *f);
  std::string error;
  if (!WriteFileAtomically(file, raw.data(), raw.size(), &error)) return c.Fail(error);
  c.out << drive << ": " << raw.size() << " bytes written to " << file << " (format "
        << HexText(f->id) << ", " << ShapeText(*f) << ")\n";
  if (!FitsRaw(m, *f)) {
    c.out << "note: sectors missing or unreadable in this format were written as 0xE5 bytes\n";
  }
  return kExitOk;
}

int Export(Context& c) {
  int code;
  auto a = c.StartOnDrive({"format"}, {"imd"}, 2, code);
  if (!a) return code;
  const std::string file = a->p.positional[1];
  const char drive = a->drive;
  const DriveConfig& d = a->Drive();
  if (!d.present) return c.Fail(std::string(1, drive) + ": there is no such drive");
  if (d.medium.empty()) return c.Fail(std::string(1, drive) + ": no medium");
  const std::string source = ResolveMediumPath(c.ConfigPath(), d.medium);
  std::error_code ec;
  if (fs::exists(file, ec) && fs::equivalent(file, source, ec)) {
    return c.Fail(file + " is the medium itself");
  }
  std::string error;
  auto m = LoadMediumFile(source, d.format, &error);
  if (!m) return c.Fail(error);
  if (a->p.Get("imd")) return ExportImd(c, a->p, drive, *m, file);
  return ExportRaw(c, a->p, drive, d, *m, file);
}

}  // namespace

const Verb kExport{
    "export",
    "  export A: FILE [--format ID]        write the medium's sectors to FILE as a raw image\n"
    "  export A: FILE --imd                write the whole medium to FILE as an ImageDisk file\n",
    Export};

}  // namespace sx::cli::drive
