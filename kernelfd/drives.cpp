/*
 * Serves read, write and control requests for floppy drives A: and B: through the kernel's floppy
 * driver. KernelDrives::Open yields one KernelFile per handle, and the handles on a drive share
 * its DriveState, so a format selected through one applies to the others. A transfer settles on a
 * format (selected, mounted or identified by trial reads), turns it into a kernel geometry, sets
 * that geometry and then moves whole 512-byte blocks. Kernel failures arrive as negative errno
 * values and leave as Windows error codes. KernelFile's public methods and Open take the one
 * mutex, while the helpers below them expect it to be held. The files keep references into Impl,
 * so KernelDrives must outlive them.
 */
#include "kernelfd/drives.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <map>
#include <tuple>
#include <vector>

#include "emulator/identify.h"
#include "emulator/requests.h"
#include "kernelfd/parameters.h"
#include "platform/device_path.h"
#include "platform/floppy_driver.h"

namespace sx::kernelfd {

using emulator::DataRate;
using emulator::DriveKind;
using emulator::FormatRules;
using emulator::PhysicalFormat;
using platform::DeviceFile;
using namespace platform::floppy;

namespace {

// The unit of kernel transfers and of the `sect` and `size` fields of a geometry, whatever the
// sector size on the disk.
constexpr std::size_t kBlock = 512;

// Copies instead of casting, because a field inside a request buffer need not be aligned for its
// type. The bytes are taken in the host's order.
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

// A buffer aligned as O_DIRECT wants it.
class Aligned {
 public:
  // Does not throw: a failed allocation or a size of 0 leaves data_ null, so callers test ok()
  // before use. The memory is not cleared; whatever is written to disk from it must first be
  // filled.
  explicit Aligned(std::size_t size) : size_(size) {
    void* p = nullptr;
    if (size != 0 && posix_memalign(&p, 4096, size) == 0) data_ = static_cast<std::uint8_t*>(p);
  }
  ~Aligned() { std::free(data_); }
  // Two copies would free the same block.
  Aligned(const Aligned&) = delete;
  Aligned& operator=(const Aligned&) = delete;
  std::uint8_t* data() { return data_; }
  bool ok() const { return data_ != nullptr; }
  std::size_t size() const { return size_; }

 private:
  std::size_t size_;
  std::uint8_t* data_ = nullptr;
};

// A: is 0 and B: 1, by device path or root; -1 for anything else.
int RootIndex(std::string_view root) {
  // An empty optional compares unequal to both letters, so a path without a drive letter ends at
  // -1.
  const std::optional<char> letter = platform::DriveRootLetter(root);
  if (letter == 'A') return 0;
  if (letter == 'B') return 1;
  return -1;
}

}  // namespace

// What the driver keeps of one drive between requests.
struct DriveState {
  // Also goes out as the drive number in format requests and in the READ ID command.
  int index = 0;
  std::string path;
  bool extended = false;
  std::uint32_t clientTag = 0;
  // Only decides which error Geometry gives for a disk of no known format.
  bool deduction = false;
  // Must be on before kCustomFormat can be chosen.
  bool customMode = false;
  // A format choice takes two requests: the select request checks an id and parks it here, and the
  // apply request moves it to `selected`. Until then transfers go on in the old format.
  std::optional<std::uint32_t> pending;
  // Takes precedence over `mounted`, so with a selection the disk is not probed.
  std::optional<std::uint32_t> selected;
  // The format last identified or laid down by FormatTracks. Geometry replaces it with each fresh
  // identification, even with nothing when no format matches.
  std::optional<PhysicalFormat> mounted;
  // Set by a program; they outrank what the selected or mounted format would give.
  std::optional<MediaConstants> constants;
  std::uint8_t formatTimeSwitch = 1;
  std::uint8_t stepRate = 0;
  // The drive kind, from its CMOS type, once known.
  std::optional<DriveKind> kind;
  int cmos = 0;
  unsigned tracks = 0;  // head positions the kernel lets the drive reach
  // The handle number of the lock's holder, 0 when nobody holds it.
  std::uint64_t lockOwner = 0;
};

// State and helpers common to both drives. Its methods do not lock: the mutex is not recursive, so
// one that took it again under Control or Transfer would hang.
struct KernelDrives::Impl {
  Kernel& kernel;
  std::mutex mutex;
  std::array<DriveState, 2> drives;
  // Starts at 1 because 0 in lockOwner stands for no holder.
  std::uint64_t nextHandle = 1;

  explicit Impl(Kernel& k) : kernel(k) {}

  // Takes a positive errno, so callers negate the kernel's result first.
  DWORD OpenError(const DriveState& d, int err) {
    switch (err) {
      case EACCES:
      case EPERM: return ERROR_SX_FLOPPY_PERMISSION;
      case ENOENT:
        // No node: the module is not loaded, or it has no such drive.
        return kernel.Exists("/sys/module/floppy") ? ERROR_SX_NO_FLOPPY_DRIVE
                                                    : ERROR_SX_NO_FLOPPY_MODULE;
      case ENXIO: return ERROR_SX_NO_FLOPPY_DRIVE;
      case ENODEV: return ERROR_SX_NO_FLOPPY_CONTROLLER;
      case EBUSY: return ERROR_SHARING_VIOLATION;
      default: return d.path.empty() ? ERROR_FILE_NOT_FOUND : ERROR_GEN_FAILURE;
    }
  }

  // The drive's kind from its CMOS type; false with `error` when the kernel
  // has no drive there.
  bool LearnDrive(DriveState& d, int fd, DWORD& error) {
    // The kernel is asked until it once gives a known type; later opens use the stored answer. A
    // failure stores nothing, so the next open asks again.
    if (d.kind) return true;
    floppy_drive_params p{};
    if (kernel.GetDriveParams(fd, p) < 0) {
      error = ERROR_SX_NO_FLOPPY_CONTROLLER;
      return false;
    }
    const auto kind = DriveKindOfCmos(p.cmos);
    if (!kind) {
      error = ERROR_SX_NO_FLOPPY_DRIVE;
      return false;
    }
    d.kind = kind;
    d.cmos = p.cmos;
    d.tracks = p.tracks;
    return true;
  }

  // Built anew on each call, so that a change of extended access or client tag counts from the
  // next request on.
  FormatRules Rules(const DriveState& d) const {
    FormatRules r;
    // Open runs LearnDrive before it hands out a handle, so requests on a handle find the kind set
    // and do not meet this default.
    r.kind = d.kind.value_or(DriveKind::k35HD);
    r.driverInstalled = true;
    r.extendedAccess = d.extended;
    r.driverVersion = kKernelDriverVersion;
    // Both conditions are needed: the tag stays in place after extended access ends, and must then
    // have no effect.
    r.preferTi = d.extended && d.clientTag == kTiManagerClientTag;
    return r;
  }

  // Formats the drive takes and the kernel can express.
  std::vector<PhysicalFormat> Allowed(const DriveState& d) const {
    // Keeps the order of AllowedFormats. Identify takes the first match, so that order decides
    // between formats a disk cannot tell apart.
    std::vector<PhysicalFormat> out;
    for (const PhysicalFormat& f : emulator::AllowedFormats(Rules(d))) {
      DWORD refusal = 0;
      if (KernelGeometry(f, Rules(d).kind, refusal)) out.push_back(f);
    }
    return out;
  }

  // Whether the disk is in the drive; false with ERROR_NOT_READY when not.
  bool DiskPresent(int fd, DWORD& error, bool* writable = nullptr) {
    floppy_drive_struct s{};
    if (kernel.PollDriveState(fd, s) < 0) {
      error = ERROR_NOT_READY;
      return false;
    }
    // The change line still active after the driver stepped the head, or
    // the step not even done: no disk.
    if (s.flags & (FD_DISK_NEWCHANGE | FD_VERIFY)) {
      error = ERROR_NOT_READY;
      return false;
    }
    // Written only when a disk is present; on failure the caller's variable keeps its initial
    // value.
    if (writable) *writable = (s.flags & FD_DISK_WRITABLE) != 0;
    return true;
  }

  // Sets the kernel's geometry to `g` unless it is that already; a change
  // drops what the kernel buffered in the old one.
  bool Apply(int fd, const floppy_struct& g, DWORD& error) {
    floppy_struct now{};
    // Comparing first spares the flush on each transfer in an unchanged format. If the current
    // geometry cannot be read, it is set anyway.
    if (kernel.GetGeometry(fd, now) == 0 && SameGeometry(now, g)) return true;
    const int r = kernel.SetGeometry(fd, g);
    if (r < 0) {
      error = r == -EACCES || r == -EPERM ? ERROR_SX_FLOPPY_PERMISSION : ERROR_INVALID_PARAMETER;
      return false;
    }
    // The same offset means another sector in another geometry. Block 18 is cylinder 1 head 0 with
    // 9 sectors and two heads, but cylinder 0 head 1 with 18 sectors, so old buffers would answer
    // with the wrong data.
    kernel.Flush(fd);
    return true;
  }

  // `error` is touched only when the result is empty, and then holds the reason KernelGeometry
  // gave.
  std::optional<floppy_struct> GeometryFor(const DriveState& d, const PhysicalFormat& f,
                                           DWORD& error) const {
    DWORD refusal = 0;
    auto g = KernelGeometry(f, d.kind.value_or(DriveKind::k35HD), refusal);
    if (!g) error = refusal;
    return g;
  }

  std::optional<PhysicalFormat> SelectedFormat(const DriveState& d) const {
    if (!d.selected) return std::nullopt;
    if (*d.selected == kCustomFormat) {
      // With the custom format selected, CurrentConstants passes over its table step, so this
      // gives the constants a program set, else those of the mounted disk, else the defaults.
      MediaConstants c = CurrentConstants(d);
      c.formatId = kCustomFormat;
      return emulator::FormatOf(c, 1);
    }
    const PhysicalFormat* f = emulator::FindPhysicalFormat(*d.selected);
    return f ? std::optional<PhysicalFormat>(*f) : std::nullopt;
  }

  // The constants of `f` as this drive sees them. A 5.25-inch HD drive turns at 360 rpm instead of
  // 300, so a track written at 250 kbit/s passes at 250 * 360 / 300 = 300 kbit/s. Hence both low
  // rates become 300 there and 250 in other drives; higher rates stay as they are.
  MediaConstants ConstantsOn(const DriveState& d, const PhysicalFormat& f) const {
    MediaConstants c = emulator::ConstantsOf(f);
    if (f.rate == DataRate::k250 || f.rate == DataRate::k300)
      c.dataRate = d.kind == DriveKind::k525HD ? DataRate::k300 : DataRate::k250;
    return c;
  }

  // The first source that exists wins: constants set by a program, the selected table format, the
  // mounted format, then the defaults.
  MediaConstants CurrentConstants(const DriveState& d) const {
    if (d.constants) return *d.constants;
    if (d.selected && *d.selected != kCustomFormat) {
      if (const PhysicalFormat* f = emulator::FindPhysicalFormat(*d.selected))
        return ConstantsOn(d, *f);
    }
    if (d.mounted) return ConstantsOn(d, *d.mounted);
    return MediaConstants{};
  }

  // One probe of identification: the 512-byte block `unit` of the track
  // (cylinder, head) in geometry `g`, if it reads.
  using ProbeKey = std::tuple<unsigned, unsigned, unsigned, unsigned, unsigned, std::uint64_t>;
  using Block = std::optional<std::vector<std::uint8_t>>;
  // Failed reads are remembered as well as good ones, since many candidate formats ask for the
  // same block and a failing read is slow. The returned reference points into `seen` and stays
  // valid as more probes are added, because a std::map does not move its elements. `block` is only
  // scratch space.
  const Block& Probe(int fd, const floppy_struct& g, unsigned cylinder, unsigned head,
                     unsigned unit, std::map<ProbeKey, Block>& seen, Aligned& block) {
    // `unit` counts from 0. With 9 sectors and 2 heads, cylinder 0 head 1 unit 0 is block (0 * 2 +
    // 1) * 9 + 0 = 9, byte 4608.
    const std::uint64_t offset =
        ((std::uint64_t{cylinder} * g.head + head) * g.sect + unit) * kBlock;
    // Geometries alike in these five fields share one result; a difference in any other field does
    // not cause a new read.
    const ProbeKey key{g.sect, g.head, g.track, g.stretch, g.rate, offset};
    if (auto it = seen.find(key); it != seen.end()) return it->second;
    DWORD error = 0;
    Block got;
    // A geometry the kernel refuses counts as a block that does not read, and so does a short
    // read.
    if (Apply(fd, g, error) &&
        kernel.Read(fd, block.data(), kBlock, offset) == static_cast<long>(kBlock))
      got.emplace(block.data(), block.data() + kBlock);
    return seen[key] = std::move(got);
  }

  // Whether the disk is written as `f`: the last sector of cylinder 0 on
  // every head of the format and of its last cylinder read, and no sector,
  // head or cylinder beyond the format's does.
  bool Matches(int fd, const DriveState& d, const PhysicalFormat& f,
               std::map<ProbeKey, Block>& seen, Aligned& block) {
    DWORD error = 0;
    const auto g = GeometryFor(d, f, error);
    if (!g) return false;
    // Counted from 0, so 8 for a track of 9. A disk with fewer sectors than the format has no such
    // block and is refused at the first probe.
    const unsigned last = g->sect - 1;
    if (!Probe(fd, *g, 0, 0, last, seen, block)) return false;
    // A controller that answers a sector no disk has (QEMU's does) says
    // nothing by answering the sectors past a format's: only the table's
    // order tells the formats apart there.
    floppy_struct nowhere = *g;
    // One sector a track, numbered from 0xF7, so that block 0 asks for sector 247. Of the stretch
    // bits only the track doubling is kept, which leaves the new sector base free to be set.
    nowhere.sect = 1;
    nowhere.stretch = (g->stretch & FD_STRETCH) | static_cast<unsigned>(FD_MKSECTBASE(0xF7));
    // `size` is the block count of the whole medium and must follow every change of sect, head or
    // track, here and in the variants below.
    nowhere.size = nowhere.sect * nowhere.head * nowhere.track;
    const bool lax = Probe(fd, nowhere, 0, 0, 0, seen, block).has_value();
    floppy_struct wider = *g;
    wider.sect += 1;
    wider.size = wider.sect * wider.head * wider.track;
    // Block g->sect is the first one past the format's track. A disk with 9 sectors passes the
    // test above for an 8-sector format, but its ninth sector answers here, and the 8-sector
    // format is refused.
    if (!lax && Probe(fd, wider, 0, 0, g->sect, seen, block)) return false;
    if (g->head == 2) {
      if (!Probe(fd, *g, 0, 1, last, seen, block)) return false;
    } else {
      // A one-sided format must find nothing on head 1; otherwise a two-sided disk with the same
      // track layout would pass for it.
      floppy_struct sides = *g;
      sides.head = 2;
      sides.size = sides.sect * sides.head * sides.track;
      if (!lax && Probe(fd, sides, 0, 1, 0, seen, block)) return false;
    }
    // Refuses a format with more cylinders than the disk: for 80 cylinders this reads cylinder 79,
    // which a 40-cylinder disk does not have.
    if (!Probe(fd, *g, g->track - 1, g->head - 1, last, seen, block)) return false;
    // With the stretch bit a cylinder takes two head positions. A 40-cylinder format then needs
    // (40 + 1) * 2 = 82 of them for the extra cylinder: with d.tracks at 83 it is probed, with 80
    // the test is skipped so that the head is not sent beyond its reach.
    const unsigned step = (g->stretch & FD_STRETCH) ? 2 : 1;
    if (!lax && (g->track + 1) * step <= d.tracks) {
      floppy_struct longer = *g;
      longer.track += 1;
      longer.size = longer.sect * longer.head * longer.track;
      if (Probe(fd, longer, g->track, 0, 0, seen, block)) return false;
    }
    return true;
  }

  // The format of the disk in the drive: of the formats the drive takes
  // now, the first it is written in (a TI-99/4A one first for the TI
  // manager).
  std::optional<PhysicalFormat> Identify(int fd, DriveState& d) {
    // May move the head and change the kernel's geometry many times, and leaves the last probed
    // geometry set. Callers that transfer data afterwards must therefore go through Apply.
    std::vector<PhysicalFormat> candidates = Allowed(d);
    // A stable partition keeps the table's order within each of the two groups, which matters
    // because the first match wins.
    if (Rules(d).preferTi)
      std::stable_partition(candidates.begin(), candidates.end(),
                            [](const PhysicalFormat& f) { return platform::floppy::IsTiFormat(f.id); });
    // Lives for one identification only, so a disk changed later is not judged by blocks of the
    // one before.
    std::map<ProbeKey, Block> seen;
    Aligned block(kBlock);
    if (!block.ok()) return std::nullopt;
    for (const PhysicalFormat& f : candidates) {
      if (Matches(fd, d, f, seen, block)) return f;
    }
    return std::nullopt;
  }

  // The format byte offsets are taken in.
  std::optional<PhysicalFormat> AddressingFormat(int fd, DriveState& d, DWORD& error) {
    // The cheap answers come first; probing is the last resort, and its result is kept so that the
    // next transfer does not probe again.
    if (auto f = SelectedFormat(d)) return f;
    if (d.mounted) return d.mounted;
    if (!DiskPresent(fd, error)) return std::nullopt;
    if (auto f = Identify(fd, d)) {
      d.mounted = f;
      return f;
    }
    error = ERROR_UNRECOGNIZED_MEDIA;
    return std::nullopt;
  }

  // What a failed transfer of the kernel means for the programs.
  DWORD TransferError(int fd, int err, bool writing) {
    // The drive is polled before the errno is looked at, because a disk taken out in mid-transfer
    // can show up as a plain I/O error.
    DWORD error = 0;
    bool writable = true;
    if (!DiskPresent(fd, error, &writable)) return ERROR_NOT_READY;
    if (err == EROFS || (writing && !writable)) return ERROR_WRITE_PROTECT;
    if (err == ENXIO || err == ENOMEDIUM) return ERROR_NOT_READY;
    if (err == ENOSPC) return ERROR_SECTOR_NOT_FOUND;
    if (err == EINVAL) return ERROR_INVALID_PARAMETER;
    // EIO: the controller could not read the sector (a bad CRC or no such
    // sector; the kernel does not tell them apart).
    return writing ? ERROR_WRITE_FAULT : ERROR_CRC;
  }
};

namespace {

// One open handle. It owns the descriptor, while d_ belongs to Impl and is shared with the other
// handles on the drive.
class KernelFile final : public DeviceFile {
 public:
  KernelFile(KernelDrives::Impl& impl, DriveState& d, int fd, std::uint64_t handle)
      : impl_(impl), d_(d), fd_(fd), handle_(handle) {}
  ~KernelFile() override {
    std::lock_guard lock(impl_.mutex);
    // Must come before the descriptor is closed, since the unlock goes through it.
    Release();
    impl_.kernel.Close(fd_);
  }

  bool Read(std::uint64_t offset, void* buffer, DWORD size, DWORD& done, DWORD& error) override {
    std::lock_guard lock(impl_.mutex);
    return Transfer(offset, static_cast<std::uint8_t*>(buffer), size, done, error, false);
  }

  bool Write(std::uint64_t offset, const void* buffer, DWORD size, DWORD& done,
             DWORD& error) override {
    std::lock_guard lock(impl_.mutex);
    // The cast is sound because Transfer only reads from `buffer` when `writing` is true.
    return Transfer(offset, const_cast<std::uint8_t*>(static_cast<const std::uint8_t*>(buffer)),
                    size, done, error, true);
  }

  bool Control(DWORD code, const void* in, DWORD inSize, void* out, DWORD outSize,
               DWORD& returned, DWORD& error) override;

  // Gives up the lock and nothing else. The descriptor stays open until the destructor, which
  // closes it exactly once.
  bool Close(DWORD& /*error*/) override {
    std::lock_guard lock(impl_.mutex);
    Release();
    return true;
  }

 private:
  void Release() {
    // May be called repeatedly: after the first call lockOwner is 0, which matches no handle, and
    // a lock held by another handle is left alone.
    if (d_.lockOwner == handle_) {
      impl_.kernel.Unlock(fd_);
      d_.lockOwner = 0;
    }
  }

  bool Transfer(std::uint64_t offset, std::uint8_t* buffer, DWORD size, DWORD& done,
                DWORD& error, bool writing);
  bool Geometry(void* out, DWORD outSize, DWORD& returned, DWORD& error);
  bool MediaTypes(void* out, DWORD outSize, DWORD& returned, DWORD& error);
  bool FormatTracks(const std::uint8_t* in, std::size_t listed, DWORD& error);
  bool ReadSectorIds(const std::uint8_t* in, std::uint8_t* out, DWORD outSize, DWORD& returned,
                     DWORD& error);

  KernelDrives::Impl& impl_;
  DriveState& d_;
  int fd_;
  std::uint64_t handle_;
};

// Sets `error` only on refusal. With n of 0 a null pointer is accepted.
bool NeedIn(const void* in, DWORD inSize, DWORD n, DWORD& error) {
  if (inSize >= n && (n == 0 || in != nullptr)) return true;
  error = ERROR_INVALID_PARAMETER;
  return false;
}

bool NeedOut(const void* out, DWORD outSize, DWORD n, DWORD& error) {
  if (outSize >= n && (n == 0 || out != nullptr)) return true;
  error = ERROR_INSUFFICIENT_BUFFER;
  return false;
}

// Moves bytes at any offset and length by way of an aligned block buffer. On failure `done` stays
// 0, even if the kernel has already written some blocks.
bool KernelFile::Transfer(std::uint64_t offset, std::uint8_t* buffer, DWORD size, DWORD& done,
                          DWORD& error, bool writing) {
  done = 0;
  auto f = impl_.AddressingFormat(fd_, d_, error);
  if (!f) return false;
  const auto g = impl_.GeometryFor(d_, *f, error);
  if (!g) return false;
  // Asked before any geometry is set, so a write to a protected disk fails without disturbing the
  // kernel's state.
  if (writing) {
    bool writable = true;
    if (!impl_.DiskPresent(fd_, error, &writable)) return false;
    if (!writable) {
      error = ERROR_WRITE_PROTECT;
      return false;
    }
  }
  // g->size counts 512-byte blocks: 2880 of them give 1,474,560 bytes.
  const std::uint64_t total = std::uint64_t{g->size} * kBlock;
  if (size == 0) return true;
  if (offset >= total) {
    if (!writing) return true;  // past the last track: nothing, no error
    error = ERROR_SECTOR_NOT_FOUND;
    return false;
  }
  if (!impl_.Apply(fd_, *g, error)) return false;
  // A request that runs over the end is cut and still succeeds, with `done` telling how much. On
  // 1440 blocks (737,280 bytes), 1024 bytes from 736,768 become 512.
  const std::uint64_t n = std::min<std::uint64_t>(size, total - offset);
  // The kernel moves whole 512-byte blocks: a sector of 128 or 256 bytes
  // is read with its neighbours in the block, and written back with them.
  const std::uint64_t start = offset / kBlock * kBlock;
  // Rounds the end up as `start` is rounded down. For 128 bytes at offset 128, start is 0 and end
  // is (128 + 128 + 511) / 512 * 512 = 512, so one whole block is moved.
  const std::uint64_t end = (offset + n + kBlock - 1) / kBlock * kBlock;
  Aligned bounce(static_cast<std::size_t>(end - start));
  if (!bounce.ok()) {
    error = ERROR_NOT_ENOUGH_MEMORY;
    return false;
  }
  const bool partial = start != offset || end != offset + n;
  // A write that does not fill its blocks must read them first, or the unset bytes of the buffer
  // would overwrite the neighbouring data. A write of whole blocks skips the read.
  if (!writing || partial) {
    const long r = impl_.kernel.Read(fd_, bounce.data(), bounce.size(), start);
    if (r < 0) {
      // When the read ahead of a partial write fails, the program asked for a write, so the error
      // is reported as one of writing.
      error = impl_.TransferError(fd_, static_cast<int>(-r), writing);
      return false;
    }
    // A short read yields no data at all, not even the part that arrived.
    if (static_cast<std::uint64_t>(r) < bounce.size()) {
      error = ERROR_SECTOR_NOT_FOUND;
      return false;
    }
  }
  if (!writing) {
    std::memcpy(buffer, bounce.data() + (offset - start), n);
    done = static_cast<DWORD>(n);
    return true;
  }
  std::memcpy(bounce.data() + (offset - start), buffer, n);
  const long w = impl_.kernel.Write(fd_, bounce.data(), bounce.size(), start);
  if (w < 0) {
    error = impl_.TransferError(fd_, static_cast<int>(-w), true);
    return false;
  }
  if (static_cast<std::uint64_t>(w) < bounce.size()) {
    error = ERROR_WRITE_FAULT;
    return false;
  }
  done = static_cast<DWORD>(n);
  return true;
}

bool KernelFile::Geometry(void* out, DWORD outSize, DWORD& returned, DWORD& error) {
  if (!NeedOut(out, outSize, sizeof(DISK_GEOMETRY), error)) return false;
  if (!impl_.DiskPresent(fd_, error)) return false;
  std::optional<PhysicalFormat> f = impl_.SelectedFormat(d_);
  // A selected format is reported as it stands, with no look at the disk beyond its presence.
  // Without one the disk is identified afresh on each request.
  if (!f) {
    f = impl_.Identify(fd_, d_);
    d_.mounted = f;
    // Once the disk proves to be of a table format, custom constants would hide it, since
    // CurrentConstants puts them first. Constants with another format id are kept.
    if (f && d_.constants && d_.constants->formatId == kCustomFormat) d_.constants.reset();
  }
  DISK_GEOMETRY g{};
  if (!f) {
    // Reported as success with an all-zero geometry, not as an error.
    if (impl_.Rules(d_).preferTi) {
      // Format 0: the TI manager offers to format such a disk.
      std::memcpy(out, &g, sizeof g);
      returned = sizeof g;
      return true;
    }
    // Working out a format no table row has takes the sector IDs, which
    // only a kernel with raw commands reads.
    error = d_.deduction && d_.extended ? ERROR_SX_NO_RAW_COMMANDS : ERROR_UNRECOGNIZED_MEDIA;
    return false;
  }
  g.Cylinders.QuadPart = f->cylinders;
  g.MediaType = static_cast<MEDIA_TYPE>(f->id);
  g.TracksPerCylinder = f->heads;
  g.SectorsPerTrack = f->sectors;
  g.BytesPerSector = f->BytesPerSector();
  std::memcpy(out, &g, sizeof g);
  returned = sizeof g;
  return true;
}

bool KernelFile::MediaTypes(void* out, DWORD outSize, DWORD& returned, DWORD& error) {
  const std::vector<PhysicalFormat> formats = impl_.Allowed(d_);
  // A null buffer counts as no room, whatever size is given with it.
  const std::size_t room = out ? outSize / sizeof(DISK_GEOMETRY) : 0;
  if (room == 0 && !formats.empty()) {
    error = ERROR_INSUFFICIENT_BUFFER;
    return false;
  }
  // A buffer too small for the list gets the entries that fit, with `returned` set, and the call
  // still fails with ERROR_MORE_DATA. At 24 bytes an entry, 60 bytes hold 2 of 5 formats and
  // `returned` is 48.
  const std::size_t n = std::min(room, formats.size());
  auto* bytes = static_cast<std::uint8_t*>(out);
  for (std::size_t k = 0; k < n; ++k) {
    const PhysicalFormat& f = formats[k];
    DISK_GEOMETRY g{};
    g.Cylinders.QuadPart = f.cylinders;
    g.MediaType = static_cast<MEDIA_TYPE>(f.id);
    g.TracksPerCylinder = f.heads;
    g.SectorsPerTrack = f.sectors;
    g.BytesPerSector = f.BytesPerSector();
    // Copied bytewise, because the caller's buffer need not be aligned for DISK_GEOMETRY.
    std::memcpy(bytes + k * sizeof g, &g, sizeof g);
  }
  returned = static_cast<DWORD>(n * sizeof(DISK_GEOMETRY));
  if (n < formats.size()) {
    error = ERROR_MORE_DATA;
    return false;
  }
  return true;
}

// The kernel lays a track down in its own sector order (interleave 1, or
// 2 with a format gap under 0x22, and a skew from track to track) with its
// own fill byte: a sector list is taken for its count only.
bool KernelFile::FormatTracks(const std::uint8_t* in, std::size_t listed, DWORD& error) {
  // Five 32-bit values: media type, first and last cylinder, first and last head, both ends
  // included. Control has checked that the bytes are there.
  const std::uint32_t mediaType = Get32(in);
  const std::uint32_t c0 = Get32(in + 4), c1 = Get32(in + 8), h0 = Get32(in + 12),
                      h1 = Get32(in + 16);
  std::optional<PhysicalFormat> f = impl_.SelectedFormat(d_);
  // The media type in the request counts only while no format is selected, and must then be one
  // the drive may use now.
  if (!f) {
    const PhysicalFormat* known = emulator::FindPhysicalFormat(mediaType);
    if (known && emulator::FormatAllowed(impl_.Rules(d_), *known)) f = *known;
  }
  // All ranges are checked before the disk is touched. `listed` is 0 when the request has no
  // sector list; otherwise it must equal the format's sectors per track.
  if (!f || c0 > c1 || c1 >= f->cylinders || h0 > h1 || h1 >= f->heads ||
      (listed != 0 && listed != f->sectors)) {
    error = ERROR_INVALID_PARAMETER;
    return false;
  }
  const auto g = impl_.GeometryFor(d_, *f, error);
  if (!g) return false;
  bool writable = true;
  if (!impl_.DiskPresent(fd_, error, &writable)) return false;
  if (!writable) {
    error = ERROR_WRITE_PROTECT;
    return false;
  }
  if (!impl_.Apply(fd_, *g, error)) return false;
  // Takes the kernel's negative result, sets `error` and returns false, so that callers can return
  // it directly.
  auto fail = [&](int r) {
    const int err = -r;
    if (err == EROFS) error = ERROR_WRITE_PROTECT;
    else if (err == ENODEV || err == ENXIO) error = ERROR_NOT_READY;
    else if (err == EBUSY) error = ERROR_DRIVE_LOCKED;
    else if (err == EACCES || err == EPERM) error = ERROR_SX_FLOPPY_PERMISSION;
    else if (err == EINVAL) error = ERROR_INVALID_PARAMETER;
    else error = ERROR_WRITE_FAULT;
    return false;
  };
  if (const int r = impl_.kernel.FormatBegin(fd_); r < 0) return fail(r);
  // Heads run inside cylinders, so both sides are done before the head steps on.
  for (std::uint32_t c = c0; c <= c1; ++c) {
    for (std::uint32_t h = h0; h <= h1; ++h) {
      format_descr t{};
      t.device = static_cast<unsigned>(d_.index);
      t.head = h;
      t.track = c;
      if (const int r = impl_.kernel.FormatTrack(fd_, t); r < 0) {
        // A begun format is ended on this path too, and the error reported is that of the track,
        // not of the ending.
        impl_.kernel.FormatEnd(fd_);
        return fail(r);
      }
    }
  }
  impl_.kernel.FormatEnd(fd_);
  // The new format is known, so the next transfer needs no identification.
  d_.mounted = f;
  return true;
}

// READ ID, once per sector passing under the head, until the first ID
// comes round again.
bool KernelFile::ReadSectorIds(const std::uint8_t* in, std::uint8_t* out, DWORD outSize,
                               DWORD& returned, DWORD& error) {
  const unsigned cylinder = in[0], head = in[1];
  if (!impl_.DiskPresent(fd_, error)) return false;
  const MediaConstants c = impl_.CurrentConstants(d_);
  // Control passes an outSize of 0 for a null buffer. Room is then 0, the loop does not run, and
  // `out` is never written.
  const unsigned room = outSize / kSectorIdSize;
  std::vector<SectorId> ids;
  // The limit of 64 ends the loop when the first ID is not met again.
  for (unsigned tries = 0; tries < 64 && ids.size() < room; ++tries) {
    floppy_raw_cmd raw{};
    raw.flags = FD_RAW_INTR | FD_RAW_NEED_SEEK | FD_RAW_NEED_DISK;
    raw.rate = static_cast<unsigned char>(CodeOf(ControllerRate(c.dataRate)));
    // Raw commands take head positions, not cylinders: with the shift set, cylinder 20 lies at
    // position 40.
    raw.track = static_cast<int>(cylinder << (c.cylinderShift ? 1 : 0));
    // The bit 0x40 selects MFM, so the command byte is 0x4A for MFM and 0x0A for FM.
    raw.cmd[0] = static_cast<unsigned char>(0x0A | (c.encoding == Encoding::MFM ? 0x40 : 0));  // READ ID
    // Head in bit 2, drive in bits 1-0: head 1 of drive 1 gives 5.
    raw.cmd[1] = static_cast<unsigned char>((head << 2) | (d_.index & 3));
    raw.cmd_count = 2;
    const int r = impl_.kernel.RawCommand(fd_, raw);
    if (r == -EOPNOTSUPP || r == -ENOTTY || r == -ENOSYS) {
      error = ERROR_SX_NO_RAW_COMMANDS;
      return false;
    }
    if (r < 0) {
      error = r == -EACCES || r == -EPERM ? ERROR_SX_FLOPPY_PERMISSION : ERROR_IO_DEVICE;
      return false;
    }
    // ST0 bits 7-6: the command ended abnormally (no ID found).
    if (raw.reply_count < 7 || (raw.reply[0] & 0xC0) != 0) break;
    // The first three reply bytes are status, so the ID starts at the fourth.
    SectorId id{};
    id.cylinder = raw.reply[3];
    id.head = raw.reply[4];
    id.sector = raw.reply[5];
    id.sizeCode = raw.reply[6];
    // On a track with sectors 1 to 9 the tenth reading brings sector 1 again; it is dropped and
    // nine IDs are returned. All four fields must agree, as IDs may differ in any of them.
    if (!ids.empty() && ids.front().cylinder == id.cylinder && ids.front().head == id.head &&
        ids.front().sector == id.sector && ids.front().sizeCode == id.sizeCode)
      break;
    ids.push_back(id);
  }
  // IDs gathered before a break are still returned, and a track without any gives success with 0
  // bytes. The elements are copied as they lie in memory, so SectorId must keep the layout and
  // size programs expect.
  if (!ids.empty()) std::memcpy(out, ids.data(), ids.size() * kSectorIdSize);
  returned = static_cast<DWORD>(ids.size() * kSectorIdSize);
  return true;
}

// Holds the mutex for the whole request, so a request sees and changes the shared DriveState
// without another coming between.
bool KernelFile::Control(DWORD code, const void* inVoid, DWORD inSize, void* outVoid,
                         DWORD outSize, DWORD& returned, DWORD& error) {
  std::lock_guard lock(impl_.mutex);
  returned = 0;
  const auto* in = static_cast<const std::uint8_t*>(inVoid);
  auto* out = static_cast<std::uint8_t*>(outVoid);
  auto reply1 = [&](std::uint8_t v) {
    if (!NeedOut(out, outSize, 1, error)) return false;
    out[0] = v;
    returned = 1;
    return true;
  };
  // Both buffers are checked before the flag changes, so a refused request leaves it as it was.
  // The input is read before the reply is written, so one buffer may serve for both.
  auto toggle = [&](bool& flag) {
    if (!NeedIn(in, inSize, 1, error) || !NeedOut(out, outSize, 1, error)) return false;
    const bool previous = flag;
    flag = in[0] != 0;
    return reply1(previous ? 1 : 0);
  };
  switch (code) {
    case kIoctlGetDriverVersion: {
      if (!NeedOut(out, outSize, 4, error)) return false;
      const std::uint32_t v = kKernelDriverVersion;
      std::memcpy(out, &v, 4);
      returned = 4;
      return true;
    }
    // Larger CMOS types are reported as 5.
    case kIoctlGetBiosDriveType: return reply1(static_cast<std::uint8_t>(std::min(d_.cmos, 5)));
    case kIoctlGetControllerKind: return reply1(static_cast<std::uint8_t>(ControllerKind::Standard));
    case kIoctlSetFormatDeduction: return toggle(d_.deduction);
    case kIoctlSetCustomFormatMode: return toggle(d_.customMode);
    case kIoctlEmptyTrackReset: return true;
    case kIoctlReadSectorIds:
      if (!NeedIn(in, inSize, 2, error)) return false;
      return ReadSectorIds(in, out, out ? outSize : 0, returned, error);
    case kIoctlGetMediaConstants: {
      if (!NeedOut(out, outSize, kMediaConstantsSize, error)) return false;
      const auto bytes = impl_.CurrentConstants(d_).Encode();
      std::memcpy(out, bytes.data(), bytes.size());
      returned = kMediaConstantsSize;
      return true;
    }
    case kIoctlSetMediaConstants: {
      if (!NeedIn(in, inSize, kMediaConstantsSize, error)) return false;
      const MediaConstants c = MediaConstants::Decode(std::span(in, kMediaConstantsSize));
      // Checked here because the stored constants are later used as they are, for custom formats
      // and for READ ID.
      if (c.heads < 1 || c.heads > 2 || c.sizeCode > 7 || !IsKnown(c.dataRate) || !IsKnown(c.encoding) ||
          c.sectorsPerTrack == 0) {
        error = ERROR_INVALID_PARAMETER;
        return false;
      }
      d_.constants = c;
      return true;
    }
    case kIoctlBeginExtendedAccess:
      if (!NeedIn(in, inSize, 4, error)) return false;
      d_.extended = true;
      d_.clientTag = Get32(in);
      return true;
    case kIoctlEndExtendedAccess: d_.extended = false; return true;
    case kIoctlSelectFormat: {
      // Cleared before any check, so that after a refused selection an apply request fails instead
      // of applying an earlier choice.
      d_.pending.reset();
      if (!NeedIn(in, inSize, 4, error)) return false;
      const std::uint32_t id = Get32(in);
      if (id == kCustomFormat) {
        if (!d_.customMode) {
          error = ERROR_INVALID_PARAMETER;
          return false;
        }
      } else {
        const PhysicalFormat* f = emulator::FindPhysicalFormat(id);
        if (!f || !emulator::FormatAllowed(impl_.Rules(d_), *f)) {
          error = ERROR_INVALID_PARAMETER;
          return false;
        }
        // A format the drive may use can still be one the kernel cannot express; refusing it here
        // spares a failure at the first transfer.
        if (!impl_.GeometryFor(d_, *f, error)) return false;
      }
      d_.pending = id;
      return true;
    }
    case kIoctlApplySelectedFormat:
      if (!d_.pending) {
        error = ERROR_INVALID_PARAMETER;
        return false;
      }
      d_.selected = d_.pending;
      d_.pending.reset();
      // Constants set earlier would outrank those of the table format just selected. For the
      // custom format they are its definition and must stay.
      if (*d_.selected != kCustomFormat) d_.constants.reset();
      return true;
    case kIoctlReleaseFormat:
      // `mounted` is kept, so transfers go back to the format known from the disk.
      d_.selected.reset();
      d_.pending.reset();
      d_.constants.reset();
      return true;
    case kIoctlSetFormatTimeSwitch: {
      if (!NeedIn(in, inSize, 1, error) || !NeedOut(out, outSize, 1, error)) return false;
      const std::uint8_t previous = d_.formatTimeSwitch;
      d_.formatTimeSwitch = in[0];
      return reply1(previous);
    }
    case kIoctlSetStepRate:
      if (!NeedIn(in, inSize, 1, error)) return false;
      d_.stepRate = in[0];
      return true;
    case kIoctlRestoreStepRate: d_.stepRate = 0; return true;
    case IOCTL_DISK_GET_MEDIA_TYPES:
    case IOCTL_STORAGE_GET_MEDIA_TYPES: return MediaTypes(out, outSize, returned, error);
    case IOCTL_DISK_GET_DRIVE_GEOMETRY: return Geometry(out, outSize, returned, error);
    case IOCTL_DISK_LOAD_MEDIA:
    case IOCTL_STORAGE_LOAD_MEDIA:
    case IOCTL_DISK_CHECK_VERIFY:
    case IOCTL_STORAGE_CHECK_VERIFY: return impl_.DiskPresent(fd_, error);
    case IOCTL_DISK_FORMAT_TRACKS:
      if (!NeedIn(in, inSize, sizeof(FORMAT_PARAMETERS), error)) return false;
      return FormatTracks(in, 0, error);
    case IOCTL_DISK_FORMAT_TRACKS_EX: {
      // The fixed part must be there before the count at byte 22 can be read; the list of 16-bit
      // sector numbers follows at byte 24. A count of 9 needs 24 + 2 * 9 = 42 bytes.
      if (!NeedIn(in, inSize, 24, error)) return false;
      const std::uint16_t count = Get16(in + 22);
      if (count == 0 || !NeedIn(in, inSize, 24u + 2u * count, error)) {
        error = ERROR_INVALID_PARAMETER;
        return false;
      }
      return FormatTracks(in, count, error);
    }
    case FSCTL_LOCK_VOLUME: {
      // Locking twice through one handle succeeds without asking the kernel, and a single unlock
      // undoes it. Another handle's lock is refused from lockOwner alone.
      if (d_.lockOwner == handle_) return true;
      if (d_.lockOwner != 0 || impl_.kernel.Lock(fd_) < 0) {
        error = ERROR_ACCESS_DENIED;
        return false;
      }
      d_.lockOwner = handle_;
      return true;
    }
    case FSCTL_UNLOCK_VOLUME:
      if (d_.lockOwner != handle_) {
        error = ERROR_NOT_LOCKED;
        return false;
      }
      Release();
      return true;
    case FSCTL_DISMOUNT_VOLUME:
      // Nothing of ours mounts the disk; another holder of the lock refuses.
      if (d_.lockOwner != 0 && d_.lockOwner != handle_) {
        error = ERROR_ACCESS_DENIED;
        return false;
      }
      return true;
    default:
      error = ERROR_INVALID_FUNCTION;
      return false;
  }
}

}  // namespace

KernelDrives::KernelDrives(Kernel& kernel, DrivePaths paths)
    : paths_(std::move(paths)), impl_(std::make_unique<Impl>(kernel)) {
  // Reads the member paths_, because the parameter has been moved from.
  for (int i = 0; i < 2; ++i) {
    impl_->drives[i].index = i;
    impl_->drives[i].path = paths_[i];
  }
}

KernelDrives::~KernelDrives() = default;

// Access, share mode and flags have no influence: write protection is found at the time of the
// write.
std::unique_ptr<DeviceFile> KernelDrives::Open(std::string_view path, DWORD /*access*/,
                                               DWORD /*share*/, DWORD creation, DWORD /*flags*/,
                                               DWORD& error) {
  const int index = RootIndex(path);
  if (index < 0 || paths_[index].empty()) {
    error = ERROR_FILE_NOT_FOUND;
    return nullptr;
  }
  if (creation != OPEN_EXISTING) {
    error = ERROR_ACCESS_DENIED;
    return nullptr;
  }
  std::lock_guard lock(impl_->mutex);
  DriveState& d = impl_->drives[index];
  const int fd = impl_->kernel.Open(d.path);
  if (fd < 0) {
    error = impl_->OpenError(d, -fd);
    return nullptr;
  }
  // No KernelFile owns the descriptor yet, so it must be closed here on failure.
  if (!impl_->LearnDrive(d, fd, error)) {
    impl_->kernel.Close(fd);
    return nullptr;
  }
  return std::make_unique<KernelFile>(*impl_, d, fd, impl_->nextHandle++);
}

// Answers from the configured paths alone, without opening the drive.
UINT KernelDrives::DriveType(std::string_view root) {
  const int index = RootIndex(root);
  return index >= 0 && !paths_[index].empty() ? DRIVE_REMOVABLE : DRIVE_NO_ROOT_DIR;
}

DWORD KernelDrives::LogicalDrives() {
  DWORD mask = 0;
  for (int i = 0; i < 2; ++i) {
    // Bit 0 is A: and bit 1 is B:, so both drives give 3.
    if (!paths_[i].empty()) mask |= 1u << i;
  }
  return mask;
}

// An empty result has two meanings: with `error` untouched no real drives are wanted, with `error`
// set the value is malformed. The caller should pass in an empty string to tell them apart.
std::optional<DrivePaths> ParseRealDrives(std::string_view value, std::string& error) {
  if (value.empty() || value == "no") return std::nullopt;
  if (value == "yes") return DrivePaths{"/dev/fd0", "/dev/fd1"};
  DrivePaths paths;
  while (!value.empty()) {
    const std::size_t comma = value.find(',');
    const std::string_view item = value.substr(0, comma);
    value = comma == std::string_view::npos ? std::string_view{} : value.substr(comma + 1);
    // At least 3 characters, so item[1] exists and the path is not empty: "A=" is refused. An
    // empty item, as in ",A=x", is refused too, while a comma at the very end is accepted because
    // nothing is left to parse.
    if (item.size() < 3 || item[1] != '=' || (item[0] != 'A' && item[0] != 'B' &&
                                              item[0] != 'a' && item[0] != 'b')) {
      error = "\"" + std::string(item) + "\" is not A=PATH or B=PATH";
      return std::nullopt;
    }
    // "b=/dev/fd0" sets only the second path and leaves A: empty, which means no such drive. When
    // a letter is given twice, the later path wins.
    paths[(item[0] == 'A' || item[0] == 'a') ? 0 : 1] = std::string(item.substr(2));
  }
  return paths;
}

}  // namespace sx::kernelfd
