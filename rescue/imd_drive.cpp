#include "rescue/imd_drive.h"

#include <algorithm>
#include <ctime>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <tuple>

#include "formats/catalog.h"
#include "formats/operation.h"
#include "formats/transfer.h"
#include "imd/imd_file.h"
#include "platform/device_io.h"
#include "rescue/replace_file.h"

namespace sx::rescue {
namespace {

std::size_t SizeOf(std::uint8_t sizeCode) { return std::size_t{128} << (sizeCode & 7); }

std::string Place(unsigned cylinder, unsigned head) {
  return "cylinder " + std::to_string(cylinder) + " head " + std::to_string(head);
}

std::string Count(std::uint32_t n, const char* one, const char* many) {
  return std::to_string(n) + " " + (n == 1 ? one : many);
}

std::string SystemText(DWORD error) {
  platform::Io().SetLastError(error);
  return driver::SystemErrorString();
}

// The ImageDisk mode of a controller setting; nothing for what ImageDisk
// cannot hold (1 Mbit/s, GCR).
std::optional<std::uint8_t> ModeOf(const MediaConstants& c) {
  if (c.dataRate > 2 || c.encoding > 1) return std::nullopt;
  return imd::ImdModeOf(c.dataRate, c.encoding == 1);
}

// The driver's sector IDs of tracks at a chosen mode: the format's own
// setting, changed only for a track that needs another and put back after.
class IdReader {
 public:
  IdReader(HeldDrive& drive, const MediaConstants& format) : drive_(drive), format_(format) {}

  std::vector<SectorId> At(std::uint8_t cylinder, std::uint8_t head, std::uint8_t mode) {
    const bool other = ModeOf(format_) != mode;
    if (other) {
      MediaConstants c = format_;
      c.dataRate = imd::ImdModeRateCode(mode);
      c.encoding = imd::ImdModeMfm(mode) ? 1 : 0;
      if (!drive_.SetConstants(c)) return {};
    }
    std::vector<SectorId> ids = drive_.SectorIds(cylinder, head);
    if (other) drive_.SetConstants(format_);
    return ids;
  }

  // The format's mode first, then the others, MFM before FM at each rate.
  std::vector<SectorId> Find(std::uint8_t cylinder, std::uint8_t head, std::uint8_t& mode) {
    std::vector<std::uint8_t> modes{*ModeOf(format_)};
    for (std::uint8_t rate = 0; rate < 3; ++rate)
      for (bool mfm : {true, false})
        if (imd::ImdModeOf(rate, mfm) != modes.front()) modes.push_back(imd::ImdModeOf(rate, mfm));
    for (std::uint8_t m : modes) {
      std::vector<SectorId> ids = At(cylinder, head, m);
      if (!ids.empty()) {
        mode = m;
        return ids;
      }
    }
    return {};
  }

 private:
  HeldDrive& drive_;
  MediaConstants format_;
};

// The steps of one piece of work under a progress window the user can stop.
class Steps {
 public:
  Steps(const ImdJob& job, formats::Operation op, int steps) : job_(job), op_(op) {
    ui::ProgressOptions window;
    window.title = Title();
    window.message = formats::kProgressStartMessage;
    window.maximum = steps;
    window.parent = ui::Parent::None();
    progress_ = ui::Current().OpenProgress(window);
  }
  ~Steps() { progress_->Close(); }

  std::string Title() const {
    return std::string(formats::ProgressiveWord(op_)) + " Floppy Disk " + job_.drive.driveName;
  }

  // False when the user stopped the work.
  bool Next(const std::string& message) {
    progress_->ProcessEvents();
    if (progress_->Update(done_++, message) && !progress_->StopPressed()) return true;
    ui::MessageBox box;
    box.caption = Title();
    box.text = formats::kStopQuestion;
    box.buttons = ui::Buttons::YesNo;
    box.defaultButton = ui::Answer::No;
    box.icon = ui::Icon::Exclamation;
    box.centre = true;
    box.parent = job_.parent;
    if (ui::Current().ShowMessage(box) == ui::Answer::Yes) return false;
    progress_->Resume();
    return true;
  }

 private:
  const ImdJob& job_;
  formats::Operation op_;
  std::unique_ptr<ui::Progress> progress_;
  int done_ = 0;
};

// How the work ended, and what the final box says of it.
struct Ending {
  ImdOutcome outcome;
  std::string text;
};

// The one box the work ends with, once the drive and the progress window
// are closed.
ImdResult Finish(const ImdJob& job, formats::Operation op, ImdResult& r, const Ending& ending) {
  const std::string word = formats::ProgressiveWord(op);
  const ImdOutcome outcome = ending.outcome;
  const std::string& text = ending.text;
  r.outcome = outcome;
  ui::MessageBox& box = r.finalMessage;
  box.parent = job.parent;
  switch (outcome) {
    case ImdOutcome::Failed:
      box.caption = word + " Failed";
      box.text = text + formats::kAbandonedTail;
      box.icon = ui::Icon::Error;
      break;
    case ImdOutcome::CompletedWithWarnings:
      box.caption = word + " Completed with Warnings";
      box.text = text + formats::kWarningTail;
      box.icon = ui::Icon::Exclamation;
      break;
    case ImdOutcome::Succeeded:
      box.caption = job.caption;
      box.text = word + " completed successfully.";
      box.icon = ui::Icon::Information;
      box.centre = true;
      break;
    case ImdOutcome::Cancelled:
      box.caption = job.caption;
      box.text = formats::kCancelledText;
      box.icon = ui::Icon::Error;
      box.centre = true;
      break;
  }
  ui::Current().ShowMessage(box);
  return r;
}

// The drive in the job's format, with its disk's geometry and the format's
// controller setting; empty with `why` when any of it fails.
struct Opened {
  std::unique_ptr<HeldDrive> drive;
  MediaConstants constants;
};

std::optional<Opened> Open(const ImdJob& job, bool writing, std::string& why) {
  Opened o{std::make_unique<HeldDrive>(job.drive), {}};
  ui::BusyCursor busy;
  if (!o.drive->QueryGeometry()) {
    why = formats::MediaQuestionText();
    return std::nullopt;
  }
  if (!o.drive->Hold(writing)) {
    why = o.drive->StatusText();
    return std::nullopt;
  }
  const auto c = o.drive->Constants();
  if (!c) {
    why = "The driver does not tell the format's data rate and encoding, which the image "
          "records for every track.";
    return std::nullopt;
  }
  if (!ModeOf(*c)) {
    why = "An ImageDisk image cannot hold a disk of this format (1 Mbit/s or GCR).";
    return std::nullopt;
  }
  o.constants = *c;
  return o;
}

std::string ImageComment(const ImdJob& job, const DISK_GEOMETRY& g) {
  char when[32] = "";
  const std::time_t now = std::time(nullptr);
  std::tm tm{};
#ifdef _WIN32
  localtime_s(&tm, &now);
#else
  localtime_r(&now, &tm);
#endif
  std::strftime(when, sizeof when, "%Y-%m-%d %H:%M:%S", &tm);
  return job.program + " read drive " + job.drive.driveName + " on " + when + ": " +
         formats::FormatDescriptionAt(g, job.drive.nameIndex) + "\r\n";
}

// Where the format keeps the sector with ID (R, N) on a track whose first
// place carries R `first`: its index among the track's places; nothing when
// no place of the format reaches it.
std::optional<std::uint32_t> SlotOf(int first, std::uint8_t record, std::uint8_t sizeCode,
                                    const DISK_GEOMETRY& g) {
  const int slot = int{record} - first;
  if (first < 0 || slot < 0 || static_cast<std::uint32_t>(slot) >= g.SectorsPerTrack ||
      SizeOf(sizeCode) > g.BytesPerSector)
    return std::nullopt;
  return static_cast<std::uint32_t>(slot);
}

std::uint64_t SlotOffset(const DISK_GEOMETRY& g, std::uint32_t track, std::uint32_t slot) {
  return (std::uint64_t{track} * g.SectorsPerTrack + slot) * g.BytesPerSector;
}

imd::ImdTrack TrackOf(unsigned cylinder, unsigned head, std::uint8_t mode,
                      const std::vector<SectorId>& ids) {
  imd::ImdTrack t;
  t.mode = mode;
  t.cylinder = static_cast<std::uint8_t>(cylinder);
  t.head = static_cast<std::uint8_t>(head);
  const std::uint8_t n = ids.front().sizeCode;
  const bool uniform = n <= 6 && std::all_of(ids.begin(), ids.end(),
                                             [&](const SectorId& id) { return id.sizeCode == n; });
  t.sizeCode = uniform ? n : imd::kImdSizeTable;
  for (const SectorId& id : ids) {
    imd::ImdSector s;
    s.record = id.sector;
    s.cylinder = id.cylinder;
    s.head = id.head;
    s.size = static_cast<std::uint16_t>(SizeOf(id.sizeCode));
    s.type = imd::ImdRecord::Unavailable;
    t.cylinderMap |= id.cylinder != t.cylinder;
    t.headMap |= id.head != t.head;
    t.sectors.push_back(s);
  }
  return t;
}

std::vector<TrackIds> IdsOf(const std::vector<imd::ImdTrack>& tracks) {
  std::vector<TrackIds> out;
  for (const imd::ImdTrack& t : tracks) {
    TrackIds ids{t.head, t.mode, {}, {}};
    for (const imd::ImdSector& s : t.sectors) {
      ids.records.push_back(s.record);
      std::uint8_t n = 0;
      while (n < 7 && SizeOf(static_cast<std::uint8_t>(n + 1)) <= s.size) ++n;
      ids.sizeCodes.push_back(n);
    }
    out.push_back(std::move(ids));
  }
  return out;
}

std::optional<std::vector<std::uint8_t>> ReadFileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                                  std::istreambuf_iterator<char>());
  if (in.bad()) return std::nullopt;
  return bytes;
}

}  // namespace

std::vector<int> FirstRecords(std::span<const TrackIds> tracks) {
  using Key = std::tuple<std::uint8_t, std::uint8_t, std::uint8_t>;  // head, mode, N
  std::vector<std::optional<Key>> keys(tracks.size());
  std::vector<int> own(tracks.size(), -1);
  std::map<Key, std::map<int, int>> votes;
  for (std::size_t t = 0; t < tracks.size(); ++t) {
    const TrackIds& ids = tracks[t];
    if (ids.records.empty()) continue;
    // The size most of its sectors have: a sector of another size (a tail
    // sector) is numbered after the others and does not start the track.
    std::map<std::uint8_t, int> sizes;
    for (std::uint8_t n : ids.sizeCodes) ++sizes[n];
    const std::uint8_t n = std::max_element(sizes.begin(), sizes.end(), [](auto& a, auto& b) {
                             return a.second < b.second;
                           })->first;
    int lowest = 256;
    for (std::size_t k = 0; k < ids.records.size(); ++k)
      if (ids.sizeCodes[k] == n) lowest = std::min(lowest, int{ids.records[k]});
    keys[t] = Key{ids.head, ids.mode, n};
    own[t] = lowest;
    ++votes[*keys[t]][lowest];
  }
  std::vector<int> first(tracks.size(), -1);
  for (std::size_t t = 0; t < tracks.size(); ++t) {
    if (!keys[t]) continue;
    const auto& counts = votes[*keys[t]];
    const int usual = std::max_element(counts.begin(), counts.end(), [](auto& a, auto& b) {
                        return a.second < b.second;
                      })->first;
    first[t] = std::min(own[t], usual);
  }
  return first;
}

namespace {

Ending ReadInto(const ImdJob& job, ImdResult& r) {
  const formats::Operation op = formats::Operation::Read;
  std::string why;
  auto opened = Open(job, false, why);
  if (!opened) return Ending{ImdOutcome::Failed, why};
  HeldDrive& drive = *opened->drive;
  const DISK_GEOMETRY g = drive.Geometry();
  const std::uint32_t heads = g.TracksPerCylinder;
  const std::uint32_t tracks = formats::TrackCount(g);
  IdReader reader(drive, opened->constants);
  Steps steps(job, op, static_cast<int>(2 * tracks));

  // The IDs of every track first: how the format numbers a track follows
  // from its like tracks.
  std::vector<std::vector<SectorId>> ids(tracks);
  std::vector<TrackIds> shapes(tracks);
  for (std::uint32_t t = 0; t < tracks; ++t) {
    const unsigned c = t / heads, h = t % heads;
    if (!steps.Next("Sector IDs of " + Place(c, h))) return {ImdOutcome::Cancelled, {}};
    shapes[t].head = static_cast<std::uint8_t>(h);
    ids[t] = reader.Find(static_cast<std::uint8_t>(c), static_cast<std::uint8_t>(h), shapes[t].mode);
    for (const SectorId& id : ids[t]) {
      shapes[t].records.push_back(id.sector);
      shapes[t].sizeCodes.push_back(id.sizeCode);
    }
  }
  const std::vector<int> first = FirstRecords(shapes);

  imd::ImdFile file;
  file.signature = imd::ImdSignature(std::time(nullptr));
  file.comment = ImageComment(job, g);
  std::vector<std::uint8_t> buffer(g.BytesPerSector);
  for (std::uint32_t t = 0; t < tracks; ++t) {
    const unsigned c = t / heads, h = t % heads;
    if (!steps.Next("Data of " + Place(c, h))) return {ImdOutcome::Cancelled, {}};
    if (ids[t].empty()) {
      ++r.blankTracks;
      continue;
    }
    imd::ImdTrack track = TrackOf(c, h, shapes[t].mode, ids[t]);
    for (std::size_t k = 0; k < ids[t].size(); ++k) {
      imd::ImdSector& s = track.sectors[k];
      const auto slot = SlotOf(first[t], ids[t][k].sector, ids[t][k].sizeCode, g);
      if (!slot) {
        ++r.unreachable;
        continue;
      }
      const DeviceResult read = drive.ReadAt(SlotOffset(g, t, *slot), buffer.data(), g.BytesPerSector);
      if (!read.ok && !IsMediumError(read.error))
        return Ending{ImdOutcome::Failed,
                      std::string(driver::SessionStatusText(driver::SessionStatus::ReadFailed)) +
                          " " + SystemText(read.error)};
      if (!read.ok || read.done < s.size) {
        ++r.unreadable;
        continue;
      }
      s.data.assign(buffer.begin(), buffer.begin() + s.size);
      s.type = imd::ImdRecordFor(false, false, imd::ImdCompressible(s.data));
      ++r.sectors;
    }
    ++r.tracks;
    file.tracks.push_back(std::move(track));
  }

  std::string error;
  try {
    const std::vector<std::uint8_t> bytes = imd::SerializeImd(file, job.fileName);
    if (!ReplaceFileWith(job.fileName, bytes, error))
      return Ending{ImdOutcome::Failed,
                    std::string(driver::SessionStatusText(driver::SessionStatus::FileWriteFailed)) +
                        " " + error};
  } catch (const imd::ImdError& e) {
    return Ending{ImdOutcome::Failed, e.what()};
  }

  std::string warnings;
  auto warn = [&](const std::string& line) { warnings += (warnings.empty() ? "" : "\n") + line; };
  if (r.unreadable)
    warn(Count(r.unreadable, "sector", "sectors") + " could not be read; the image records " +
         (r.unreadable == 1 ? "it" : "them") + " as unavailable.");
  if (r.unreachable)
    warn(Count(r.unreachable, "sector lies", "sectors lie") +
         " where the format's places do not reach; the image records " +
         (r.unreachable == 1 ? "it" : "them") + " as unavailable.");
  if (r.blankTracks)
    warn(Count(r.blankTracks, "track carries", "tracks carry") +
         " no sector IDs and " + (r.blankTracks == 1 ? "is" : "are") + " left out.");
  return Ending{warnings.empty() ? ImdOutcome::Succeeded : ImdOutcome::CompletedWithWarnings,
                warnings};
}

Ending WriteFrom(const ImdJob& job, ImdResult& r) {
  const formats::Operation op = formats::Operation::Write;
  const auto bytes = ReadFileBytes(job.fileName);
  if (!bytes)
    return Ending{ImdOutcome::Failed,
                  std::string(driver::SessionStatusText(driver::SessionStatus::CannotAccessFile))};
  imd::ImdFile file;
  try {
    file = imd::ParseImd(*bytes, job.fileName);
  } catch (const imd::ImdError& e) {
    return Ending{ImdOutcome::Failed, e.what()};
  }

  std::string why;
  auto opened = Open(job, true, why);
  if (!opened) return Ending{ImdOutcome::Failed, why};
  HeldDrive& drive = *opened->drive;
  const DISK_GEOMETRY g = drive.Geometry();
  const std::uint32_t heads = g.TracksPerCylinder;
  IdReader reader(drive, opened->constants);
  Steps steps(job, op, static_cast<int>(2 * file.tracks.size()));

  // Nothing is written before every track of the disk is seen to carry the
  // image's sectors: a disk in another format would be spoilt for nothing.
  for (const imd::ImdTrack& t : file.tracks) {
    if (!steps.Next("Sector IDs of " + Place(t.cylinder, t.head)))
      return {ImdOutcome::Cancelled, {}};
    if (t.cylinder >= g.Cylinders.QuadPart || t.head >= heads)
      return Ending{ImdOutcome::Failed,
                    "The image has " + Place(t.cylinder, t.head) + ", which the disk in drive " +
                        job.drive.driveName + " has not (" + formats::GeometryText(g) + ")."};
    const std::vector<SectorId> found = reader.At(t.cylinder, t.head, t.mode);
    for (const imd::ImdSector& s : t.sectors) {
      const bool there = std::any_of(found.begin(), found.end(), [&](const SectorId& id) {
        return id.sector == s.record && SizeOf(id.sizeCode) == s.size;
      });
      if (!there)
        return Ending{ImdOutcome::Failed,
                      Place(t.cylinder, t.head) + " of the disk in drive " + job.drive.driveName +
                          " does not carry sector " + std::to_string(s.record) +
                          " of the image: format the disk in the image's format first."};
    }
  }

  const std::vector<int> first = FirstRecords(IdsOf(file.tracks));
  std::vector<std::uint8_t> buffer(g.BytesPerSector);
  std::uint32_t failed = 0, marked = 0;
  for (std::size_t k = 0; k < file.tracks.size(); ++k) {
    const imd::ImdTrack& t = file.tracks[k];
    if (!steps.Next("Data of " + Place(t.cylinder, t.head)))
      return {ImdOutcome::Cancelled, {}};
    const std::uint32_t track = std::uint32_t{t.cylinder} * heads + t.head;
    for (const imd::ImdSector& s : t.sectors) {
      if (!imd::ImdRecordHasData(s.type)) {
        ++r.leftOut;
        continue;
      }
      std::uint8_t n = 0;
      while (n < 7 && SizeOf(static_cast<std::uint8_t>(n + 1)) <= s.size) ++n;
      const auto slot = SlotOf(first[k], s.record, n, g);
      if (!slot) {
        ++r.unreachable;
        continue;
      }
      std::fill(buffer.begin(), buffer.end(), std::uint8_t{0});
      std::copy(s.data.begin(), s.data.end(), buffer.begin());
      const DeviceResult w = drive.WriteAt(SlotOffset(g, track, *slot), buffer.data(), g.BytesPerSector);
      if (!w.ok && !IsMediumError(w.error))
        return Ending{ImdOutcome::Failed,
                      std::string(driver::SessionStatusText(driver::SessionStatus::WriteFailed)) +
                          " " + SystemText(w.error)};
      if (!w.ok || w.done < g.BytesPerSector) {
        ++failed;
        continue;
      }
      ++r.sectors;
      if (imd::ImdRecordDeleted(s.type) || imd::ImdRecordDataError(s.type)) ++marked;
    }
    ++r.tracks;
  }

  if (failed)
    return Ending{ImdOutcome::Failed,
                  Count(failed, "sector", "sectors") + " of the image could not be written."};
  std::string warnings;
  auto warn = [&](const std::string& line) { warnings += (warnings.empty() ? "" : "\n") + line; };
  if (r.leftOut)
    warn(Count(r.leftOut, "sector", "sectors") + " of the image " +
         (r.leftOut == 1 ? "holds" : "hold") + " no data; the disk keeps what it held there.");
  if (r.unreachable)
    warn(Count(r.unreachable, "sector lies", "sectors lie") +
         " where the format's places do not reach and " + (r.unreachable == 1 ? "was" : "were") +
         " not written.");
  if (marked)
    warn(Count(marked, "sector was", "sectors were") +
         " marked deleted or bad in the image and " +
         (marked == 1 ? "is written as an ordinary sector." : "are written as ordinary sectors."));
  return Ending{warnings.empty() ? ImdOutcome::Succeeded : ImdOutcome::CompletedWithWarnings,
                warnings};
}

}  // namespace

ImdResult ReadImdFromDrive(const ImdJob& job) {
  ImdResult r;
  const Ending ending = ReadInto(job, r);
  return Finish(job, formats::Operation::Read, r, ending);
}

ImdResult WriteImdToDrive(const ImdJob& job) {
  ImdResult r;
  const Ending ending = WriteFrom(job, r);
  return Finish(job, formats::Operation::Write, r, ending);
}

}  // namespace sx::rescue
