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
#include "platform/file_names.h"
#include "platform/replacing_file.h"
#include "platform/whole_file.h"

namespace sx::rescue {
namespace {

using Outcome = formats::TransferOutcome;

// Code 0 is 128 bytes, 2 is 512 and 7 is 16384. The mask bounds the shift, so an ID with code 8 is
// taken as 0.
std::size_t SizeOf(std::uint8_t sizeCode) { return std::size_t{128} << (sizeCode & 7); }

// The size code of a data field of `size` bytes: the largest that fits.
std::uint8_t SizeCodeOf(std::size_t size) {
  // 512 gives 2, and so does 600, because code 3 would need 1024. A size below 128 still gives 0.
  std::uint8_t n = 0;
  while (n < 7 && SizeOf(static_cast<std::uint8_t>(n + 1)) <= size) ++n;
  return n;
}

std::string Place(unsigned cylinder, unsigned head) {
  return "cylinder " + std::to_string(cylinder) + " head " + std::to_string(head);
}

std::string Count(std::uint32_t n, const char* one, const char* many) {
  return std::to_string(n) + " " + (n == 1 ? one : many);
}

// The ImageDisk mode of a controller setting; nothing for what ImageDisk
// cannot hold (1 Mbit/s, GCR).
std::optional<std::uint8_t> ModeOf(const MediaConstants& c) {
  using platform::floppy::DataRate;
  using platform::floppy::Encoding;
  const bool rateHeld =
      c.dataRate == DataRate::k500 || c.dataRate == DataRate::k300 || c.dataRate == DataRate::k250;
  if (!rateHeld || (c.encoding != Encoding::FM && c.encoding != Encoding::MFM)) return std::nullopt;
  return imd::ImdModeOf(static_cast<std::uint8_t>(CodeOf(c.dataRate)), c.encoding == Encoding::MFM);
}

// The driver's sector IDs of tracks at a chosen mode: the format's own
// setting, changed only for a track that needs another and put back after.
class IdReader {
 public:
  // The drive is kept by reference and must outlive the reader; the format's setting is copied, so
  // it can be put back at any time.
  IdReader(HeldDrive& drive, const MediaConstants& format) : drive_(drive), format_(format) {}

  std::vector<SectorId> At(std::uint8_t cylinder, std::uint8_t head, std::uint8_t mode) {
    const bool other = ModeOf(format_) != mode;
    if (other) {
      MediaConstants c = format_;
      // ImageDisk's rate codes are the controller's.
      c.dataRate = static_cast<platform::floppy::DataRate>(imd::ImdModeRateCode(mode));
      c.encoding = imd::ImdModeMfm(mode) ? platform::floppy::Encoding::MFM
                                         : platform::floppy::Encoding::FM;
      if (!drive_.SetConstants(c)) return {};
    }
    std::vector<SectorId> ids = drive_.SectorIds(cylinder, head);
    if (other) drive_.SetConstants(format_);
    return ids;
  }

  // The format's mode first, then the others, MFM before FM at each rate.
  std::vector<SectorId> Find(std::uint8_t cylinder, std::uint8_t head, std::uint8_t& mode) {
    // The dereference relies on Open having refused formats for which ModeOf gives nothing.
    std::vector<std::uint8_t> modes{*ModeOf(format_)};
    // If the format uses MFM at rate 1, the order is rate 1 MFM, rate 0 MFM, rate 0 FM, rate 1 FM,
    // rate 2 MFM, rate 2 FM. The format's own mode is skipped here, so it is not tried twice.
    for (std::uint8_t rate = 0; rate < 3; ++rate)
      for (bool mfm : {true, false})
        if (imd::ImdModeOf(rate, mfm) != modes.front()) modes.push_back(imd::ImdModeOf(rate, mfm));
    for (std::uint8_t m : modes) {
      std::vector<SectorId> ids = At(cylinder, head, m);
      if (!ids.empty()) {
        // Set only on success: when no mode answers, the caller's value stays as it was and the
        // empty list is what counts.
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
  // `steps` has to match the number of Next calls planned, as each call moves the bar by one. The
  // job is held by reference and must outlive this object.
  Steps(const ImdJob& job, formats::Operation op, int steps) : job_(job), op_(op) {
    ui::ProgressOptions window;
    window.title = Title();
    window.message = formats::kProgressStartMessage;
    window.maximum = steps;
    window.parent = ui::Parent::None();
    progress_ = ui::Current().OpenProgress(window);
  }
  // Closing in the destructor covers early returns as well, so the window is gone before Finish
  // shows its box.
  ~Steps() { progress_->Close(); }

  std::string Title() const {
    return std::string(formats::ProgressiveWord(op_)) + " Floppy Disk " + job_.drive.driveName;
  }

  // False when the user stopped the work.
  bool Next(const std::string& message) {
    // Pending events are handled first so that a press of the stop button is seen by the test
    // below.
    progress_->ProcessEvents();
    if (progress_->Update(done_++, message) && !progress_->StopPressed()) return true;
    // A stop request is not final: if the user does not confirm it, the window resumes and the
    // work goes on with the same step.
    if (formats::ConfirmStop(Title(), job_.parent)) return false;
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
  Outcome outcome;
  std::string text;
};

// What the user should know of work that did not fail: one line a thing.
class Warnings {
 public:
  void Add(std::uint32_t count, const std::string& line) {
    // A count of 0 adds nothing, so callers can pass every possible warning unconditionally. The
    // line break goes before each line but the first, leaving none at the end.
    if (count > 0) text_ += (text_.empty() ? "" : "\n") + line;
  }
  Ending End() const {
    return {text_.empty() ? Outcome::Succeeded : Outcome::CompletedWithWarnings, text_};
  }

 private:
  std::string text_;
};

// The one box the work ends with, once the drive and the progress window
// are closed.
ImdResult Finish(const ImdJob& job, formats::Operation op, ImdResult& r, const Ending& ending) {
  const std::string word = formats::ProgressiveWord(op);
  const Outcome outcome = ending.outcome;
  const std::string& text = ending.text;
  r.outcome = outcome;
  // A reference into the result, so the box shown is also the one the caller gets back in
  // finalMessage.
  ui::MessageBox& box = r.finalMessage;
  box.parent = job.parent;
  switch (outcome) {
    case Outcome::Failed:
      box.caption = word + " Failed";
      box.text = text + formats::kAbandonedTail;
      box.icon = ui::Icon::Error;
      break;
    case Outcome::CompletedWithWarnings:
      box.caption = word + " Completed with Warnings";
      box.text = text + formats::kWarningTail;
      box.icon = ui::Icon::Exclamation;
      break;
    case Outcome::Succeeded:
      box.caption = job.caption;
      box.text = word + " completed successfully.";
      box.icon = ui::Icon::Information;
      box.centre = true;
      break;
    case Outcome::Cancelled:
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
  // Held by pointer because HeldDrive cannot be copied and IdReader keeps a reference to it:
  // moving an Opened leaves the drive at the same address.
  std::unique_ptr<HeldDrive> drive;
  MediaConstants constants;
};

// The order matters: the controller setting is asked through the data handle, which exists only
// after Hold. On each early return the HeldDrive is destroyed, which releases whatever had been
// opened by then.
std::optional<Opened> Open(const ImdJob& job, bool writing, std::string& why) {
  Opened o{std::make_unique<HeldDrive>(job.drive), {}};
  ui::BusyCursor busy;
  if (!o.drive->QueryGeometry()) {
    why = formats::MediaFailureText(o.drive->GeometryError());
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
  // Checked here once, so that later code may take the format's mode as given.
  if (!ModeOf(*c)) {
    why = "An ImageDisk image cannot hold a disk of this format (1 Mbit/s or GCR).";
    return std::nullopt;
  }
  o.constants = *c;
  return o;
}

std::string ImageComment(const ImdJob& job, const DISK_GEOMETRY& g) {
  return job.program + " read drive " + job.drive.driveName + " on " +
         imd::ImdDateText(std::time(nullptr)) + ": " +
         formats::FormatDescriptionAt(g, job.drive.nameIndex) + "\r\n";
}

// Where the format keeps the sector with ID (R, N) on a track whose first
// place carries R `first`: its index among the track's places; nothing when
// no place of the format reaches it.
std::optional<std::uint32_t> SlotOf(int first, std::uint8_t record, std::uint8_t sizeCode,
                                    const DISK_GEOMETRY& g) {
  // With first 1 and nine sectors per track, record 9 gets slot 8, while record 10 would get slot
  // 9 and is refused. A first of -1 marks a track without IDs. A sector larger than the format's
  // place is refused too, since it would run into the next place; a smaller one is accepted.
  const int slot = int{record} - first;
  if (first < 0 || slot < 0 || static_cast<std::uint32_t>(slot) >= g.SectorsPerTrack ||
      SizeOf(sizeCode) > g.BytesPerSector)
    return std::nullopt;
  return static_cast<std::uint32_t>(slot);
}

std::uint64_t SlotOffset(const DISK_GEOMETRY& g, std::uint32_t track, std::uint32_t slot) {
  // With 9 sectors of 512 bytes, track 3 and slot 4 give (27 + 4) * 512 = 15872. The first factor
  // is widened so that the whole product is computed in 64 bits.
  return (std::uint64_t{track} * g.SectorsPerTrack + slot) * g.BytesPerSector;
}

// Builds the track's description from its IDs alone, with no data yet. The list must not be empty,
// because its first ID sets the size compared against; ReadInto skips blank tracks before calling
// this.
imd::ImdTrack TrackOf(unsigned cylinder, unsigned head, std::uint8_t mode,
                      const std::vector<SectorId>& ids) {
  imd::ImdTrack t;
  t.mode = mode;
  t.cylinder = static_cast<std::uint8_t>(cylinder);
  t.head = static_cast<std::uint8_t>(head);
  const std::uint8_t n = ids.front().sizeCode;
  // One code serves the whole track only if all its sectors share it and it is at most 6. Codes 2,
  // 2, 1 therefore lead to the size table, and so does a track made up of code 7.
  const bool uniform = n <= 6 && std::all_of(ids.begin(), ids.end(),
                                             [&](const SectorId& id) { return id.sizeCode == n; });
  t.sizeCode = uniform ? n : imd::kImdSizeTable;
  for (const SectorId& id : ids) {
    imd::ImdSector s;
    s.record = id.sector;
    s.cylinder = id.cylinder;
    s.head = id.head;
    s.size = static_cast<std::uint16_t>(SizeOf(id.sizeCode));
    // Stays so unless ReadTrackData gets the data, so a skipped sector needs no further marking
    // there.
    s.type = imd::ImdRecord::Unavailable;
    // A map is needed as soon as one ID names a cylinder or head other than the track's physical
    // place.
    t.cylinderMap |= id.cylinder != t.cylinder;
    t.headMap |= id.head != t.head;
    t.sectors.push_back(s);
  }
  return t;
}

// Puts the image's tracks into the form FirstRecords takes, so that reading and writing derive the
// places by the same rule. The order is kept: entry k belongs to track k.
std::vector<TrackIds> IdsOf(const std::vector<imd::ImdTrack>& tracks) {
  std::vector<TrackIds> out;
  for (const imd::ImdTrack& t : tracks) {
    TrackIds ids{t.head, t.mode, {}, {}};
    for (const imd::ImdSector& s : t.sectors) {
      ids.records.push_back(s.record);
      ids.sizeCodes.push_back(SizeCodeOf(s.size));
    }
    out.push_back(std::move(ids));
  }
  return out;
}

}  // namespace

// Works out, for each track, the record number of its first place, or -1 for a track without IDs.
// Tracks with the same head, mode and main sector size vote with their lowest number, and the most
// frequent one becomes usual for the group. If most tracks start at 1 and one shows 2 as its
// lowest because sector 1 was not found, min(2, 1) still gives 1, so its sector 2 stays in the
// second place.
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
    // Codes 2, 2, 2, 1 give 2. On a tie the smaller code wins, because the map is ordered and
    // max_element returns the first of equal maxima.
    const std::uint8_t n = std::max_element(sizes.begin(), sizes.end(), [](auto& a, auto& b) {
                             return a.second < b.second;
                           })->first;
    // One above the largest 8-bit record number. It is always replaced, since at least one sector
    // has size code n.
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
    // A tie between two starting numbers goes to the lower one, again through the map's order.
    const int usual = std::max_element(counts.begin(), counts.end(), [](auto& a, auto& b) {
                        return a.second < b.second;
                      })->first;
    // The smaller value wins so that no sector of the main size falls before the first place: a
    // track starting at 0 in a group that usually starts at 1 keeps 0.
    first[t] = std::min(own[t], usual);
  }
  return first;
}

namespace {

std::string DriveFailed(driver::SessionStatus status, std::uint32_t error) {
  return std::string(driver::SessionStatusText(status)) + " " + formats::SystemErrorText(error);
}

// The drive held for one image, read or written, under its progress window.
struct Work {
  // Job, result and drive are references, so a Work must not outlive them. Steps is the last
  // member and is destroyed first, which closes the progress window while the drive is still held.
  const ImdJob& job;
  ImdResult& r;
  HeldDrive& drive;
  DISK_GEOMETRY g;
  IdReader reader;
  Steps steps;

  std::uint32_t Heads() const { return g.TracksPerCylinder; }
};

// Every track's IDs, at the mode it answers to.
std::optional<Ending> ReadAllIds(Work& w, std::vector<std::vector<SectorId>>& ids,
                                 std::vector<TrackIds>& shapes) {
  for (std::uint32_t t = 0; t < ids.size(); ++t) {
    const unsigned c = t / w.Heads(), h = t % w.Heads();
    if (!w.steps.Next("Sector IDs of " + Place(c, h))) return Ending{Outcome::Cancelled, {}};
    shapes[t].head = static_cast<std::uint8_t>(h);
    ids[t] = w.reader.Find(static_cast<std::uint8_t>(c), static_cast<std::uint8_t>(h), shapes[t].mode);
    // A driver that reads no IDs would give an image without a track.
    if (const std::uint32_t error = w.drive.NoSectorIdsError())
      return Ending{Outcome::Failed, formats::SystemErrorText(error)};
    for (const SectorId& id : ids[t]) {
      shapes[t].records.push_back(id.sector);
      shapes[t].sizeCodes.push_back(id.sizeCode);
    }
  }
  return std::nullopt;
}

// The data of the sectors of `track` (disk track `t`) at the drive's pace:
// `ids` give the places round the track, the next ID under the head where
// to start; false when the track goes sector by sector in ID order.
bool ReadPacedTrackData(Work& w, std::uint32_t t, int first, const std::vector<SectorId>& ids,
                        imd::ImdTrack& track, std::optional<Ending>& ending) {
  if (!w.drive.Paced()) return false;
  const std::uint32_t bps = w.g.BytesPerSector;
  driver::TrackRound round(ids.size(), -1);
  std::vector<int> records(ids.size());
  std::vector<bool> taken(w.g.SectorsPerTrack, false);
  for (std::size_t k = 0; k < ids.size(); ++k) {
    records[k] = ids[k].sector;
    const auto slot = SlotOf(first, ids[k].sector, ids[k].sizeCode, w.g);
    if (slot && *slot < taken.size() && !taken[*slot]) {
      taken[*slot] = true;
      round[k] = static_cast<int>(*slot);
    }
  }
  const unsigned c = t / w.Heads(), h = t % w.Heads();
  std::optional<std::size_t> next =
      w.drive.PlaceAfterNextId(c, h, SizeCodeOf(bps), records);
  if (!next) return false;
  const std::vector<driver::TrackPiece> pieces = driver::PaceRound(round, *next);
  std::vector<std::uint8_t> buffer(std::size_t{bps} * w.g.SectorsPerTrack);
  std::vector<bool> read(w.g.SectorsPerTrack, false);
  DeviceResult failure;
  if (!w.drive.ReadPieces(t, pieces, buffer.data(), true, read, failure)) {
    ending = Ending{Outcome::Failed, DriveFailed(driver::SessionStatus::ReadFailed, failure.error)};
    return true;
  }
  for (std::size_t k = 0; k < ids.size(); ++k) {
    const auto slot = SlotOf(first, ids[k].sector, ids[k].sizeCode, w.g);
    if (!slot) {
      ++w.r.unreachable;
      continue;
    }
    imd::ImdSector& s = track.sectors[k];
    if (*slot >= read.size() || !read[*slot] || s.size > bps) {
      ++w.r.unreadable;
      continue;
    }
    const auto from = buffer.begin() + static_cast<std::ptrdiff_t>(std::size_t{*slot} * bps);
    s.data.assign(from, from + s.size);
    s.type = imd::ImdRecordFor(false, false, imd::ImdCompressible(s.data));
    ++w.r.sectors;
  }
  return true;
}

// The data of each sector of `track` (disk track `t`) from its place.
std::optional<Ending> ReadTrackData(Work& w, std::uint32_t t, int first,
                                    const std::vector<SectorId>& ids, imd::ImdTrack& track) {
  std::optional<Ending> ending;
  if (ReadPacedTrackData(w, t, first, ids, track, ending)) return ending;
  std::vector<std::uint8_t> buffer(w.g.BytesPerSector);
  for (std::size_t k = 0; k < ids.size(); ++k) {
    imd::ImdSector& s = track.sectors[k];
    const auto slot = SlotOf(first, ids[k].sector, ids[k].sizeCode, w.g);
    if (!slot) {
      ++w.r.unreachable;
      continue;
    }
    const DeviceResult read =
        w.drive.ReadAt(SlotOffset(w.g, t, *slot), buffer.data(), w.g.BytesPerSector);
    if (!read.ok && !IsMediumError(read.error))
      return Ending{Outcome::Failed, DriveFailed(driver::SessionStatus::ReadFailed, read.error)};
    if (!read.ok || read.done < s.size) {
      ++w.r.unreadable;
      continue;
    }
    s.data.assign(buffer.begin(), buffer.begin() + s.size);
    s.type = imd::ImdRecordFor(false, false, imd::ImdCompressible(s.data));
    ++w.r.sectors;
  }
  return std::nullopt;
}

std::optional<Ending> SaveImage(const ImdJob& job, const imd::ImdFile& file) {
  const std::string& path = job.fileName;
  std::string error;
  try {
    const std::vector<std::uint8_t> bytes =
        job.encode ? job.encode(file) : imd::SerializeImd(file, path);
    const platform::Status done = platform::ReplaceFileWith(path, bytes);
    if (done) return std::nullopt;
    error = path + ": " + done.text();
  } catch (const std::runtime_error& e) {
    return Ending{Outcome::Failed, e.what()};
  }
  return Ending{Outcome::Failed,
                std::string(driver::SessionStatusText(driver::SessionStatus::FileWriteFailed)) +
                    " " + error};
}

// The ImageDisk image goes to its file a piece at a time as the tracks are
// read, so that no more than a track and the bytes waiting to be written are
// held; the file is put in place when the last track is in it, and an
// existing file of the name stays as it was until then (and when the read
// ends any other way).
class ImageStream {
 public:
  ImageStream(const std::string& path, const imd::ImdFile& header)
      : path_(path), writer_(path), header_(header) {}

  std::optional<Ending> Add(const imd::ImdTrack& track) {
    try {
      if (!Begin()) return Failure();
      writer_.Track(track, pending_);
    } catch (const std::runtime_error& e) {
      return Ending{Outcome::Failed, e.what()};
    }
    if (pending_.size() >= kFlushBytes && !Flush()) return Failure();
    return std::nullopt;
  }

  std::optional<Ending> Finish() {
    try {
      if (!Begin()) return Failure();
    } catch (const std::runtime_error& e) {
      return Ending{Outcome::Failed, e.what()};
    }
    if (!Flush() || !file_.Commit()) return Failure();
    return std::nullopt;
  }

 private:
  static constexpr std::size_t kFlushBytes = 65536;

  // The file made and the header in hand, at the first piece.
  bool Begin() {
    if (file_.Open()) return true;
    writer_.Header(header_, pending_);
    return file_.Create(path_, FILE_SHARE_READ);
  }
  bool Flush() {
    auto& io = platform::Io();
    DWORD written = 0;
    const auto size = static_cast<DWORD>(pending_.size());
    if (size == 0) return true;
    if (io.WriteFile(file_.Handle(), pending_.data(), size, &written) == FALSE) return false;
    if (written != size) {
      io.SetLastError(ERROR_HANDLE_DISK_FULL);
      return false;
    }
    pending_.clear();
    return true;
  }
  Ending Failure() const {
    return Ending{Outcome::Failed,
                  std::string(driver::SessionStatusText(driver::SessionStatus::FileWriteFailed)) +
                      " " + path_ + ": " +
                      formats::SystemErrorText(platform::Io().GetLastError())};
  }

  std::string path_;
  imd::ImdWriter writer_;
  const imd::ImdFile& header_;
  platform::ReplacingFile file_;
  std::vector<std::uint8_t> pending_;
};

// None of these counts makes the read a failure: with all three at 0 it succeeded, otherwise it
// completed with warnings, one line for each nonzero count.
Ending ReadEnding(const ImdResult& r) {
  Warnings warnings;
  warnings.Add(r.unreadable, Count(r.unreadable, "sector", "sectors") +
                                 " could not be read; the image records " +
                                 (r.unreadable == 1 ? "it" : "them") + " as unavailable.");
  warnings.Add(r.unreachable, Count(r.unreachable, "sector lies", "sectors lie") +
                                  " where the format's places do not reach; the image records " +
                                  (r.unreachable == 1 ? "it" : "them") + " as unavailable.");
  warnings.Add(r.blankTracks, Count(r.blankTracks, "track carries", "tracks carry") +
                                  " no sector IDs and " + (r.blankTracks == 1 ? "is" : "are") +
                                  " left out.");
  return warnings.End();
}

Ending ReadInto(const ImdJob& job, ImdResult& r) {
  std::string why;
  auto opened = Open(job, false, why);
  if (!opened) return Ending{Outcome::Failed, why};
  const DISK_GEOMETRY g = opened->drive->Geometry();
  const std::uint32_t tracks = formats::TrackCount(g);
  Work w{job, r, *opened->drive, g, IdReader(*opened->drive, opened->constants),
         Steps(job, formats::Operation::Read, static_cast<int>(2 * tracks))};

  // The IDs of every track first: how the format numbers a track follows
  // from its like tracks.
  std::vector<std::vector<SectorId>> ids(tracks);
  std::vector<TrackIds> shapes(tracks);
  if (auto end = ReadAllIds(w, ids, shapes)) return *end;
  const std::vector<int> first = FirstRecords(shapes);

  imd::ImdFile file;
  file.signature = imd::ImdSignature(std::time(nullptr));
  file.comment = ImageComment(job, g);
  // An ImageDisk file is written as it is read; another kind is encoded whole.
  std::optional<ImageStream> stream;
  if (!job.encode) stream.emplace(job.fileName, file);
  for (std::uint32_t t = 0; t < tracks; ++t) {
    const unsigned c = t / w.Heads(), h = t % w.Heads();
    if (!w.steps.Next("Data of " + Place(c, h))) return {Outcome::Cancelled, {}};
    if (ids[t].empty()) {
      ++r.blankTracks;
      continue;
    }
    imd::ImdTrack track = TrackOf(c, h, shapes[t].mode, ids[t]);
    if (auto end = ReadTrackData(w, t, first[t], ids[t], track)) return *end;
    ++r.tracks;
    if (stream) {
      if (auto end = stream->Add(track)) return *end;
    } else {
      file.tracks.push_back(std::move(track));
    }
  }
  if (auto end = stream ? stream->Finish() : SaveImage(job, file)) return *end;
  return ReadEnding(r);
}

std::optional<imd::ImdFile> LoadImage(const std::string& path, std::string& why) {
  // A larger file, or a device without end, is not read whole.
  const platform::Result<std::string> bytes = platform::ReadWholeFile(path, imd::kImdMaxFileBytes);
  if (bytes.code() == platform::kFileTooLarge) {
    why = path + ": too large for an ImageDisk file (more than " +
          std::to_string(imd::kImdMaxFileBytes) + " bytes)";
    return std::nullopt;
  }
  if (!bytes) {
    why = std::string(driver::SessionStatusText(driver::SessionStatus::CannotAccessFile));
    return std::nullopt;
  }
  try {
    return imd::ParseImd(
        std::span(reinterpret_cast<const std::uint8_t*>(bytes->data()), bytes->size()), path);
  } catch (const imd::ImdError& e) {
    why = e.what();
    return std::nullopt;
  }
}

// Nothing is written before every track of the disk is seen to carry the
// image's sectors: a disk in another format would be spoilt for nothing.
std::optional<Ending> CheckDiskCarries(Work& w, const imd::ImdFile& file) {
  for (const imd::ImdTrack& t : file.tracks) {
    if (!w.steps.Next("Sector IDs of " + Place(t.cylinder, t.head)))
      return Ending{Outcome::Cancelled, {}};
    // Tested before the driver is asked for IDs, since the image may name a track outside the
    // disk's geometry.
    if (t.cylinder >= w.g.Cylinders.QuadPart || t.head >= w.Heads())
      return Ending{Outcome::Failed, "The image has " + Place(t.cylinder, t.head) +
                                         ", which the disk in drive " + w.job.drive.driveName +
                                         " has not (" + formats::GeometryText(w.g) + ")."};
    // Asks only at the mode the image records. A disk track in another mode shows no IDs there and
    // is reported as lacking the sector.
    const std::vector<SectorId> found = w.reader.At(t.cylinder, t.head, t.mode);
    for (const imd::ImdSector& s : t.sectors) {
      const bool there = std::any_of(found.begin(), found.end(), [&](const SectorId& id) {
        // Record number and size must match; the cylinder and head inside the ID are not compared.
        // Sectors without data in the image must be present as well.
        return id.sector == s.record && SizeOf(id.sizeCode) == s.size;
      });
      if (!there)
        return Ending{Outcome::Failed,
                      Place(t.cylinder, t.head) + " of the disk in drive " + w.job.drive.driveName +
                          " does not carry sector " + std::to_string(s.record) +
                          " of the image: format the disk in the image's format first."};
    }
  }
  return std::nullopt;
}

// Every record of `t` that holds data, at its place; `failed` counts the
// sectors the disk would not take, `marked` those written without the mark
// the image gives them.
std::optional<Ending> WriteTrack(Work& w, const imd::ImdTrack& t, int first, std::uint32_t& failed,
                                 std::uint32_t& marked) {
  // Computed from the image's own cylinder and head, not from its position in the file, because an
  // image may leave tracks out. With two heads, cylinder 3 head 1 is track 7.
  const std::uint32_t track = std::uint32_t{t.cylinder} * w.Heads() + t.head;
  std::vector<std::uint8_t> buffer(w.g.BytesPerSector);
  for (const imd::ImdSector& s : t.sectors) {
    if (!imd::ImdRecordHasData(s.type)) {
      ++w.r.leftOut;
      continue;
    }
    const auto slot = SlotOf(first, s.record, SizeCodeOf(s.size), w.g);
    if (!slot) {
      ++w.r.unreachable;
      continue;
    }
    // The buffer is reused, so it is cleared each time: a sector shorter than its place is
    // followed by zeros, not by bytes of the sector before it. SlotOf has already refused sizes
    // above the place.
    std::fill(buffer.begin(), buffer.end(), std::uint8_t{0});
    std::copy(s.data.begin(), s.data.end(), buffer.begin());
    const DeviceResult written =
        w.drive.WriteAt(SlotOffset(w.g, track, *slot), buffer.data(), w.g.BytesPerSector);
    if (!written.ok && !IsMediumError(written.error))
      return Ending{Outcome::Failed, DriveFailed(driver::SessionStatus::WriteFailed, written.error)};
    // A partial write counts as failed. The loop still goes on, so that the rest of the image
    // reaches the disk and the final message can give the full number.
    if (!written.ok || written.done < w.g.BytesPerSector) {
      ++failed;
      continue;
    }
    ++w.r.sectors;
    // Reached only by sectors really written, so a marked sector that failed is not reported
    // twice.
    if (imd::ImdRecordDeleted(s.type) || imd::ImdRecordDataError(s.type)) ++marked;
  }
  return std::nullopt;
}

Ending WriteEnding(const ImdResult& r, std::uint32_t failed, std::uint32_t marked) {
  // One failed sector makes the whole write a failure, and the warnings are then not shown.
  if (failed)
    return Ending{Outcome::Failed,
                  Count(failed, "sector", "sectors") + " of the image could not be written."};
  Warnings warnings;
  warnings.Add(r.leftOut, Count(r.leftOut, "sector", "sectors") + " of the image " +
                              (r.leftOut == 1 ? "holds" : "hold") +
                              " no data; the disk keeps what it held there.");
  warnings.Add(r.unreachable, Count(r.unreachable, "sector lies", "sectors lie") +
                                  " where the format's places do not reach and " +
                                  (r.unreachable == 1 ? "was" : "were") + " not written.");
  warnings.Add(marked, Count(marked, "sector was", "sectors were") +
                           " marked deleted or bad in the image and " +
                           (marked == 1 ? "is written as an ordinary sector."
                                        : "are written as ordinary sectors."));
  return warnings.End();
}

Ending WriteFrom(const ImdJob& job, ImdResult& r) {
  std::string why;
  const auto file = job.image ? std::optional<imd::ImdFile>(*job.image) : LoadImage(job.fileName, why);
  if (!file) return Ending{Outcome::Failed, why};
  auto opened = Open(job, true, why);
  if (!opened) return Ending{Outcome::Failed, why};
  Work w{job, r, *opened->drive, opened->drive->Geometry(),
         IdReader(*opened->drive, opened->constants),
         Steps(job, formats::Operation::Write, static_cast<int>(2 * file->tracks.size()))};
  if (auto end = CheckDiskCarries(w, *file)) return *end;

  const std::vector<int> first = FirstRecords(IdsOf(file->tracks));
  std::uint32_t failed = 0, marked = 0;
  for (std::size_t k = 0; k < file->tracks.size(); ++k) {
    const imd::ImdTrack& t = file->tracks[k];
    if (!w.steps.Next("Data of " + Place(t.cylinder, t.head))) return {Outcome::Cancelled, {}};
    if (auto end = WriteTrack(w, t, first[k], failed, marked)) return *end;
    ++r.tracks;
  }
  return WriteEnding(r, failed, marked);
}

}  // namespace

ImdResult ReadImdFromDrive(const ImdJob& job) {
  ImdResult r;
  // The drive and the progress window live inside ReadInto and are gone when it returns, so Finish
  // shows its box with the drive already unlocked. The Ending owns its text and survives them.
  const Ending ending = ReadInto(job, r);
  return Finish(job, formats::Operation::Read, r, ending);
}

ImdResult WriteImdToDrive(const ImdJob& job) {
  ImdResult r;
  // The counters in r are filled along the way and stay there after a failure or a stop, so the
  // caller can see how far the write came.
  const Ending ending = WriteFrom(job, r);
  return Finish(job, formats::Operation::Write, r, ending);
}

}  // namespace sx::rescue
