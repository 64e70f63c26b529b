// Archives read and written through LibDsk, each call in a child process
// (archives/contained.h): LibDsk's readers were not written for hostile
// files, and one of its writers crashes on ordinary disks. The child hands
// a read disk back as an ImageDisk file, which the parent parses within
// ImageDisk's bounds, and a written archive as its bytes.
#include <stddef.h>  // libdsk.h uses size_t without including it

#include <libdsk.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>

#include "archives/contained.h"
#include "archives/libdsk_archives.h"

namespace sx::archives {

// Reads a foreign archive into an ImdFile and writes an ImdFile out as one, with the LibDsk calls
// made by the functions handed to RunContained. For a read, the child opens the archive, probes
// each track's geometry, collects its IDs and sectors, and sends back a serialized ImageDisk file
// that the parent parses again. For a write, the parent makes a scratch folder, and the child lays
// out and fills each track there, closes the archive and returns its bytes. Errors inside the
// child are thrown as ArchiveError, and the parent turns a run that did not end in Done into an
// ArchiveError of its own.
bool LibDskAvailable() { return true; }

namespace detail {
namespace {

// A stranger's file may claim anything; no floppy has more.
constexpr unsigned kMaxCylinders = 100;
constexpr unsigned kMaxHeads = 2;
constexpr std::size_t kMaxSectorsPerTrack = 255;

// dsk_reportfunc_set takes this pair in both children, so LibDsk's progress messages are dropped
// instead of shown.
void Quiet(const char*) {}
void QuietEnd() {}

std::string LibDskText(dsk_err_t err) {
  // Its readers give a system error, with whatever errno was, for a file
  // cut short.
  if (err == DSK_ERR_SYSERR) return "it is cut short or damaged";
  const char* text = dsk_strerror(err);
  return text ? text : "error " + std::to_string(err);
}

// Closes the archive on leaving.
struct Opened {
  // Null means nothing is open. LibDsk sets the handle back to null when it closes it, so
  // WriteInChild can close early and the destructor then does nothing.
  DSK_PDRIVER drive = nullptr;
  ~Opened() {
    if (drive) dsk_close(&drive);
  }
};

// Numbers the rates as ImageDisk's mode does, the inverse of LibDskRate. RATE_ED, or a value
// outside the enum, leaves the switch and reaches the throw.
std::uint8_t RateCode(dsk_rate_t rate) {
  switch (rate) {
    case RATE_HD: return 0;
    case RATE_DD: return 1;
    case RATE_SD: return 2;
    case RATE_ED: break;
  }
  throw ArchiveError("it records a 1 Mbit/s (2.88 MB) disk, which Sectorix does not read");
}

dsk_rate_t LibDskRate(std::uint8_t mode) {
  switch (imd::ImdModeRateCode(mode)) {
    case 0: return RATE_HD;
    case 1: return RATE_DD;
    default: return RATE_SD;
  }
}

// Accepts only 128 doubled zero or more times, up to ImageDisk's largest sector: 512 passes, 500
// does not. ReadTrack asks this before ReadSector allocates a buffer of the claimed size.
bool SizeOk(std::size_t size) {
  for (std::size_t s = 128; s <= imd::kImdMaxSectorBytes; s <<= 1)
    if (s == size) return true;
  return false;
}

// The smallest n for which 128 << n reaches the size: 512 gives 2, since 128 and 256 fall short.
// The result is exact only for sizes that SizeOk accepts.
std::uint8_t SizeCode(std::size_t size) {
  std::uint8_t n = 0;
  while ((std::size_t{128} << n) < size) ++n;
  return n;
}

// The sector with ID `id` of track (cylinder, head), as LibDsk gives it.
imd::ImdSector ReadSector(DSK_PDRIVER d, DSK_GEOMETRY g, unsigned cylinder, unsigned head,
                          const DSK_FORMAT& id) {
  imd::ImdSector s;
  s.cylinder = static_cast<std::uint8_t>(id.fmt_cylinder);
  s.head = static_cast<std::uint8_t>(id.fmt_head);
  s.record = static_cast<std::uint8_t>(id.fmt_sector);
  s.size = static_cast<std::uint16_t>(id.fmt_secsize);
  // Stays in force when the read fails, so the sector keeps its ID and size but carries no data.
  s.type = imd::ImdRecord::Unavailable;
  // g is a copy, so setting the size of this one sector leaves the caller's geometry as it was for
  // the next.
  g.dg_secsize = id.fmt_secsize;
  std::vector<std::uint8_t> data(id.fmt_secsize);
  int deleted = 0;
  const dsk_err_t err = dsk_xread(d, &g, data.data(), cylinder, head, id.fmt_cylinder,
                                  id.fmt_head, id.fmt_sector, id.fmt_secsize, &deleted);
  // A data error still delivers the bytes, which are kept and marked through ImdRecordFor. Other
  // errors return the sector as Unavailable.
  if (err != DSK_ERR_OK && err != DSK_ERR_DATAERR) return s;
  s.type = imd::ImdRecordFor(deleted != 0, err == DSK_ERR_DATAERR, false);
  s.data = std::move(data);
  return s;
}

// The track's IDs in rotation order; none for a blank track.
std::vector<DSK_FORMAT> TrackIds(DSK_PDRIVER d, const DSK_GEOMETRY& g, unsigned c, unsigned h) {
  dsk_psect_t count = 0;
  DSK_FORMAT* ids = nullptr;
  const dsk_err_t err = dsk_ptrackids(d, &g, c, h, &count, &ids);
  // LibDsk allocates the ID array and leaves freeing it to the caller. Ownership is taken before
  // the checks, so the early return and the throw both release it.
  std::unique_ptr<DSK_FORMAT, decltype(&std::free)> owned(ids, &std::free);
  if (err != DSK_ERR_OK || ids == nullptr) return {};
  // The count comes from the archive, so it is checked before that many IDs are copied.
  if (count > kMaxSectorsPerTrack)
    throw ArchiveError("it claims " + std::to_string(count) + " sectors on " +
                       imd::ImdPlace(c, h) + ", more than a track holds");
  return std::vector<DSK_FORMAT>(ids, ids + count);
}

// The geometry at which LibDsk finds the track's IDs: the disk's rate and
// encoding first, then the others, since archives that record them per track
// (a single-density boot track) answer only at the track's own.
DSK_GEOMETRY TrackGeometry(DSK_PDRIVER d, DSK_GEOMETRY g, unsigned c, unsigned h) {
  // The loops overwrite g, so the disk's own geometry is kept apart, both to derive each attempt
  // and as the answer when none finds an ID.
  const DSK_GEOMETRY disk = g;
  for (const dsk_rate_t rate : {disk.dg_datarate, RATE_HD, RATE_DD, RATE_SD})
    for (const int fm : {disk.dg_fm & RECMODE_MASK, int{RECMODE_MFM}, int{RECMODE_FM}}) {
      g.dg_datarate = rate;
      // Only the recording mode is replaced; the other flag bits of dg_fm stay as the disk has
      // them.
      g.dg_fm = (disk.dg_fm & ~RECMODE_MASK) | fm;
      DSK_FORMAT id{};
      if (dsk_psecid(d, &g, c, h, &id) == DSK_ERR_OK) return g;
    }
  // A blank track ends here after twelve attempts, four rates by three encodings, some of them
  // repeats of the disk's own.
  return disk;
}

imd::ImdTrack ReadTrack(DSK_PDRIVER d, const DSK_GEOMETRY& disk, unsigned c, unsigned h) {
  const DSK_GEOMETRY g = TrackGeometry(d, disk, c, h);
  imd::ImdTrack t;
  t.mode = imd::ImdModeOf(RateCode(g.dg_datarate), (g.dg_fm & RECMODE_MASK) != RECMODE_FM);
  t.cylinder = static_cast<std::uint8_t>(c);
  t.head = static_cast<std::uint8_t>(h);
  for (const DSK_FORMAT& id : TrackIds(d, g, c, h)) {
    if (!SizeOk(id.fmt_secsize))
      throw ArchiveError("sector " + std::to_string(id.fmt_sector) + " of " +
                         imd::ImdPlace(c, h) + " claims " + std::to_string(id.fmt_secsize) +
                         " bytes, which no floppy sector has");
    t.sectors.push_back(ReadSector(d, g, c, h, id));
  }
  // IDs that are not the track's own need ImageDisk's maps.
  for (const imd::ImdSector& s : t.sectors) {
    // Once set, a map flag stays set: a single sector with a foreign cylinder or head number is
    // enough for the whole track to need the map.
    t.cylinderMap = t.cylinderMap || s.cylinder != t.cylinder;
    t.headMap = t.headMap || s.head != t.head;
  }
  // One size throughout is written as the track's size code.
  t.sizeCode = imd::kImdSizeTable;
  // The test for an empty track comes first because front() needs a sector. Nine sectors of 512
  // bytes give code 2; if one of them had 256, the track would keep kImdSizeTable.
  if (!t.sectors.empty() &&
      std::all_of(t.sectors.begin(), t.sectors.end(),
                  [&](const imd::ImdSector& s) { return s.size == t.sectors.front().size; }))
    t.sizeCode = SizeCode(t.sectors.front().size);
  return t;
}

imd::ImdFile ReadInChild(const std::string& path, const ArchiveFormat& format) {
  dsk_reportfunc_set(Quiet, QuietEnd);
  Opened opened;
  // DSK_ERR_OK is zero, so the branch is taken only on an error. Passing the format's own type
  // stops LibDsk from guessing another one from the file.
  if (const dsk_err_t err = dsk_open(&opened.drive, path.c_str(), format.libdskType, nullptr))
    throw ArchiveError("LibDsk cannot read it as " + std::string(format.title) + ": " +
                       LibDskText(err));
  DSK_GEOMETRY g{};
  if (const dsk_err_t err = dsk_getgeom(opened.drive, &g))
    throw ArchiveError("LibDsk finds no disk in it: " + LibDskText(err));
  // These counts bound the loops below and come from the archive, so they are checked before a
  // track is read.
  if (g.dg_cylinders == 0 || g.dg_cylinders > kMaxCylinders || g.dg_heads == 0 ||
      g.dg_heads > kMaxHeads)
    throw ArchiveError("it claims " + std::to_string(g.dg_cylinders) + " cylinders and " +
                       std::to_string(g.dg_heads) + " heads, which no floppy has");
  g.dg_noskip = 1;  // deleted data is read, not passed over
  imd::ImdFile file;
  file.signature = "IMD 1.18: " + std::string(format.title) + " through LibDsk";
  for (unsigned c = 0; c < g.dg_cylinders; ++c)
    for (unsigned h = 0; h < g.dg_heads; ++h) {
      imd::ImdTrack t = ReadTrack(opened.drive, g, c, h);
      // Blank tracks are left out, so a track's index in the file need not match its place on the
      // disk; its cylinder and head fields give that.
      if (!t.sectors.empty()) file.tracks.push_back(std::move(t));
    }
  if (file.tracks.empty()) throw ArchiveError("it holds no sectors");
  return file;
}

std::string Where(const std::string& path) { return "'" + path + "'"; }

// A file of its own for the child to write into, removed on leaving.
struct ScratchFolder {
  std::filesystem::path path;
  ScratchFolder() {
    std::error_code ec;
    std::string pattern = (std::filesystem::temp_directory_path(ec) / "sectorix-XXXXXX").string();
    // mkdtemp replaces the X's in the string itself, so the pattern is the folder's real name only
    // after this call. If it fails, the constructor throws and the destructor does not run.
    if (mkdtemp(pattern.data()) == nullptr)
      throw ArchiveError("no scratch folder could be made for LibDsk");
    path = pattern;
  }
  ~ScratchFolder() {
    std::error_code ec;
    // The error code overload keeps a failed removal from throwing out of the destructor.
    std::filesystem::remove_all(path, ec);
  }
};

void FormatAndWrite(DSK_PDRIVER d, const imd::ImdTrack& t, unsigned cylinders, unsigned heads) {
  DSK_GEOMETRY g{};
  g.dg_sidedness = SIDES_ALT;
  g.dg_cylinders = cylinders;
  g.dg_heads = heads;
  g.dg_sectors = static_cast<dsk_psect_t>(t.sectors.size());
  // A track without sectors has no first sector to take the base and size from, so 1 and 512 stand
  // in.
  g.dg_secbase = t.sectors.empty() ? 1 : t.sectors.front().record;
  g.dg_secsize = t.sectors.empty() ? 512 : t.sectors.front().size;
  g.dg_datarate = LibDskRate(t.mode);
  g.dg_fm = imd::ImdModeMfm(t.mode) ? RECMODE_MFM : RECMODE_FM;
  g.dg_rwgap = 0x2A;
  g.dg_fmtgap = 0x52;
  g.dg_noskip = 1;
  std::vector<DSK_FORMAT> ids;
  // The IDs go to LibDsk in the order of t.sectors, which keeps interleave and any foreign
  // cylinder or head numbers.
  for (const imd::ImdSector& s : t.sectors) ids.push_back({s.cylinder, s.head, s.record, s.size});
  const std::string place = imd::ImdPlace(t.cylinder, t.head);
  if (const dsk_err_t err = dsk_pformat(d, &g, t.cylinder, t.head, ids.data(), 0xE5))
    throw ArchiveError("LibDsk could not lay out " + place + ": " + LibDskText(err));
  for (const imd::ImdSector& s : t.sectors) {
    // Such a sector has its ID from the format above and no data to write over the 0xE5 filler.
    if (!imd::ImdRecordHasData(s.type)) continue;
    // The geometry held the first sector's size; on a track of mixed sizes each write needs its
    // own.
    g.dg_secsize = s.size;
    if (const dsk_err_t err =
            dsk_xwrite(d, &g, s.data.data(), t.cylinder, t.head, s.cylinder, s.head, s.record,
                       s.size, imd::ImdRecordDeleted(s.type) ? 1 : 0))
      throw ArchiveError("LibDsk could not write sector " + std::to_string(s.record) + " of " +
                         place + ": " + LibDskText(err));
  }
}

std::vector<std::uint8_t> WriteInChild(const imd::ImdFile& disk, const ArchiveFormat& format,
                                       const std::string& path) {
  dsk_reportfunc_set(Quiet, QuietEnd);
  unsigned cylinders = 0, heads = 0;
  for (const imd::ImdTrack& t : disk.tracks) {
    // Counts are one more than the highest number seen, so a last cylinder of 39 gives 40 even if
    // some tracks between are absent.
    cylinders = std::max(cylinders, unsigned{t.cylinder} + 1);
    heads = std::max(heads, unsigned{t.head} + 1);
  }
  {
    Opened opened;
    if (const dsk_err_t err = dsk_creat(&opened.drive, path.c_str(), format.libdskType, nullptr))
      throw ArchiveError("LibDsk cannot make a " + std::string(format.title) + " archive: " +
                         LibDskText(err));
    for (const imd::ImdTrack& t : disk.tracks) FormatAndWrite(opened.drive, t, cylinders, heads);
    // Closed by hand because the destructor would discard the error, and before the file is read
    // back, since LibDsk may still write to it while closing.
    if (const dsk_err_t err = dsk_close(&opened.drive))
      throw ArchiveError("LibDsk could not finish the archive: " + LibDskText(err));
  }
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace

imd::ImdFile LibDskRead(const std::string& path, const ArchiveFormat& format,
                        const Containment& limits) {
  const std::string what = "reading " + Where(path);
  const ContainedRun run = RunContained(
      [&] { return imd::SerializeImd(ReadInChild(path, format), path); }, limits,
      imd::kImdMaxFileBytes);
  if (run.end != ContainedRun::End::Done) {
    // A Failed run gets the archive's name in front of its reason; other ends get the hint about
    // damage instead.
    const std::string why = ContainedFailure(run, "LibDsk", what, limits);
    throw ArchiveError(run.end == ContainedRun::End::Failed
                           ? Where(path) + ": " + why
                           : why + "; the archive may be damaged");
  }
  try {
    // The child's bytes are parsed here as an ImageDisk file, so what LibDsk produced has to pass
    // ParseImd's checks too.
    return imd::ParseImd(run.bytes, path);
  } catch (const imd::ImdError& e) {
    throw ArchiveError(Where(path) + " holds more than a floppy: " + e.what());
  }
}

std::vector<std::uint8_t> LibDskWrite(const imd::ImdFile& disk, const ArchiveFormat& format,
                                      const Containment& limits) {
  // The parent owns the folder, so it is removed even when the child crashes, and only after the
  // run has handed back the bytes.
  const ScratchFolder scratch;
  const std::string path = (scratch.path / "archive").string();
  const ContainedRun run = RunContained([&] { return WriteInChild(disk, format, path); }, limits,
                                        limits.fileBytes);
  if (run.end != ContainedRun::End::Done)
    throw ArchiveError(ContainedFailure(run, "LibDsk",
                                        std::string("writing the ") + format.title + " archive",
                                        limits));
  return run.bytes;
}

}  // namespace detail
}  // namespace sx::archives
