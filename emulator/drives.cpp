#include "emulator/drives.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <iostream>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "emulator/clock.h"
#include "emulator/identify.h"
#include "emulator/media_file.h"
#include "emulator/trace.h"

namespace sx::emulator {

namespace {

constexpr std::uint8_t kDefaultStepRate = 0;

struct Stamp {
  bool exists = false;
  dev_t dev = 0;
  ino_t ino = 0;
  off_t size = 0;
  std::int64_t mtimeNs = 0;
  bool operator==(const Stamp&) const = default;
};

Stamp StatFile(const std::string& path) {
  Stamp s;
  struct stat st {};
  if (path.empty() || ::stat(path.c_str(), &st) != 0) return s;
  s.exists = true;
  s.dev = st.st_dev;
  s.ino = st.st_ino;
  s.size = st.st_size;
  s.mtimeNs = static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
  return s;
}

int LetterIndex(char c) {
  if (c == 'A' || c == 'a') return 0;
  if (c == 'B' || c == 'b') return 1;
  return -1;
}

// "\\.\A:" (any case); -1 for anything else.
int DevicePathIndex(std::string_view path) {
  if (path.size() != 6 || path.substr(0, 4) != "\\\\.\\" || path[5] != ':') return -1;
  return LetterIndex(path[4]);
}

// "A:\", "A:", "\\.\A:\" or "\\.\A:"; -1 for anything else.
int RootIndex(std::string_view root) {
  if (root.substr(0, 4) == "\\\\.\\") root.remove_prefix(4);
  if (root.size() < 2 || root[1] != ':') return -1;
  if (root.size() > 3 || (root.size() == 3 && root[2] != '\\')) return -1;
  return LetterIndex(root[0]);
}

// A driver request of its own (function codes from 0x800 on a disk device),
// as opposed to the standard ones every floppy driver answers.
bool IsDriverRequest(DWORD code) {
  return (code >> 16) == FILE_DEVICE_DISK && ((code >> 2) & 0xFFF) >= 0x800;
}

std::uint32_t Get32(const void* p) {
  std::uint32_t v;
  std::memcpy(&v, p, 4);
  return v;
}

std::uint16_t Get16(const void* p) {
  std::uint16_t v;
  std::memcpy(&v, p, 2);
  return v;
}

}  // namespace

struct DriveState {
  int index = 0;
  DriveConfig cfg;

  // The medium as loaded from its file.
  bool mediumLoaded = false;
  std::string mediumPath;
  std::uint32_t mediumFormat = 0;
  Stamp mediumStamp;
  std::optional<Medium> medium;
  bool broken = false;  // the file is there but could not be loaded
  bool dirty = false;
  std::string mediaError;

  // Driver state of this drive.
  bool extended = false;
  std::uint32_t clientTag = 0;
  bool deduction = false;
  bool customMode = false;
  std::optional<std::uint32_t> pending;   // select format, not yet confirmed
  std::optional<std::uint32_t> selected;  // format forced by select format
  std::optional<PhysicalFormat> mounted;  // format last found or laid down
  std::optional<MediaConstants> constants;
  std::uint8_t customFirstSector = 1;  // of the custom format last worked out
  std::uint8_t formatTimeSwitch = 1;
  std::uint8_t stepRate = kDefaultStepRate;

  std::optional<DriveClock> clock;

  int handles = 0;
  std::uint64_t lockOwner = 0;
  int lockFd = -1;

  char Letter() const { return static_cast<char>('A' + index); }

  void ResetDriverState() {
    extended = false;
    clientTag = 0;
    deduction = false;
    customMode = false;
    pending.reset();
    selected.reset();
    mounted.reset();
    constants.reset();
    customFirstSector = 1;
    formatTimeSwitch = 1;
    stepRate = kDefaultStepRate;
  }
};

struct EmulatedDrives::Impl {
  std::mutex mutex;
  std::string configPath;
  DrivesConfig config = DefaultDrivesConfig();
  Stamp configStamp;
  bool configLoaded = false;
  std::array<DriveState, 2> drives;
  std::uint64_t nextHandle = 1;

  Impl() {
    for (int i = 0; i < 2; ++i) drives[i].index = i;
  }

  ~Impl() {
    for (auto& d : drives) {
      if (d.lockFd >= 0) ::close(d.lockFd);
    }
  }

  // ---- configuration and media -------------------------------------------

  const std::string& Path() {
    if (configPath.empty()) configPath = DrivesConfigPath();
    return configPath;
  }

  void RefreshConfig() {
    const Stamp stamp = StatFile(Path());
    if (configLoaded && stamp == configStamp) return;
    DrivesConfig c;
    std::string error;
    if (LoadDrivesConfig(Path(), c, &error)) {
      config = std::move(c);
    } else {
      Report(error + "; the drives keep their previous settings");
    }
    configStamp = stamp;
    configLoaded = true;
  }

  void RefreshDrive(DriveState& d) {
    d.cfg = config.drives[d.index];
    if (!d.cfg.clock) {
      d.clock.reset();
    } else if (!d.clock) {
      const std::uint32_t step = d.cfg.kind == DriveKind::k8inch                                   ? 8000
                                 : d.cfg.kind == DriveKind::k35HD || d.cfg.kind == DriveKind::k35DD ? 3000
                                                                                                   : 6000;
      d.clock.emplace(DriveRpm(d.cfg.kind), step, 15000);
    }
    const std::string path = ResolveMediumPath(Path(), d.cfg.medium);
    const Stamp stamp = StatFile(path);
    if (d.mediumLoaded && path == d.mediumPath && d.cfg.format == d.mediumFormat &&
        stamp == d.mediumStamp)
      return;
    LoadMedium(d, path, stamp);
  }

  void LoadMedium(DriveState& d, const std::string& path, const Stamp& stamp) {
    if (d.dirty) Report(std::string(1, d.Letter()) + ": unsaved changes to the medium are dropped");
    d.medium.reset();
    d.broken = false;
    d.dirty = false;
    d.mediaError.clear();
    d.mounted.reset();
    d.constants.reset();
    d.mediumPath = path;
    d.mediumFormat = d.cfg.format;
    d.mediumStamp = stamp;
    d.mediumLoaded = true;
    if (path.empty()) return;
    std::string error;
    d.medium = LoadMediumFile(path, d.cfg.format, &error);
    if (!d.medium) {
      d.broken = true;
      d.mediaError = error;
      Report(std::string(1, d.Letter()) + ": " + error);
    }
  }

  bool SaveMedium(DriveState& d) {
    if (!d.dirty || !d.medium) return true;
    std::string path = d.mediumPath;
    std::uint32_t format = d.mediumFormat;
    std::string error;
    if (!SaveMediumFile(path, *d.medium, format, &error)) {
      d.mediaError = error;
      Report(std::string(1, d.Letter()) + ": " + error);
      return false;
    }
    d.dirty = false;
    d.mediaError.clear();
    if (path != d.mediumPath) {
      Report(std::string(1, d.Letter()) + ": " + d.mediumPath +
             " cannot hold the medium as a raw image any more; it is now kept in " + path);
    }
    if (path != d.mediumPath || format != d.mediumFormat) RecordMedium(d, path, format);
    d.mediumStamp = StatFile(d.mediumPath);
    return true;
  }

  // The medium now lives in another file or format: the configuration must
  // say so too, or the next process would read the old one.
  void RecordMedium(DriveState& d, const std::string& path, std::uint32_t format) {
    const std::string oldPath = d.mediumPath;
    d.mediumPath = path;
    d.mediumFormat = format;
    d.cfg.medium = path;
    d.cfg.format = format;
    DrivesConfig fresh;
    std::string error;
    if (!LoadDrivesConfig(Path(), fresh, &error)) {
      Report(error);
      return;
    }
    DriveConfig& dc = fresh.drives[d.index];
    if (ResolveMediumPath(Path(), dc.medium) != oldPath) return;
    if (path != oldPath) dc.medium = path;
    dc.format = format;
    if (!SaveDrivesConfig(Path(), fresh, &error)) {
      Report(error);
      return;
    }
    config = fresh;
    configStamp = StatFile(Path());
  }

  static void Report(const std::string& message) {
    std::cerr << "sectorix emulated drives: " << message << "\n";
    TraceLine("# " + message);
  }

  // ---- driver rules ------------------------------------------------------

  FormatRules Rules(const DriveState& d) const {
    return FormatRules{d.cfg.kind, config.driverInstalled, config.driverInstalled && d.extended,
                       config.driverVersion};
  }

  bool MediumReady(const DriveState& d, DWORD& error) const {
    if (d.cfg.notReady || !d.medium || d.broken) {
      error = ERROR_NOT_READY;
      return false;
    }
    return true;
  }

  bool WriteProtected(const DriveState& d) const {
    return d.cfg.writeProtected || (d.medium && d.medium->writeProtected);
  }

  // The record the driver describes the current format with.
  MediaConstants CurrentConstants(const DriveState& d) const {
    if (d.constants) return *d.constants;
    if (d.selected && *d.selected != kCustomFormat) {
      if (const PhysicalFormat* f = FindPhysicalFormat(*d.selected)) return ConstantsOn(d, *f);
    }
    if (d.mounted) return ConstantsOn(d, *d.mounted);
    DWORD error = 0;
    if (MediumReady(d, error)) {
      if (auto f = IdentifyMedium(*d.medium, DescribingRules(d))) return ConstantsOn(d, *f);
    }
    return MediaConstants{};
  }

  // The media constants are the driver's own request: a program that has
  // switched custom-format mode on is told about the disk in the drive with
  // every format the driver knows, as within extended access.
  FormatRules DescribingRules(const DriveState& d) const {
    FormatRules rules = Rules(d);
    rules.extendedAccess = config.driverInstalled && (d.extended || d.customMode);
    return rules;
  }

  // As the controller is set for `f` in this drive: double density is
  // 300 kbit/s in a 360 rpm drive.
  static MediaConstants ConstantsOn(const DriveState& d, const PhysicalFormat& f) {
    MediaConstants c = ConstantsOf(f);
    if (f.rate == DataRate::k250 || f.rate == DataRate::k300) {
      c.dataRate = static_cast<std::uint8_t>(DriveRpm(d.cfg.kind) == 360 ? DataRate::k300 : DataRate::k250);
    }
    return c;
  }

  std::optional<PhysicalFormat> SelectedFormat(const DriveState& d) const {
    if (!d.selected) return std::nullopt;
    if (*d.selected == kCustomFormat) {
      MediaConstants c = CurrentConstants(d);
      c.formatId = kCustomFormat;
      return FormatOf(c, d.customFirstSector);
    }
    const PhysicalFormat* f = FindPhysicalFormat(*d.selected);
    return f ? std::optional<PhysicalFormat>(*f) : std::nullopt;
  }

  // The format byte offsets are taken in: the selected one, else the one
  // last found or laid down, else the one found now.
  std::optional<PhysicalFormat> AddressingFormat(DriveState& d, DWORD& error) {
    if (auto f = SelectedFormat(d)) return f;
    if (d.mounted) return d.mounted;
    if (auto f = IdentifyMedium(*d.medium, Rules(d))) {
      d.mounted = f;
      return f;
    }
    error = ERROR_UNRECOGNIZED_MEDIA;
    return std::nullopt;
  }

  // Head position of logical cylinder `c` in `f` on this drive.
  static unsigned Position(const DriveState& d, const PhysicalFormat& f, unsigned c) {
    const bool doubled = f.doubleStep || (f.autoDoubleStep && d.cfg.kind == DriveKind::k525HD);
    return doubled ? 2 * c : c;
  }

  // The track of the medium under the head at `position`: a 40-track disk
  // in an 80-track drive is met at every other position.
  static std::optional<std::uint16_t> DiskTrack(const DriveState& d, unsigned position) {
    if (position >= DrivePhysicalTracks(d.cfg.kind)) return std::nullopt;
    if (d.cfg.kind == DriveKind::k525HD && d.medium->wideTracks) return position / 2;
    if (d.cfg.kind == DriveKind::k525DD40 && !d.medium->wideTracks) return position * 2;
    return static_cast<std::uint16_t>(position);
  }

  const BadSector* BadSectorAt(const DriveState& d, std::uint16_t c, std::uint8_t h,
                               std::uint8_t r) const {
    for (const auto& b : d.cfg.badSectors) {
      if (b.cylinder == c && b.head == h && b.record == r) return &b;
    }
    return nullptr;
  }

  // One sector position of a byte range: where its bytes are, or the error
  // that reading it gives.
  struct Slot {
    Sector* sector = nullptr;
    SectorFault fault = SectorFault::None;  // the fault the sector reads with
    unsigned position = 0;                  // of the head
    unsigned rotation = 0;                  // place on the track, in rotation order
    unsigned perTrack = 0;                  // sectors on the track
    bool deletedMark = false;               // the format writes it with a deleted-data mark
  };

  // Finds the sectors covering [first, last] sector indexes of `f`.
  void Locate(DriveState& d, const PhysicalFormat& f, std::uint64_t first, std::uint64_t last,
              std::vector<Slot>& slots) {
    slots.clear();
    const std::uint64_t perTrack = f.sectors;
    const unsigned heads = f.heads;
    for (std::uint64_t k = first; k <= last;) {
      const std::uint64_t trackIndex = k / perTrack;
      const auto c = static_cast<std::uint16_t>(trackIndex / heads);
      const auto h = static_cast<std::uint8_t>(trackIndex % heads);
      const TrackLayout layout = LayoutOf(f, c, h);
      std::vector<std::uint8_t> numbers = layout.sectorNumbers;
      std::sort(numbers.begin(), numbers.end());
      Track* t = nullptr;
      const unsigned position = Position(d, f, c);
      if (auto place = DiskTrack(d, position)) t = d.medium->FindTrack(*place, h);
      const bool readable = t && !t->Blank() && SameDensity(t->rate, f.rate) &&
                            t->encoding == layout.encoding;
      const std::uint64_t trackEnd = std::min(last, (trackIndex + 1) * perTrack - 1);
      for (; k <= trackEnd; ++k) {
        Slot slot;
        slot.position = position;
        slot.deletedMark = layout.deletedMarks;
        const std::uint64_t s = k % perTrack;
        Sector* sector = nullptr;
        if (readable && s < numbers.size()) {
          slot.perTrack = static_cast<unsigned>(t->sectors.size());
          for (std::size_t at = 0; at < t->sectors.size(); ++at) {
            Sector& candidate = t->sectors[at];
            // An ID the controller cannot find is no match.
            if (candidate.fault != SectorFault::Missing && candidate.record == numbers[s] &&
                candidate.sizeCode == layout.sizeCode) {
              sector = &candidate;
              slot.rotation = static_cast<unsigned>(at);
              break;
            }
          }
        }
        if (!sector) {
          slot.fault = SectorFault::Missing;
        } else {
          slot.fault = sector->fault;
          if (const BadSector* bad = BadSectorAt(d, t->cylinder, h, sector->record)) slot.fault = bad->fault;
          if (slot.fault != SectorFault::Missing) slot.sector = sector;
        }
        slots.push_back(slot);
      }
    }
  }

  // What moving these sectors costs on the clock: the head goes to each
  // track in turn, each sector is waited for; a sector that is not there
  // costs the two revolutions a controller looks for it.
  static void Charge(DriveState& d, const std::vector<Slot>& slots) {
    if (!d.clock) return;
    std::vector<unsigned> run;
    std::size_t i = 0;
    while (i < slots.size()) {
      d.clock->Seek(slots[i].position, d.stepRate * 1000u);
      run.clear();
      const unsigned position = slots[i].position;
      const unsigned perTrack = slots[i].perTrack;
      for (; i < slots.size() && slots[i].position == position && slots[i].perTrack == perTrack; ++i) {
        if (!slots[i].sector) {
          d.clock->Transfer(run, perTrack);
          d.clock->Revolutions(2);
          return;
        }
        run.push_back(slots[i].rotation);
      }
      d.clock->Transfer(run, perTrack);
    }
  }

  // The sectors holding bytes [offset, offset + n) of `f`, with the time it
  // takes to reach them charged.
  std::vector<Slot> Reach(DriveState& d, const PhysicalFormat& f, std::uint64_t offset,
                          std::uint64_t n) {
    const std::uint64_t bps = f.BytesPerSector();
    std::vector<Slot> slots;
    Locate(d, f, offset / bps, (offset + n - 1) / bps, slots);
    Charge(d, slots);
    return slots;
  }

  // Walks bytes [offset, offset + n) a sector at a time: piece(slot,
  // inSector, at, take) stands for `take` bytes from `inSector` in the slot's
  // sector, which are bytes `at` onwards of the range.
  template <typename Piece>
  static void EachPiece(const PhysicalFormat& f, std::uint64_t offset, std::uint64_t n,
                        const std::vector<Slot>& slots, Piece piece) {
    const std::uint64_t bps = f.BytesPerSector();
    std::size_t i = 0;
    for (std::uint64_t pos = offset; pos < offset + n; ++i) {
      const std::uint64_t inSector = pos % bps;
      const std::uint64_t take = std::min(bps - inSector, offset + n - pos);
      piece(slots[i], inSector, pos - offset, take);
      pos += take;
    }
  }

  static DWORD ErrorOf(SectorFault fault) {
    return fault == SectorFault::DataError ? ERROR_CRC : ERROR_SECTOR_NOT_FOUND;
  }

  bool Read(DriveState& d, std::uint64_t offset, std::uint8_t* buffer, DWORD size, DWORD& done,
            DWORD& error) {
    done = 0;
    if (!MediumReady(d, error)) return false;
    auto f = AddressingFormat(d, error);
    if (!f) return false;
    const std::uint64_t total = f->TotalBytes();
    if (offset >= total || size == 0) return true;  // past the last track: nothing, no error
    const std::uint64_t n = std::min<std::uint64_t>(size, total - offset);
    const std::vector<Slot> slots = Reach(d, *f, offset, n);
    for (const Slot& s : slots) {
      if (s.fault != SectorFault::None) {
        error = ErrorOf(s.fault);
        return false;
      }
    }
    auto copyOut = [&](const Slot& slot, std::uint64_t inSector, std::uint64_t into,
                       std::uint64_t take) {
      const std::vector<std::uint8_t>& data = slot.sector->data;
      for (std::uint64_t b = 0; b < take; ++b) {
        const std::uint64_t at = inSector + b;
        buffer[into + b] = at < data.size() ? data[at] : 0;
      }
    };
    EachPiece(*f, offset, n, slots, copyOut);
    done = static_cast<DWORD>(n);
    return true;
  }

  bool Write(DriveState& d, std::uint64_t offset, const std::uint8_t* buffer, DWORD size,
             DWORD& done, DWORD& error) {
    done = 0;
    if (!MediumReady(d, error)) return false;
    if (WriteProtected(d)) {
      error = ERROR_WRITE_PROTECT;
      return false;
    }
    auto f = AddressingFormat(d, error);
    if (!f) return false;
    if (size == 0) return true;
    const std::uint64_t total = f->TotalBytes();
    if (offset >= total) {
      error = ERROR_SECTOR_NOT_FOUND;
      return false;
    }
    const std::uint64_t n = std::min<std::uint64_t>(size, total - offset);
    const std::vector<Slot> slots = Reach(d, *f, offset, n);
    // All or nothing: a sector that cannot be found stops the write before
    // anything is changed.
    for (const Slot& s : slots) {
      if (!s.sector) {
        error = ERROR_SECTOR_NOT_FOUND;
        return false;
      }
    }
    auto copyIn = [&](const Slot& slot, std::uint64_t inSector, std::uint64_t from,
                      std::uint64_t take) {
      Sector& s = *slot.sector;
      if (s.data.size() < s.SizeFromCode()) s.data.resize(s.SizeFromCode(), 0);
      const std::uint64_t fit = std::min<std::uint64_t>(take, s.data.size() - std::min<std::uint64_t>(inSector, s.data.size()));
      std::memcpy(s.data.data() + inSector, buffer + from, fit);
      // A fresh data field: its CRC is good again, its mark the format's.
      if (s.fault == SectorFault::DataError) s.fault = SectorFault::None;
      s.deleted = slot.deletedMark;
    };
    EachPiece(*f, offset, n, slots, copyIn);
    d.dirty = true;
    done = static_cast<DWORD>(n);
    return true;
  }

  // ---- requests ------------------------------------------------------------

  bool Control(DriveState& d, std::uint64_t handle, DWORD access, DWORD code, const void* in,
               DWORD inSize, void* out, DWORD outSize, DWORD& returned, DWORD& error) {
    returned = 0;
    const DWORD required = (code >> 14) & 3;
    if (((required & FILE_READ_ACCESS) && !(access & GENERIC_READ)) ||
        ((required & FILE_WRITE_ACCESS) && !(access & GENERIC_WRITE))) {
      error = ERROR_ACCESS_DENIED;
      return false;
    }
    if (IsDriverRequest(code) && !config.driverInstalled) {
      error = ERROR_INVALID_FUNCTION;
      return false;
    }
    auto* o = static_cast<std::uint8_t*>(out);
    auto* i = static_cast<const std::uint8_t*>(in);
    auto needIn = [&](DWORD n) {
      if (inSize >= n && (n == 0 || in != nullptr)) return true;
      error = ERROR_INVALID_PARAMETER;
      return false;
    };
    auto needOut = [&](DWORD n) {
      if (outSize >= n && (n == 0 || out != nullptr)) return true;
      error = ERROR_INSUFFICIENT_BUFFER;
      return false;
    };
    auto reply1 = [&](std::uint8_t v) {
      o[0] = v;
      returned = 1;
      return true;
    };

    switch (code) {
      case kIoctlGetDriverVersion: {
        if (!needOut(4)) return false;
        const std::uint32_t v = config.driverVersion;
        std::memcpy(o, &v, 4);
        returned = 4;
        return true;
      }
      case kIoctlGetBiosDriveType:
        if (!needOut(1)) return false;
        return reply1(d.cfg.biosType);
      case kIoctlGetControllerKind:
        if (!needOut(1)) return false;
        return reply1(static_cast<std::uint8_t>(config.controller));
      case kIoctlSetFormatDeduction:
      case kIoctlSetCustomFormatMode: {
        if (!needIn(1) || !needOut(1)) return false;
        bool& flag = code == kIoctlSetFormatDeduction ? d.deduction : d.customMode;
        const bool previous = flag;
        flag = i[0] != 0;
        return reply1(previous ? 1 : 0);
      }
      case kIoctlEmptyTrackReset:
        return true;
      case kIoctlReadSectorIds:
        if (!needIn(2)) return false;
        return ReadSectorIds(d, i[0], i[1], o, outSize, returned, error);
      case kIoctlGetMediaConstants: {
        if (!needOut(kMediaConstantsSize)) return false;
        const auto bytes = CurrentConstants(d).Encode();
        std::memcpy(o, bytes.data(), bytes.size());
        returned = kMediaConstantsSize;
        return true;
      }
      case kIoctlSetMediaConstants: {
        if (!needIn(kMediaConstantsSize)) return false;
        MediaConstants c = MediaConstants::Decode(std::span(i, kMediaConstantsSize));
        if (c.heads < 1 || c.heads > 2 || c.sizeCode > 7 || c.dataRate > 3 || c.encoding > 2 ||
            c.sectorsPerTrack == 0) {
          error = ERROR_INVALID_PARAMETER;
          return false;
        }
        d.constants = c;
        return true;
      }
      case kIoctlBeginExtendedAccess:
        if (!needIn(4)) return false;
        d.extended = true;
        d.clientTag = Get32(i);
        return true;
      case kIoctlEndExtendedAccess:
        d.extended = false;
        return true;
      case kIoctlSelectFormat: {
        d.pending.reset();
        if (!needIn(4)) return false;
        const std::uint32_t id = Get32(i);
        bool ok = false;
        if (id == kCustomFormat) {
          ok = d.customMode;
        } else if (const PhysicalFormat* f = FindPhysicalFormat(id)) {
          ok = FormatAllowed(Rules(d), *f);
        }
        if (!ok) {
          error = ERROR_INVALID_PARAMETER;
          return false;
        }
        d.pending = id;
        return true;
      }
      case kIoctlApplySelectedFormat:
        if (!d.pending) {
          error = ERROR_INVALID_PARAMETER;
          return false;
        }
        d.selected = d.pending;
        d.pending.reset();
        if (*d.selected != kCustomFormat) d.constants.reset();
        return true;
      case kIoctlReleaseFormat:
        d.selected.reset();
        d.pending.reset();
        d.constants.reset();
        return true;
      case kIoctlSetFormatTimeSwitch: {
        if (!needIn(1) || !needOut(1)) return false;
        const std::uint8_t previous = d.formatTimeSwitch;
        d.formatTimeSwitch = i[0];
        return reply1(previous);
      }
      case kIoctlSetStepRate:
        if (!needIn(1)) return false;
        d.stepRate = i[0];
        return true;
      case kIoctlRestoreStepRate:
        d.stepRate = kDefaultStepRate;
        return true;

      case IOCTL_DISK_GET_MEDIA_TYPES:
      case IOCTL_STORAGE_GET_MEDIA_TYPES:
        return MediaTypes(d, o, outSize, returned, error);
      case IOCTL_DISK_GET_DRIVE_GEOMETRY:
        if (!needOut(sizeof(DISK_GEOMETRY))) return false;
        return Geometry(d, o, returned, error);
      case IOCTL_DISK_LOAD_MEDIA:
      case IOCTL_STORAGE_LOAD_MEDIA:
      case IOCTL_DISK_CHECK_VERIFY:
      case IOCTL_STORAGE_CHECK_VERIFY:
        return MediumReady(d, error);
      case IOCTL_DISK_FORMAT_TRACKS:
        if (!needIn(sizeof(FORMAT_PARAMETERS))) return false;
        return FormatTracks(d, i, {}, error);
      case IOCTL_DISK_FORMAT_TRACKS_EX: {
        if (!needIn(24)) return false;
        const std::uint16_t count = Get16(i + 22);
        if (count == 0 || !needIn(24u + 2u * count)) {
          error = ERROR_INVALID_PARAMETER;
          return false;
        }
        std::vector<std::uint16_t> numbers(count);
        for (std::uint16_t k = 0; k < count; ++k) numbers[k] = Get16(i + 24 + 2 * k);
        return FormatTracks(d, i, numbers, error);
      }
      case FSCTL_LOCK_VOLUME:
        return LockVolume(d, handle, error);
      case FSCTL_UNLOCK_VOLUME:
        if (d.lockOwner != handle) {
          error = ERROR_NOT_LOCKED;
          return false;
        }
        ReleaseLock(d);
        return true;
      case FSCTL_DISMOUNT_VOLUME:
        if (LockedElsewhere(d, handle)) {
          error = ERROR_ACCESS_DENIED;
          return false;
        }
        d.mounted.reset();
        return true;
      default:
        error = ERROR_INVALID_FUNCTION;
        return false;
    }
  }

  bool MediaTypes(DriveState& d, std::uint8_t* out, DWORD outSize, DWORD& returned,
                  DWORD& error) {
    const std::vector<PhysicalFormat> formats = AllowedFormats(Rules(d));
    const std::size_t room = out ? outSize / sizeof(DISK_GEOMETRY) : 0;
    if (room == 0 && !formats.empty()) {
      error = ERROR_INSUFFICIENT_BUFFER;
      return false;
    }
    const std::size_t n = std::min(room, formats.size());
    for (std::size_t k = 0; k < n; ++k) {
      const DISK_GEOMETRY g = GeometryOf(formats[k]);
      std::memcpy(out + k * sizeof g, &g, sizeof g);
    }
    returned = static_cast<DWORD>(n * sizeof(DISK_GEOMETRY));
    if (n < formats.size()) {
      error = ERROR_MORE_DATA;
      return false;
    }
    return true;
  }

  static DISK_GEOMETRY GeometryOf(const PhysicalFormat& f) {
    DISK_GEOMETRY g{};
    g.Cylinders.QuadPart = f.cylinders;
    g.MediaType = static_cast<MEDIA_TYPE>(f.id);
    g.TracksPerCylinder = f.heads;
    g.SectorsPerTrack = f.sectors;
    g.BytesPerSector = f.BytesPerSector();
    return g;
  }

  bool Geometry(DriveState& d, std::uint8_t* out, DWORD& returned, DWORD& error) {
    if (!MediumReady(d, error)) return false;
    std::optional<PhysicalFormat> f = SelectedFormat(d);
    if (!f) {
      f = IdentifyMedium(*d.medium, Rules(d));
      d.mounted = f;
      if (f && d.constants && d.constants->formatId == kCustomFormat) d.constants.reset();
      if (!f && d.deduction && Rules(d).extendedAccess) {
        // No catalog format fits: describe what the disk holds, and keep
        // that description as the current media constants.
        f = DeduceUniformFormat(*d.medium, d.cfg.kind);
        if (f) {
          d.mounted = f;
          d.customFirstSector = f->firstSector;
          d.constants = ConstantsOn(d, *f);
        }
      }
    }
    if (!f) {
      error = ERROR_UNRECOGNIZED_MEDIA;
      return false;
    }
    const DISK_GEOMETRY g = GeometryOf(*f);
    std::memcpy(out, &g, sizeof g);
    returned = sizeof g;
    return true;
  }

  bool FormatTracks(DriveState& d, const std::uint8_t* in, std::span<const std::uint16_t> numbers,
                    DWORD& error) {
    const std::uint32_t mediaType = Get32(in);
    const std::uint32_t c0 = Get32(in + 4), c1 = Get32(in + 8), h0 = Get32(in + 12),
                        h1 = Get32(in + 16);
    if (!MediumReady(d, error)) return false;
    if (WriteProtected(d)) {
      error = ERROR_WRITE_PROTECT;
      return false;
    }
    std::optional<PhysicalFormat> f = SelectedFormat(d);
    if (!f) {
      const PhysicalFormat* known = FindPhysicalFormat(mediaType);
      if (known && FormatAllowed(Rules(d), *known)) f = *known;
    }
    if (!f || c0 > c1 || c1 >= f->cylinders || h0 > h1 || h1 >= f->heads ||
        (!numbers.empty() && numbers.size() != f->sectors)) {
      error = ERROR_INVALID_PARAMETER;
      return false;
    }
    Medium& m = *d.medium;
    if (m.Blank()) {
      const bool doubled = Position(d, *f, 1) == 2;
      m.wideTracks = d.cfg.kind == DriveKind::k525DD40 || doubled;
    }
    for (std::uint32_t c = c0; c <= c1; ++c) {
      for (std::uint32_t h = h0; h <= h1; ++h) {
        auto place = DiskTrack(d, Position(d, *f, c));
        const TrackPlace where{static_cast<std::uint16_t>(c), static_cast<std::uint8_t>(h)};
        if (!place || std::find(d.cfg.formatFailures.begin(), d.cfg.formatFailures.end(), where) !=
                          d.cfg.formatFailures.end()) {
          error = ERROR_WRITE_FAULT;
          return false;
        }
        if (d.clock) {
          d.clock->Seek(Position(d, *f, c), d.stepRate * 1000u);
          d.clock->FromIndex(1);
        }
        Track t = FormattedTrack(*f, static_cast<std::uint16_t>(c), static_cast<std::uint8_t>(h), numbers);
        t.cylinder = *place;
        m.TrackAt(*place, static_cast<std::uint8_t>(h)) = std::move(t);
        m.formatId = f->id;
        d.dirty = true;
      }
    }
    d.mounted = f;
    return true;
  }

  bool ReadSectorIds(DriveState& d, std::uint8_t cylinder, std::uint8_t head, std::uint8_t* out,
                     DWORD outSize, DWORD& returned, DWORD& error) {
    if (!MediumReady(d, error)) return false;
    const MediaConstants c = CurrentConstants(d);
    const unsigned position = c.cylinderShift ? 2u * cylinder : cylinder;
    const Track* t = nullptr;
    if (auto place = DiskTrack(d, position)) t = d.medium->FindTrack(*place, head);
    const DataRate setting = static_cast<DataRate>(c.dataRate & 3);
    // What the setting reads on this drive: 300 kbit/s in a 360 rpm drive
    // is the double-density 250 of a 300 rpm one.
    const bool fast = DriveRpm(d.cfg.kind) == 360;
    auto reads = [&](DataRate recorded) {
      const bool dd = recorded == DataRate::k250 || recorded == DataRate::k300;
      if (dd) return setting == (fast ? DataRate::k300 : DataRate::k250);
      return recorded == setting;
    };
    const bool found =
        t && !t->Blank() && reads(t->rate) && static_cast<std::uint32_t>(t->encoding) == c.encoding;
    if (d.clock) {
      d.clock->Seek(position, d.stepRate * 1000u);
      d.clock->Revolutions(found ? 1 : 2);
    }
    if (!found) {
      error = ERROR_SECTOR_NOT_FOUND;
      return false;
    }
    const std::size_t room = out ? outSize / kSectorIdSize : 0;
    std::size_t n = 0;
    for (const Sector& s : t->sectors) {
      if (s.fault == SectorFault::Missing) continue;
      if (n == room) break;
      std::uint8_t* r = out + n * kSectorIdSize;
      std::memset(r, 0, 4);
      r[4] = s.cylinder;
      r[5] = s.head;
      r[6] = s.record;
      r[7] = s.sizeCode;
      ++n;
    }
    returned = static_cast<DWORD>(n * kSectorIdSize);
    return true;
  }

  // ---- volume lock -------------------------------------------------------

  std::string LockPath(const DriveState& d) { return Path() + "." + d.Letter() + ".lock"; }

  bool LockVolume(DriveState& d, std::uint64_t handle, DWORD& error) {
    if (d.lockOwner == handle) return true;
    if (d.lockOwner != 0) {
      error = ERROR_ACCESS_DENIED;
      return false;
    }
    const std::string path = LockPath(d);
    int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    if (fd < 0) {
      error = ERROR_ACCESS_DENIED;
      return false;
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
      ::close(fd);
      error = ERROR_ACCESS_DENIED;
      return false;
    }
    d.lockOwner = handle;
    d.lockFd = fd;
    return true;
  }

  void ReleaseLock(DriveState& d) {
    if (d.lockFd >= 0) ::close(d.lockFd);
    d.lockFd = -1;
    d.lockOwner = 0;
  }

  // Held by another handle of this process or by another process.
  bool LockedElsewhere(DriveState& d, std::uint64_t handle) {
    if (d.lockOwner == handle) return false;
    if (d.lockOwner != 0) return true;
    int fd = ::open(LockPath(d).c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    if (fd < 0) return false;
    const bool held = ::flock(fd, LOCK_EX | LOCK_NB) != 0;
    ::close(fd);
    return held;
  }

  // ---- handles -------------------------------------------------------------

  void Close(int index, std::uint64_t handle) {
    std::lock_guard lock(mutex);
    DriveState& d = drives[index];
    if (d.lockOwner == handle) ReleaseLock(d);
    if (d.handles > 0) --d.handles;
    if (d.handles == 0) SaveMedium(d);
    if (TraceEnabled()) TraceLine(std::string(1, d.Letter()) + ": close ok");
  }
};

namespace {

class DriveFile final : public platform::DeviceFile {
 public:
  DriveFile(EmulatedDrives::Impl& impl, int index, DWORD access, std::uint64_t handle)
      : impl_(impl), index_(index), access_(access), handle_(handle) {}
  ~DriveFile() override { impl_.Close(index_, handle_); }

  bool Read(std::uint64_t offset, void* buffer, DWORD size, DWORD& done, DWORD& error) override {
    std::lock_guard lock(impl_.mutex);
    DriveState& d = impl_.drives[index_];
    bool ok;
    if (!(access_ & GENERIC_READ)) {
      done = 0;
      error = ERROR_ACCESS_DENIED;
      ok = false;
    } else {
      ok = impl_.Read(d, offset, static_cast<std::uint8_t*>(buffer), size, done, error);
    }
    Trace("read", offset, size, done, ok, error);
    return ok;
  }

  bool Write(std::uint64_t offset, const void* buffer, DWORD size, DWORD& done,
             DWORD& error) override {
    std::lock_guard lock(impl_.mutex);
    DriveState& d = impl_.drives[index_];
    bool ok;
    if (!(access_ & GENERIC_WRITE)) {
      done = 0;
      error = ERROR_ACCESS_DENIED;
      ok = false;
    } else {
      ok = impl_.Write(d, offset, static_cast<const std::uint8_t*>(buffer), size, done, error);
    }
    Trace("write", offset, size, done, ok, error);
    return ok;
  }

  bool Control(DWORD code, const void* in, DWORD inSize, void* out, DWORD outSize, DWORD& returned,
               DWORD& error) override {
    std::lock_guard lock(impl_.mutex);
    DriveState& d = impl_.drives[index_];
    const bool ok =
        impl_.Control(d, handle_, access_, code, in, inSize, out, outSize, returned, error);
    if (TraceEnabled()) {
      std::string line = std::string(1, d.Letter()) + ": ioctl " + HexText(code) +
                         " in=" + std::to_string(inSize) + " out=" + std::to_string(outSize) +
                         " ret=" + std::to_string(returned) + TraceResult(ok, error) + Time();
      const std::string_view name = RequestName(code);
      if (!name.empty()) line += "  # " + std::string(name);
      TraceLine(line);
    }
    return ok;
  }

 private:
  void Trace(const char* what, std::uint64_t offset, DWORD size, DWORD done, bool ok, DWORD error) {
    if (!TraceEnabled()) return;
    TraceLine(std::string(1, static_cast<char>('A' + index_)) + ": " + what +
              " offset=" + std::to_string(offset) + " size=" + std::to_string(size) +
              " ret=" + std::to_string(done) + TraceResult(ok, error) + Time());
  }

  // " t=<microseconds>" when the drive keeps a clock.
  std::string Time() const {
    const DriveState& d = impl_.drives[index_];
    return d.clock ? " t=" + std::to_string(d.clock->Now()) : std::string();
  }

  EmulatedDrives::Impl& impl_;
  int index_;
  DWORD access_;
  std::uint64_t handle_;
};

}  // namespace

EmulatedDrives::EmulatedDrives() : impl_(std::make_unique<Impl>()) {}
EmulatedDrives::~EmulatedDrives() = default;

std::unique_ptr<platform::DeviceFile> EmulatedDrives::Open(std::string_view path, DWORD access,
                                                           DWORD share, DWORD creation,
                                                           DWORD flags, DWORD& error) {
  std::lock_guard lock(impl_->mutex);
  const int index = DevicePathIndex(path);
  auto trace = [&](char letter, bool ok) {
    if (!TraceEnabled()) return;
    char buf[96];
    std::snprintf(buf, sizeof buf, "%c: open access=0x%X share=0x%X creation=%u flags=0x%X", letter,
                  access, share, creation, flags);
    TraceLine(buf + TraceResult(ok, error));
  };
  if (index < 0) {
    error = ERROR_FILE_NOT_FOUND;
    return nullptr;
  }
  DriveState& d = impl_->drives[index];
  if (d.handles == 0) {
    impl_->RefreshConfig();
    impl_->RefreshDrive(d);
  }
  if (!d.cfg.present) {
    error = ERROR_FILE_NOT_FOUND;
    trace(d.Letter(), false);
    return nullptr;
  }
  if (creation != OPEN_EXISTING && creation != OPEN_ALWAYS) {
    error = ERROR_INVALID_PARAMETER;
    trace(d.Letter(), false);
    return nullptr;
  }
  ++d.handles;
  error = ERROR_SUCCESS;
  trace(d.Letter(), true);
  return std::make_unique<DriveFile>(*impl_, index, access, impl_->nextHandle++);
}

UINT EmulatedDrives::DriveType(std::string_view root) {
  std::lock_guard lock(impl_->mutex);
  const int index = RootIndex(root);
  if (index < 0) return DRIVE_NO_ROOT_DIR;
  impl_->RefreshConfig();
  return impl_->config.drives[index].present ? DRIVE_REMOVABLE : DRIVE_NO_ROOT_DIR;
}

DWORD EmulatedDrives::LogicalDrives() {
  std::lock_guard lock(impl_->mutex);
  impl_->RefreshConfig();
  DWORD mask = 0;
  for (int i = 0; i < 2; ++i) {
    if (impl_->config.drives[i].present) mask |= 1u << i;
  }
  return mask;
}

std::string EmulatedDrives::ConfigPath() {
  std::lock_guard lock(impl_->mutex);
  return impl_->Path();
}

void EmulatedDrives::Forget() {
  std::lock_guard lock(impl_->mutex);
  for (auto& d : impl_->drives) {
    impl_->SaveMedium(d);
    d.ResetDriverState();
    d.clock.reset();
    d.medium.reset();
    d.mediumLoaded = false;
    d.dirty = false;
    d.broken = false;
    d.mediaError.clear();
  }
  impl_->configPath.clear();
  impl_->configLoaded = false;
  impl_->config = DefaultDrivesConfig();
}

void EmulatedDrives::Reload() {
  Forget();
  std::lock_guard lock(impl_->mutex);
  impl_->RefreshConfig();
  for (auto& d : impl_->drives) impl_->RefreshDrive(d);
}

bool EmulatedDrives::Flush(std::string* error) {
  std::lock_guard lock(impl_->mutex);
  bool ok = true;
  for (auto& d : impl_->drives) {
    if (!impl_->SaveMedium(d)) {
      ok = false;
      if (error) *error = d.mediaError;
    }
  }
  return ok;
}

std::optional<Medium> EmulatedDrives::MediumIn(char letter) {
  std::lock_guard lock(impl_->mutex);
  const int index = LetterIndex(letter);
  if (index < 0) return std::nullopt;
  DriveState& d = impl_->drives[index];
  if (d.handles == 0) {
    impl_->RefreshConfig();
    impl_->RefreshDrive(d);
  }
  if (!d.cfg.present) return std::nullopt;
  return d.medium;
}

std::optional<std::uint64_t> EmulatedDrives::ClockMicros(char letter) {
  std::lock_guard lock(impl_->mutex);
  const int index = LetterIndex(letter);
  if (index < 0) return std::nullopt;
  DriveState& d = impl_->drives[index];
  if (d.handles == 0) {
    impl_->RefreshConfig();
    impl_->RefreshDrive(d);
  }
  if (!d.clock) return std::nullopt;
  return d.clock->Now();
}

std::string EmulatedDrives::MediaError(char letter) {
  std::lock_guard lock(impl_->mutex);
  const int index = LetterIndex(letter);
  return index < 0 ? std::string() : impl_->drives[index].mediaError;
}

EmulatedDrives& TheEmulatedDrives() {
  // Never destroyed: handles may outlive static destruction order.
  static EmulatedDrives& drives = *new EmulatedDrives;
  return drives;
}

}  // namespace sx::emulator
