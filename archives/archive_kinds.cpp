// Which archive a file is, by its signature (kinds/' table), and the names
// of the kinds.
#include <algorithm>
#include <array>
#include <cctype>

#include "archives/archives.h"
#include "archives/libdsk_archives.h"

namespace sx::archives {
namespace {

using kinds::ImageKind;

// Rows stand in the order of ArchiveKind, because FormatOf takes the enum's value as the index:
// Qrst is 5, so its row must be kFormats[5]. A new kind needs its row at the same place and a
// larger array size.
constexpr std::array<ArchiveFormat, 9> kFormats{{
    {ArchiveKind::TeleDisk, ImageKind::TeleDisk, "teledisk", "TeleDisk", "tele", ".td0", true},
    {ArchiveKind::CopyQm, ImageKind::CopyQm, "copyqm", "CopyQM", "copyqm", ".cqm", true},
    {ArchiveKind::CpcDsk, ImageKind::CpcDsk, "cpcdsk", "CPCEMU DSK", "dsk", "", true},
    {ArchiveKind::ExtendedDsk, ImageKind::ExtendedDsk, "edsk", "extended DSK", "edsk", ".edsk",
     true},
    {ArchiveKind::ApriDisk, ImageKind::ApriDisk, "apridisk", "APRIDISK", "apridisk", "", false},
    {ArchiveKind::Qrst, ImageKind::Qrst, "qrst", "QRST", "qrst", "", false},
    {ArchiveKind::Ldbs, ImageKind::Ldbs, "ldbs", "LibDsk block store", "ldbs", "", false},
    {ArchiveKind::Sap, ImageKind::Sap, "sap", "SAP", "sap", "", false},
    {ArchiveKind::Ydsk, ImageKind::Ydsk, "ydsk", "YAZE YDSK", "ydsk", "", false},
}};

std::string Lower(std::string_view s) {
  std::string out(s);
  // std::tolower is undefined for negative values other than EOF, which a plain char above 0x7F
  // can be, hence the cast to unsigned char.
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

// Whether every track has the first one's count and size of sectors, rate
// and encoding: all that CopyQM and CPCEMU DSK keep of a disk's shape.
bool Uniform(const imd::ImdFile& disk) {
  // A disk without tracks counts as uniform, and front() below needs at least one.
  if (disk.tracks.empty()) return true;
  const imd::ImdTrack& first = disk.tracks.front();
  return std::all_of(disk.tracks.begin(), disk.tracks.end(), [&](const imd::ImdTrack& t) {
    // The sector counts are compared before the sizes: the inner check reads first.sectors.front()
    // only when `t` has a sector, and equal counts then mean that the first track has one too.
    return t.mode == first.mode && t.sectors.size() == first.sectors.size() &&
           std::all_of(t.sectors.begin(), t.sectors.end(), [&](const imd::ImdSector& s) {
             return s.size == first.sectors.front().size;
           });
  });
}

}  // namespace

std::span<const ArchiveFormat> ArchiveFormats() { return kFormats; }

// No range check: `kind` must be one of the enumerators.
const ArchiveFormat& FormatOf(ArchiveKind kind) { return kFormats[static_cast<std::size_t>(kind)]; }

std::optional<ArchiveKind> ArchiveKindNamed(std::string_view name) {
  const std::string n = Lower(name);
  // An extension matches with or without its dot: "CQM" becomes "cqm", and "." + "cqm" equals
  // ".cqm". Rows without an extension are left out of that test, or an empty name would match one
  // of them.
  for (const ArchiveFormat& f : kFormats)
    if (n == f.name || (*f.extension != 0 && (n == f.extension || "." + n == f.extension)))
      return f.kind;
  if (n == "td0") return ArchiveKind::TeleDisk;
  return std::nullopt;
}

std::optional<ArchiveKind> ArchiveKindForFile(std::string_view path) {
  const std::string p = Lower(path);
  for (const ArchiveFormat& f : kFormats) {
    const std::string_view ext = f.extension;
    // The path must be longer than the extension, so a bare ".td0" names no kind.
    if (!ext.empty() && p.size() > ext.size() && p.ends_with(ext)) return f.kind;
  }
  return std::nullopt;
}

std::string WritableArchiveNames() {
  std::string names;
  for (const ArchiveFormat& f : kFormats) {
    // Names come out in table order: "teledisk, copyqm, cpcdsk, edsk".
    if (!f.writable) continue;
    if (!names.empty()) names += ", ";
    names += f.name;
  }
  return names;
}

std::optional<ArchiveKind> ArchiveOfKind(ImageKind kind) {
  for (const ArchiveFormat& f : kFormats)
    if (f.imageKind == kind) return f.kind;
  return std::nullopt;
}

std::optional<ArchiveKind> RecogniseArchive(std::span<const std::uint8_t> head) {
  return ArchiveOfKind(kinds::KindOfHead(head));
}

std::optional<ArchiveKind> RecogniseArchiveFile(const std::string& path) {
  const auto kind = kinds::KindOfFile(path);
  // A file whose kind could not be told and one that is no archive both give nothing; the caller
  // cannot tell them apart.
  return kind ? ArchiveOfKind(*kind) : std::nullopt;
}

std::string NoLibDskText(const std::string& path, ArchiveKind kind) {
  return "'" + path + "' is a " + FormatOf(kind).title +
         " archive; this build of Sectorix reads archives only where LibDsk is (not on Windows): "
         "convert it on Linux into an ImageDisk (.imd) or a raw image first";
}

imd::ImdFile ReadArchive(const std::string& path, ArchiveKind kind, const Containment& limits) {
  // `kind` is the caller's word: the signature is not looked at again here.
  return detail::LibDskRead(path, FormatOf(kind), limits);
}

std::vector<std::uint8_t> ArchiveBytes(const imd::ImdFile& disk, ArchiveKind kind,
                                       const std::string& creator, const Containment& limits) {
  const ArchiveFormat& f = FormatOf(kind);
  if (!f.writable)
    throw ArchiveError(std::string("Sectorix does not write ") + f.title +
                       " archives; it writes " + WritableArchiveNames());
  // Extended DSK leaves here, before the uniformity check and LibDsk, so `limits` plays no part in
  // it; `creator` is used for this kind alone.
  if (kind == ArchiveKind::ExtendedDsk) return SerializeEdsk(disk, creator);
  // TeleDisk is not held to uniform tracks and goes straight on to LibDsk.
  if ((kind == ArchiveKind::CopyQm || kind == ArchiveKind::CpcDsk) && !Uniform(disk))
    throw ArchiveError(std::string("a ") + f.title +
                       " archive keeps only disks whose tracks are all alike (one count and size "
                       "of sectors, one rate and encoding), and this disk's are not: write edsk, "
                       "which keeps any disk");
  return detail::LibDskWrite(disk, f, limits);
}

std::uint32_t SectorStatesLost(const imd::ImdFile& disk, ArchiveKind kind) {
  if (kind == ArchiveKind::ExtendedDsk) return 0;
  std::uint32_t lost = 0;
  // A sector counts once, even if it meets both conditions; a deleted mark alone is not tested
  // for.
  for (const imd::ImdTrack& t : disk.tracks)
    for (const imd::ImdSector& s : t.sectors)
      if (!imd::ImdRecordHasData(s.type) || imd::ImdRecordDataError(s.type)) ++lost;
  return lost;
}

}  // namespace sx::archives
