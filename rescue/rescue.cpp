/*
 * Reads a floppy into an image file over one or more runs, guided by a map that records the state
 * of every sector. Run first lets Prepare pair map, image and drive, then repeats Pass, which
 * hands each track with work left to Track. Track reads into the shared one-track buffer, puts the
 * bytes into the image and last saves the map, so the saved map does not claim a sector the image
 * has not been given. A step that returns false has set the outcome in result_ beforehand and ends
 * the run. A separate function turns a map into a summary text.
 */
#include "rescue/rescue.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>
#include <vector>

#include "driver/requests.h"
#include "formats/catalog.h"
#include "formats/transfer.h"
#include "platform/device_io.h"
#include "platform/file_names.h"

namespace sx::rescue {
namespace {

namespace fs = std::filesystem;
using platform::Io;

constexpr std::uint8_t kUnreadFill = 0xFF;  // as a marked bad sector reads in an image

bool Exists(const std::string& path) {
  std::error_code ec;
  return fs::exists(platform::FsPath(path), ec);
}

// Two spellings of one path, or two hard links to one file, are caught by equivalent, which
// compares the files and not their names. It is asked when both exist, as it reports an error for
// a missing one.
bool SameFile(const std::string& a, const std::string& b) {
  std::error_code ec;
  return a == b || (Exists(a) && Exists(b) && fs::equivalent(platform::FsPath(a), platform::FsPath(b), ec));
}

// The image file through the platform layer, closed on leaving.
class ImageFile {
 public:
  ~ImageFile() {
    if (h_) Io().CloseHandle(h_);
  }
  // A fresh image is made with CREATE_NEW, which fails when the file has turned up since Prepare
  // looked, so nothing is overwritten; a resumed one is opened as it is, neither made nor cut to
  // zero length. h_ is set after both failure values are ruled out, so the destructor closes real
  // handles alone.
  bool Open(const std::string& path, bool fresh) {
    HANDLE h = Io().CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ,
                                fresh ? CREATE_NEW : OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL);
    if (h == nullptr || h == INVALID_HANDLE_VALUE) return false;
    h_ = h;
    return true;
  }
  HANDLE Handle() const { return h_; }
  // 0xFFFFFFFF is both the failure value and a possible low half: offset 0x1FFFFFFFF goes in as
  // high 1, low 0xFFFFFFFF, and comes back the same. So the last error is cleared first and
  // decides afterwards.
  bool Seek(std::uint64_t offset) {
    LONG high = static_cast<LONG>(offset >> 32);
    Io().SetLastError(ERROR_SUCCESS);
    const DWORD low =
        Io().SetFilePointer(h_, static_cast<LONG>(offset & 0xFFFFFFFFu), &high, FILE_BEGIN);
    return low != INVALID_SET_FILE_POINTER || Io().GetLastError() == ERROR_SUCCESS;
  }
  std::uint64_t Size() {
    LONG high = 0;
    Io().SetLastError(ERROR_SUCCESS);
    const DWORD low = Io().SetFilePointer(h_, 0, &high, FILE_END);
    if (low == INVALID_SET_FILE_POINTER && Io().GetLastError() != ERROR_SUCCESS) return 0;
    return (std::uint64_t{static_cast<DWORD>(high)} << 32) | low;
  }
  bool ReadAt(std::uint64_t offset, std::uint8_t* bytes, std::uint32_t size) {
    DWORD read = 0;
    return Seek(offset) && Io().ReadFile(h_, bytes, size, &read) != FALSE && read == size;
  }
  bool WriteAt(std::uint64_t offset, const std::uint8_t* bytes, std::uint32_t size) {
    DWORD written = 0;
    return Seek(offset) && Io().WriteFile(h_, bytes, size, &written) != FALSE && written == size;
  }

 private:
  HANDLE h_ = nullptr;
};

class Rescue {
 public:
  explicit Rescue(const RescueJob& job) : job_(job), drive_(job.drive) {}

  // The outcome starts out as Failed and is settled here when no step ended the run; otherwise
  // Fail or the stop in Pass has set it. With passes at 0 nothing is read and the outcome comes
  // straight from the map. The map goes into the result on every path, after a failure too.
  RescueResult Run() {
    if (Prepare()) {
      Show();
      bool goOn = true;
      for (unsigned pass = 1; pass <= job_.passes && !map_.Done() && goOn; ++pass) {
        goOn = Pass(pass);
        Show();
      }
      if (goOn) result_.outcome = map_.Done() ? RescueOutcome::AllGood : RescueOutcome::SomeRemain;
    }
    result_.map = map_;
    return result_;
  }

 private:
  void Show() const {
    if (job_.afterPass) job_.afterPass(map_);
  }

  bool Fail(const std::string& why) {
    result_.outcome = RescueOutcome::Failed;
    result_.failure = why;
    return false;
  }

  // The map and the image as a pair, and the drive held in the map's format.
  bool Prepare() {
    // Tested before any file is opened: saving the map replaces the whole file at its path, which
    // would wipe out an image of the same name.
    if (SameFile(job_.imageFile, job_.mapFile))
      return Fail("the map cannot be the image file itself: name a map file of its own");
    const bool resuming = Exists(job_.mapFile);
    std::string error;
    // The map file alone decides whether this run resumes. With a map, good sectors need their
    // image to be there; without one, an existing image is refused, since nothing tells which of
    // its sectors hold data.
    if (resuming) {
      if (!LoadRescueMap(job_.mapFile, map_, error)) return Fail("the map " + error);
      if (map_.Counts().good > 0 && !Exists(job_.imageFile))
        return Fail("the map " + job_.mapFile + " says sectors were read into " + job_.imageFile +
                    ", which is not there: name the image the map belongs to");
    } else if (Exists(job_.imageFile)) {
      return Fail(job_.imageFile + " exists and has no map " + job_.mapFile +
                  ": name its map, or another image, so that nothing is overwritten");
    }

    ui::BusyCursor busy;
    if (!drive_.QueryGeometry()) return Fail(formats::MediaFailureText(drive_.GeometryError()));
    const DISK_GEOMETRY& g = drive_.Geometry();
    if (formats::GeometryText(g) != formats::GeometryText(job_.drive.geometry) &&
        job_.drive.FormatId() != formats::CustomFormat)
      return Fail("the disk in drive " + job_.drive.driveName + " is " + formats::GeometryText(g) +
                  ", not " + formats::GeometryText(job_.drive.geometry) + " as its format says");
    geometry_ = g;
    // Past this point the map has an entry for each track and sector of geometry_, whether loaded
    // or new; Good, Track and the checks index it without testing bounds.
    if (resuming) {
      if (const std::string why = MapMismatch(map_, g, job_.layout.Type()); !why.empty())
        return Fail(why + ": rescue with the map's format and layout, or start another map");
    } else {
      map_ = NewRescueMap(g, job_.drive.nameIndex, job_.layout);
    }
    // The drive is held before the image is opened, so that a drive that cannot be held leaves no
    // new empty image behind, which the next run would refuse for want of a map.
    if (!drive_.Hold(false)) return Fail(drive_.StatusText());
    if (!image_.Open(job_.imageFile, !resuming))
      return Fail(job_.imageFile + ": " + driver::SystemErrorString());
    bytesPerSector_ = g.BytesPerSector;
    sectors_ = g.SectorsPerTrack;
    track_.resize(std::size_t{bytesPerSector_} * sectors_);
    // A map trusted over its image or its disk would call a mixed image good.
    if (resuming && map_.Counts().good > 0 && (!CheckImage() || !CheckDisk())) return false;
    // By now CheckImage has filled in the sums of an older map, or there are no good sectors to
    // sum, so the map can be written with sums. Saving it ahead of the first read shows at once
    // whether its file can be written.
    map_.summed = true;
    if (!SaveRescueMap(job_.mapFile, map_, error)) return Fail(error);
    return true;
  }

  bool Good(std::uint32_t t, std::uint32_t s) const {
    return map_.tracks[t][s].state == SectorState::Good;
  }
  bool HasGood(std::uint32_t t) const {
    for (std::uint32_t s = 0; s < sectors_; ++s)
      if (Good(t, s)) return true;
    return false;
  }
  std::optional<formats::SectorPlace> Place(std::uint32_t t, std::uint32_t s) const {
    return formats::SectorPlaceIn(geometry_, job_.layout.Type(), t, s);
  }
  std::string TrackText(std::uint32_t t) const {
    const std::uint32_t heads = geometry_.TracksPerCylinder;
    return "cylinder " + std::to_string(t / heads) + " head " + std::to_string(t % heads);
  }

  // The image is long enough for every good sector and holds what the map
  // summed of it; a map of version 1 takes its sums from the image now.
  bool CheckImage() {
    std::uint64_t need = 0;
    for (std::uint32_t t = 0; t < map_.tracks.size(); ++t)
      for (std::uint32_t s = 0; s < sectors_; ++s)
        if (const auto place = Place(t, s); place && Good(t, s))
          need = std::max(need, place->offset + place->bytes);
    if (const std::uint64_t size = image_.Size(); size < need)
      return Fail(job_.imageFile + " is " + std::to_string(size) + " bytes long, but the map " +
                  job_.mapFile + " has sectors read good into it up to byte " +
                  std::to_string(need) + ": it is not the image the map was made with");
    std::vector<std::uint32_t> differ;
    for (std::uint32_t t = 0; t < map_.tracks.size(); ++t) {
      if (!HasGood(t)) continue;
      const std::uint64_t sum = ImageSum(t);
      // A map without sums takes the image at its word: the sum just made is stored, so the
      // comparison below matches. Such a map is tested by the image's length alone.
      if (!map_.summed) map_.sums[t] = sum;
      if (sum != map_.sums[t]) differ.push_back(t);
    }
    if (differ.empty()) return true;
    std::string which = TrackText(differ.front());
    if (differ.size() > 1) which += " and " + std::to_string(differ.size() - 1) + " more tracks";
    return Fail(job_.imageFile + " does not hold what the map " + job_.mapFile +
                " says was read into it (" + which +
                " differ): name the image the map belongs to, or start another map");
  }

  // What the image holds of track t's good sectors, summed as the map sums it.
  std::uint64_t ImageSum(std::uint32_t t) {
    std::vector<std::uint8_t> bytes(bytesPerSector_);
    std::uint64_t sum = 0;
    for (std::uint32_t s = 0; s < sectors_; ++s) {
      const auto place = Place(t, s);
      if (!place || !Good(t, s)) continue;
      if (!image_.ReadAt(place->offset, bytes.data(), place->bytes)) return ~map_.sums[t];
      sum ^= SectorSum(s, bytes.data(), place->bytes);
    }
    return sum;
  }

  // The disk in the drive is the one the image was read from: the first
  // tracks with good sectors that still read must read as the image has
  // them. --other-disk goes on regardless.
  bool CheckDisk() {
    if (job_.otherDisk) return true;
    std::vector<std::uint8_t> disk(bytesPerSector_), image(bytesPerSector_);
    // Up to four tracks with good sectors are tried; tracks without any do not use up a try. The
    // first one whose good sectors all read decides, for or against the disk.
    int tried = 0;
    for (std::uint32_t t = 0; t < map_.tracks.size() && tried < 4; ++t) {
      if (!HasGood(t)) continue;
      ++tried;
      bool readable = true, same = true;
      for (std::uint32_t s = 0; s < sectors_ && readable; ++s) {
        const auto place = Place(t, s);
        if (!place || !Good(t, s)) continue;
        const DeviceResult r = drive_.ReadAt(SectorOffset(t, s), disk.data(), bytesPerSector_);
        if (!r.ok && !IsMediumError(r.error))
          return Fail(std::string(driver::SessionStatusText(driver::SessionStatus::ReadFailed)) +
                      " " + formats::SystemErrorText(r.error));
        readable = r.ok && r.done == bytesPerSector_;
        // Once a sector differs no more is read from the image, but the disk is read on to the end
        // of the track: should a later sector fail, the track does not count, not even against the
        // disk.
        same = same && image_.ReadAt(place->offset, image.data(), place->bytes) &&
               std::equal(image.begin(), image.begin() + place->bytes, disk.begin());
      }
      if (!readable) continue;
      if (same) return true;
      return Fail("the disk in drive " + job_.drive.driveName + " is not the one the map " +
                  job_.mapFile + " was read from (" + TrackText(t) + " reads otherwise than " +
                  job_.imageFile + " has it): put that disk in, or name --other-disk to go on "
                  "with this one");
    }
    return Fail("the disk in drive " + job_.drive.driveName +
                " cannot be told to be the one the map " + job_.mapFile +
                " was read from: the sectors read good before do not read now; name "
                "--other-disk to go on with it");
  }

  std::string Title(unsigned pass) const {
    return "Rescuing Floppy Disk " + job_.drive.driveName + ", pass " + std::to_string(pass);
  }

  std::string ProgressText(std::uint32_t t) const {
    const MapCounts n = map_.Counts();
    const std::uint32_t heads = geometry_.TracksPerCylinder;
    return "Cylinder " + std::to_string(t / heads) + " head " + std::to_string(t % heads) + ": " +
           std::to_string(n.good) + " of " + std::to_string(n.Kept()) + " sectors good, " +
           std::to_string(n.unreadable) + " unreadable";
  }

  // One pass over the tracks with work left; false when the run ends here.
  bool Pass(unsigned pass) {
    // Fixed before the first read, so a track is visited at most once in a pass however its
    // sectors turn out. One unreadable sector among 18 is enough to list a track; tracks with
    // nothing but good and unkept sectors are left out.
    std::vector<std::uint32_t> work;
    for (std::uint32_t t = 0; t < map_.tracks.size(); ++t)
      if (std::any_of(map_.tracks[t].begin(), map_.tracks[t].end(), [](const SectorEntry& e) {
            return e.state == SectorState::NotTried || e.state == SectorState::Unreadable;
          }))
        work.push_back(t);

    ui::ProgressOptions window;
    window.title = Title(pass);
    window.message = ProgressText(work.empty() ? 0 : work.front());
    window.maximum = static_cast<int>(work.size());
    window.parent = ui::Parent::None();
    auto progress = ui::Current().OpenProgress(window);
    bool goOn = true;
    for (std::size_t i = 0; i < work.size() && goOn; ++i) {
      progress->ProcessEvents();
      // The stop is heeded between tracks, when the last one is already in the image and the saved
      // map. If the user decides against stopping, the window resumes and this same track is read.
      if (!progress->Update(static_cast<int>(i), ProgressText(work[i])) ||
          progress->StopPressed()) {
        if (formats::ConfirmStop(Title(pass), job_.parent)) {
          result_.outcome = RescueOutcome::Stopped;
          goOn = false;
          break;
        }
        progress->Resume();
      }
      goOn = Track(work[i]);
    }
    if (goOn) progress->Update(static_cast<int>(work.size()), ProgressText(work.empty() ? 0 : work.back()));
    progress->Close();
    return goOn;
  }

  // Place on the disk, not in the image: with 18 sectors of 512 bytes, track 3 sector 4 lies at (3
  // * 18 + 4) * 512 = 29696.
  std::uint64_t SectorOffset(std::uint32_t t, std::uint32_t s) const {
    return (std::uint64_t{t} * sectors_ + s) * bytesPerSector_;
  }

  // One read of sector s of track t into its slot of the track buffer:
  // true when it read; false with `driveFailed` when the drive gave up.
  bool ReadSector(std::uint32_t t, std::uint32_t s, bool& driveFailed) {
    SectorEntry& e = map_.tracks[t][s];
    std::uint8_t* slot = track_.data() + std::size_t{s} * bytesPerSector_;
    const DeviceResult r = drive_.ReadAt(SectorOffset(t, s), slot, bytesPerSector_);
    // An error that is not the medium's says nothing about the sector, so its state and count of
    // reads stay as they were.
    if (!r.ok && !IsMediumError(r.error)) {
      driveFailed = true;
      return Fail(std::string(driver::SessionStatusText(driver::SessionStatus::ReadFailed)) + " " + formats::SystemErrorText(r.error));
    }
    ++e.reads;
    if (r.ok && r.done == bytesPerSector_) return true;
    e.state = SectorState::Unreadable;
    // Clears out whatever a failed read left in the slot, since the first Store of a track writes
    // the unreadable slots too.
    std::fill_n(slot, bytesPerSector_, kUnreadFill);
    return false;
  }

  // State and list change together: the map's text goes by the state, while Store and the sums go
  // by the list.
  void MarkGood(std::uint32_t t, std::uint32_t s, std::vector<std::uint32_t>& fresh) {
    map_.tracks[t][s].state = SectorState::Good;
    fresh.push_back(s);
  }

  // The sectors of track t not yet good, read and put in the image, and the
  // map saved; false when the run ends here.
  bool Track(std::uint32_t t) {
    std::vector<SectorEntry>& entries = map_.tracks[t];
    // Kept to undo the marks, as sectors are marked good before the image has them.
    const std::vector<SectorEntry> before = entries;
    const bool firstTime = std::none_of(entries.begin(), entries.end(), [](const SectorEntry& e) {
      return e.state == SectorState::Good || e.state == SectorState::Unreadable;
    });
    std::vector<std::uint32_t> fresh;  // sectors read good now
    bool driveFailed = false;
    if (firstTime) {
      std::fill(track_.begin(), track_.end(), kUnreadFill);
      FirstRead(t, fresh, driveFailed);
    } else {
      Reread(t, fresh, driveFailed);
    }
    // When the drive fails in a reread, the sectors it brought in before that are still stored,
    // summed and saved; the last line then ends the run.
    if (driveFailed && firstTime) {
      entries = before;  // nothing of the track is kept: the next run reads it afresh
      return false;
    }
    // Image first, map second: cut short in between, the next run merely reads the sectors again,
    // while the other order would leave a map claiming bytes the image lacks.
    if (!Store(t, firstTime, fresh)) {
      entries = before;
      return false;
    }
    result_.readGood += static_cast<std::uint32_t>(fresh.size());
    // XOR adds the new sectors to the track's sum without reading the old ones again: the sum of
    // sectors 0 to 15 with that of 16 folded in is what ImageSum finds over all 17. A sector
    // folded in twice would cancel out, but fresh holds sectors that just turned good, each once.
    for (std::uint32_t s : fresh)
      if (const auto place = Place(t, s))
        map_.sums[t] ^= SectorSum(s, track_.data() + std::size_t{s} * bytesPerSector_, place->bytes);
    std::string error;
    if (!SaveRescueMap(job_.mapFile, map_, error)) return Fail(error);
    return !driveFailed;
  }

  // The whole track in one read; when that fails, each sector once.
  void FirstRead(std::uint32_t t, std::vector<std::uint32_t>& fresh, bool& driveFailed) {
    std::vector<SectorEntry>& entries = map_.tracks[t];
    if (const std::vector<driver::TrackPiece> pieces = drive_.PlanTrack(t); !pieces.empty())
      return PacedFirstRead(t, pieces, fresh, driveFailed);
    const DWORD bytes = bytesPerSector_ * sectors_;
    const DeviceResult r = drive_.ReadAt(SectorOffset(t, 0), track_.data(), bytes);
    if (!r.ok && !IsMediumError(r.error)) {
      driveFailed = true;
      Fail(std::string(driver::SessionStatusText(driver::SessionStatus::ReadFailed)) + " " + formats::SystemErrorText(r.error));
      return;
    }
    // Whatever the read brought in whole is good; the rest is read singly.
    const std::uint32_t whole = r.ok ? r.done / bytesPerSector_ : 0;
    for (std::uint32_t s = 0; s < sectors_; ++s) {
      if (entries[s].state == SectorState::NotKept) continue;
      // The read of the whole track counts as one for each kept sector, so one read singly
      // afterwards ends with a count of 2.
      ++entries[s].reads;
      if (s < whole) MarkGood(t, s, fresh);
    }
    if (whole == sectors_) return;
    // With 4700 bytes read of 512-byte sectors, whole is 9: sectors 0 to 8 are good, and the piece
    // of the tenth is wiped as well, as the fill starts at byte 4608.
    std::fill(track_.begin() + std::size_t{whole} * bytesPerSector_, track_.end(), kUnreadFill);
    for (std::uint32_t s = whole; s < sectors_ && !driveFailed; ++s) {
      if (entries[s].state == SectorState::NotKept) continue;
      if (ReadSector(t, s, driveFailed)) MarkGood(t, s, fresh);
    }
  }

  // The first read at the drive's pace: what the pieces brought in is good,
  // the sectors of a piece that failed are read singly.
  void PacedFirstRead(std::uint32_t t, const std::vector<driver::TrackPiece>& pieces,
                      std::vector<std::uint32_t>& fresh, bool& driveFailed) {
    std::vector<SectorEntry>& entries = map_.tracks[t];
    std::vector<bool> read(sectors_, false);
    DeviceResult failure;
    if (!drive_.ReadPieces(t, pieces, track_.data(), false, read, failure)) {
      driveFailed = true;
      Fail(std::string(driver::SessionStatusText(driver::SessionStatus::ReadFailed)) + " " +
           formats::SystemErrorText(failure.error));
      return;
    }
    for (std::uint32_t s = 0; s < sectors_ && !driveFailed; ++s) {
      if (entries[s].state == SectorState::NotKept) continue;
      ++entries[s].reads;
      if (read[s]) {
        MarkGood(t, s, fresh);
        continue;
      }
      std::fill_n(track_.begin() + std::size_t{s} * bytesPerSector_, bytesPerSector_, kUnreadFill);
      if (ReadSector(t, s, driveFailed)) MarkGood(t, s, fresh);
    }
  }

  // The sectors not yet good, each up to its retries.
  void Reread(std::uint32_t t, std::vector<std::uint32_t>& fresh, bool& driveFailed) {
    std::vector<SectorEntry>& entries = map_.tracks[t];
    for (std::uint32_t s = 0; s < sectors_ && !driveFailed; ++s) {
      const SectorState state = entries[s].state;
      if (state == SectorState::Good || state == SectorState::NotKept) continue;
      // With retries at 2 an unreadable sector gets up to 3 reads, one not tried yet gets 1. The
      // state was taken before the loop, so a sector first found unreadable here waits for the
      // next pass to get its retries.
      const unsigned reads = state == SectorState::Unreadable ? 1 + job_.retries : 1;
      for (unsigned k = 0; k < reads && !driveFailed; ++k) {
        // Called for the movement of the heads; what it returns is not looked at. The first read
        // goes without it.
        if (k > 0 && job_.reseek) drive_.SectorIds(0, 0);
        if (ReadSector(t, s, driveFailed)) {
          MarkGood(t, s, fresh);
          break;
        }
      }
    }
  }

  // Into the image: a track read the first time whole through the layout,
  // unreadable sectors as 0xFF; afterwards only the sectors read good now.
  bool Store(std::uint32_t t, bool firstTime, const std::vector<std::uint32_t>& fresh) {
    const formats::LayoutType type = job_.layout.Type();
    if (firstTime) {
      const auto offset = formats::TrackOffsetIn(geometry_, type, t);
      const std::uint32_t bytes = bytesPerSector_ * sectors_;
      if (offset && image_.Seek(*offset)) {
        const auto w = formats::LayoutWriter(image_.Handle(), geometry_, type, t, 0, track_.data(), bytes);
        if (w.ok && w.accounted == bytes) return true;
      }
      return Fail(std::string(driver::SessionStatusText(driver::SessionStatus::FileWriteFailed)) +
                  " " + job_.imageFile + ": " + driver::SystemErrorString());
    }
    // The buffer is not cleared before a reread, so slots outside fresh can hold bytes of earlier
    // tracks; writing them would spoil sectors already good in the image.
    for (std::uint32_t s : fresh) {
      const auto place = formats::SectorPlaceIn(geometry_, type, t, s);
      if (place && !image_.WriteAt(place->offset, track_.data() + std::size_t{s} * bytesPerSector_,
                                   place->bytes))
        return Fail(std::string(driver::SessionStatusText(driver::SessionStatus::FileWriteFailed)) +
                    " " + job_.imageFile + ": " + driver::SystemErrorString());
    }
    return true;
  }

  const RescueJob& job_;
  HeldDrive drive_;
  ImageFile image_;
  RescueMap map_;
  DISK_GEOMETRY geometry_{};
  std::uint32_t bytesPerSector_ = 0;
  std::uint32_t sectors_ = 0;
  std::vector<std::uint8_t> track_;
  RescueResult result_;
};

std::string Plural(std::uint32_t n, const char* one, const char* many) {
  return std::to_string(n) + " " + (n == 1 ? one : many);
}

}  // namespace

RescueResult RunRescue(const RescueJob& job) { return Rescue(job).Run(); }

std::string RescueSummary(const RescueMap& map) {
  const MapCounts n = map.Counts();
  std::string text = std::to_string(n.good) + " of " + Plural(n.Kept(), "sector", "sectors") +
                     " read good, " + std::to_string(n.unreadable) + " unreadable";
  if (n.notTried > 0) text += ", " + std::to_string(n.notTried) + " not tried yet";
  text += ".\n";
  // A map without tracks, as a run that failed early may return, works with any head count: the
  // divisions stand inside the loop.
  const std::uint32_t heads = map.geometry.TracksPerCylinder;
  for (std::size_t t = 0; t < map.tracks.size(); ++t) {
    std::vector<std::string> bad;
    for (std::size_t s = 0; s < map.tracks[t].size(); ++s)
      if (map.tracks[t][s].state == SectorState::Unreadable) bad.push_back(std::to_string(s + 1));
    if (bad.empty()) continue;
    std::string list = bad.front();
    for (std::size_t k = 1; k < bad.size(); ++k)
      list += (k + 1 == bad.size() ? " and " : ", ") + bad[k];
    text += "  cylinder " + std::to_string(t / heads) + " head " + std::to_string(t % heads) +
            ": " + (bad.size() == 1 ? "sector " : "sectors ") + list + " unreadable\n";
  }
  return text;
}

}  // namespace sx::rescue
