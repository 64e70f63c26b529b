// Which archive a file is, by its signature, and the names of the kinds.
#include <algorithm>
#include <array>
#include <cctype>
#include <cstring>
#include <fstream>

#include "archives/archives.h"
#include "archives/libdsk_archives.h"

namespace sx::archives {
namespace {

constexpr std::array<ArchiveFormat, 9> kFormats{{
    {ArchiveKind::TeleDisk, "teledisk", "TeleDisk", "tele", ".td0", true},
    {ArchiveKind::CopyQm, "copyqm", "CopyQM", "copyqm", ".cqm", true},
    {ArchiveKind::CpcDsk, "cpcdsk", "CPCEMU DSK", "dsk", "", true},
    {ArchiveKind::ExtendedDsk, "edsk", "extended DSK", "edsk", ".edsk", true},
    {ArchiveKind::ApriDisk, "apridisk", "APRIDISK", "apridisk", "", false},
    {ArchiveKind::Qrst, "qrst", "QRST", "qrst", "", false},
    {ArchiveKind::Ldbs, "ldbs", "LibDsk block store", "ldbs", "", false},
    {ArchiveKind::Sap, "sap", "SAP", "sap", "", false},
    {ArchiveKind::Ydsk, "ydsk", "YAZE YDSK", "ydsk", "", false},
}};

std::string Lower(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

bool StartsWith(std::span<const std::uint8_t> bytes, std::size_t at, std::string_view text) {
  return bytes.size() >= at + text.size() &&
         std::memcmp(bytes.data() + at, text.data(), text.size()) == 0;
}

// TeleDisk's header: "TD" (or "td", advanced compression), the volume
// sequence 0, and a version from 1.0 to 2.1.
bool IsTeleDisk(std::span<const std::uint8_t> b) {
  return (StartsWith(b, 0, "TD") || StartsWith(b, 0, "td")) && b.size() >= 12 && b[2] == 0 &&
         b[4] >= 10 && b[4] <= 21;
}

// Whether every track has the first one's count and size of sectors, rate
// and encoding: all that CopyQM and CPCEMU DSK keep of a disk's shape.
bool Uniform(const imd::ImdFile& disk) {
  if (disk.tracks.empty()) return true;
  const imd::ImdTrack& first = disk.tracks.front();
  return std::all_of(disk.tracks.begin(), disk.tracks.end(), [&](const imd::ImdTrack& t) {
    return t.mode == first.mode && t.sectors.size() == first.sectors.size() &&
           std::all_of(t.sectors.begin(), t.sectors.end(), [&](const imd::ImdSector& s) {
             return s.size == first.sectors.front().size;
           });
  });
}

}  // namespace

std::span<const ArchiveFormat> ArchiveFormats() { return kFormats; }

const ArchiveFormat& FormatOf(ArchiveKind kind) { return kFormats[static_cast<std::size_t>(kind)]; }

std::optional<ArchiveKind> ArchiveKindNamed(std::string_view name) {
  const std::string n = Lower(name);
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
    if (!ext.empty() && p.size() > ext.size() && p.ends_with(ext)) return f.kind;
  }
  return std::nullopt;
}

std::string WritableArchiveNames() {
  std::string names;
  for (const ArchiveFormat& f : kFormats) {
    if (!f.writable) continue;
    if (!names.empty()) names += ", ";
    names += f.name;
  }
  return names;
}

std::optional<ArchiveKind> RecogniseArchive(std::span<const std::uint8_t> b) {
  if (StartsWith(b, 0, "EXTENDED CPC DSK File")) return ArchiveKind::ExtendedDsk;
  if (StartsWith(b, 0, "MV - CPC")) return ArchiveKind::CpcDsk;
  if (StartsWith(b, 0, "CQ\x14")) return ArchiveKind::CopyQm;
  if (IsTeleDisk(b)) return ArchiveKind::TeleDisk;
  if (StartsWith(b, 0, "ACT Apricot disk image\x1a\x04")) return ArchiveKind::ApriDisk;
  if (StartsWith(b, 0, "QRST")) return ArchiveKind::Qrst;
  if (StartsWith(b, 0, std::string_view("LBS\x01" "DSK", 7))) return ArchiveKind::Ldbs;
  if (StartsWith(b, 1, "SYSTEME D'ARCHIVAGE PUKALL")) return ArchiveKind::Sap;
  if (StartsWith(b, 0, "<CPM_Disk>")) return ArchiveKind::Ydsk;
  return std::nullopt;
}

std::optional<ArchiveKind> RecogniseArchiveFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::array<std::uint8_t, 64> head{};
  if (!in.read(reinterpret_cast<char*>(head.data()), head.size()) && in.gcount() <= 0)
    return std::nullopt;
  return RecogniseArchive(std::span(head.data(), static_cast<std::size_t>(in.gcount())));
}

std::string NoLibDskText(const std::string& path, ArchiveKind kind) {
  return "'" + path + "' is a " + FormatOf(kind).title +
         " archive; this build of Sectorix reads archives only where LibDsk is (not on Windows): "
         "convert it on Linux into an ImageDisk (.imd) or a raw image first";
}

imd::ImdFile ReadArchive(const std::string& path, ArchiveKind kind, const Containment& limits) {
  return detail::LibDskRead(path, FormatOf(kind), limits);
}

std::vector<std::uint8_t> ArchiveBytes(const imd::ImdFile& disk, ArchiveKind kind,
                                       const std::string& creator, const Containment& limits) {
  const ArchiveFormat& f = FormatOf(kind);
  if (!f.writable)
    throw ArchiveError(std::string("Sectorix does not write ") + f.title +
                       " archives; it writes " + WritableArchiveNames());
  if (kind == ArchiveKind::ExtendedDsk) return SerializeEdsk(disk, creator);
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
  for (const imd::ImdTrack& t : disk.tracks)
    for (const imd::ImdSector& s : t.sectors)
      if (!imd::ImdRecordHasData(s.type) || imd::ImdRecordDataError(s.type)) ++lost;
  return lost;
}

}  // namespace sx::archives
