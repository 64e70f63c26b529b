// Archives for the command line, over the emulator's format table.
#include "cli/archives/disks.h"

#include <algorithm>
#include <ctime>
#include <map>

#include "emulator/identify.h"
#include "emulator/imd.h"
#include "emulator/medium.h"
#include "emulator/physical_formats.h"

namespace sx::cli::archive {
namespace {

using emulator::Medium;
using emulator::PhysicalFormat;

// Turns an unknown id into an ArchiveError, so that callers can use the reference without a null
// check.
const PhysicalFormat& FormatNamed(std::uint32_t id) {
  const PhysicalFormat* f = emulator::FindPhysicalFormat(id);
  if (!f) throw archives::ArchiveError("format " + std::to_string(id) + " has no layout on a disk");
  return *f;
}

// The rate of an ImageDisk mode in kbit/s, as a drive is set for it.
const char* RateText(std::uint8_t mode) {
  // Only the rate part of the mode counts here, so FM and MFM modes of one rate give the same
  // text. Any code other than 0 and 1 reads as 250.
  switch (imd::ImdModeRateCode(mode)) {
    case 0: return "500";
    case 1: return "300";
    default: return "250";
  }
}

// The most common value of `values`.
template <typename T>
T Commonest(const std::vector<T>& values) {
  // The map keeps its keys in ascending order and max_element returns the first of equal counts,
  // so a tie goes to the smallest value: 9, 9, 8, 8 gives 8. `values` must not be empty, as there
  // would be no element to take.
  std::map<T, int> counts;
  for (const T& v : values) ++counts[v];
  return std::max_element(counts.begin(), counts.end(),
                          [](const auto& a, const auto& b) { return a.second < b.second; })
      ->first;
}

}  // namespace

imd::ImdFile ReadArchiveDisk(const std::string& path, archives::ArchiveKind kind) {
  // Asked before the file is read, so that a build without LibDsk answers with words on the path
  // and kind.
  if (!archives::LibDskAvailable()) throw archives::ArchiveError(archives::NoLibDskText(path, kind));
  imd::ImdFile disk = archives::ReadArchive(path, kind);
  // CopyQM keeps no encoding, and LibDsk gives its tracks as MFM: a disk
  // that a format fits only as FM is taken as FM.
  if (kind == archives::ArchiveKind::CopyQm && MatchingFormats(disk).empty()) {
    // The change is tried on a copy. If no format fits as FM either, the disk is returned as
    // LibDsk gave it.
    imd::ImdFile fm = disk;
    // Keeps each track's rate and changes just the encoding: ImageDisk's mode 5, MFM at 250
    // kbit/s, becomes mode 2, FM at 250.
    for (imd::ImdTrack& t : fm.tracks) t.mode = imd::ImdModeOf(imd::ImdModeRateCode(t.mode), false);
    if (!MatchingFormats(fm).empty()) return fm;
  }
  return disk;
}

std::string DiskDescription(const imd::ImdFile& disk) {
  // Also keeps Commonest from being given empty lists of modes and counts below.
  if (disk.tracks.empty()) return "no sectors";
  unsigned cylinders = 0, heads = 0;
  std::vector<std::size_t> counts;
  std::vector<unsigned> sizes;
  std::vector<std::uint8_t> modes;
  for (const imd::ImdTrack& t : disk.tracks) {
    // The highest number plus one, not a count of tracks: a disk with tracks on cylinders 0 and 39
    // alone is described as having 40 cylinders.
    cylinders = std::max(cylinders, unsigned{t.cylinder} + 1);
    heads = std::max(heads, unsigned{t.head} + 1);
    counts.push_back(t.sectors.size());
    modes.push_back(t.mode);
    for (const imd::ImdSector& s : t.sectors) sizes.push_back(s.size);
  }
  const std::uint8_t mode = Commonest(modes);
  // Sector counts and modes are weighed by track, sizes by sector. Tracks may exist without any
  // sector, in which case the size is given as 0.
  std::string text = std::to_string(cylinders) + " cylinders, " + std::to_string(heads) +
                     (heads == 1 ? " head, " : " heads, ") + std::to_string(Commonest(counts)) +
                     " sectors of " + std::to_string(sizes.empty() ? 0 : Commonest(sizes)) +
                     " bytes a track, " + (imd::ImdModeMfm(mode) ? "MFM" : "FM") + " at " +
                     RateText(mode) + " kbit/s";
  return text;
}

std::vector<std::uint32_t> MatchingFormats(const imd::ImdFile& disk) {
  const Medium medium = emulator::MediumFromImd(disk);
  std::vector<std::uint32_t> ti, others;
  for (const PhysicalFormat& f : emulator::PhysicalFormats()) {
    // The disk is converted to a medium once, above, and that medium is held against each format
    // of the table.
    if (!emulator::MediumMatches(medium, f)) continue;
    const bool isTi = f.id >= 0x0F109940u && f.id <= 0x0F10995Fu;
    (isTi ? ti : others).push_back(f.id);
  }
  // Two lists joined, rather than a sort, keep the table's order within each group. Callers that
  // take the first match thus get a TI format whenever one fits.
  ti.insert(ti.end(), others.begin(), others.end());
  return ti;
}

RawImage RawOfDisk(const imd::ImdFile& disk, std::uint32_t id) {
  const PhysicalFormat& f = FormatNamed(id);
  // A working copy that the loop changes: faults cleared in it decide what RawFromMedium reads at
  // the end.
  Medium medium = emulator::MediumFromImd(disk);
  RawImage raw;
  std::size_t inPlaces = 0;
  for (std::uint16_t c = 0; c < f.cylinders; ++c)
    for (std::uint8_t h = 0; h < f.heads; ++h) {
      // Null when the disk has no such track; each of the format's sectors on it then counts as
      // missing.
      emulator::Track* track = medium.FindTrack(c, h);
      for (const emulator::Sector& e : emulator::FormattedTrack(f, c, h).sectors) {
        emulator::Sector* s = track ? track->FindRecord(e.record) : nullptr;
        // A sector of the right number but another size cannot fill the place. It counts as
        // missing, and, as it is not in inPlaces, as extra too.
        if (!s || s->fault == emulator::SectorFault::Missing || s->sizeCode != e.sizeCode) {
          ++raw.missing;
          continue;
        }
        ++inPlaces;
        // The data a sector was recorded with is the best there is.
        if (s->fault == emulator::SectorFault::DataError) {
          ++raw.dataErrors;
          s->fault = emulator::SectorFault::None;
        }
      }
    }
  std::size_t all = 0;
  for (const imd::ImdTrack& t : disk.tracks) all += t.sectors.size();
  // What the disk holds beyond the filled places: 80 tracks of 10 sectors against a format of 9
  // give 800 - 720 = 80. The min keeps the unsigned subtraction from wrapping below zero.
  raw.extra = static_cast<std::uint32_t>(all - std::min(all, inPlaces));
  // Has to follow the loop, which clears the data errors on the medium.
  raw.bytes = emulator::RawFromMedium(medium, f);
  return raw;
}

// An unknown id throws from FormatNamed; an image that does not suit the format comes back as no
// medium, with the reason in `error`.
imd::ImdFile DiskOfRaw(std::span<const std::uint8_t> raw, std::uint32_t id) {
  std::string error;
  const auto medium = emulator::MediumFromRaw(raw, FormatNamed(id), &error);
  if (!medium) throw archives::ArchiveError(error);
  // The signature takes the current time, so the same bytes converted twice need not give
  // identical files.
  return emulator::ImdFromMedium(*medium, imd::ImdSignature(std::time(nullptr)));
}

}  // namespace sx::cli::archive
