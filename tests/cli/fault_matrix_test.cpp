// The fault matrix: every fault a user's machine can meet against every
// operation of sectorix on a drive, run as the user runs it (the program as
// its own process; the stop button, which only a window has, through the
// console's stop). Each cell checks the exit status, what the program said,
// the output file (an earlier one of its name is there before) and the disk
// afterwards.
#include <gtest/gtest.h>

#include <signal.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <optional>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "cli/common.h"
#include "cli/sectorix/sectorix.h"
#include "emulator/drives.h"
#include "emulator/requests.h"
#include "emulator/testing.h"
#include "formats/transfer.h"
#include "platform/replacing_file.h"
#include "platform/scoped_io.h"
#include "tests/support/files.h"
#include "tests/support/forwarding_io.h"
#include "tests/support/process.h"
#include "ui/console_ui.h"

namespace sx::cli {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;
using support::ReadFileBytes;
using support::WriteFileBytes;

constexpr std::uint32_t kTi = 0x0F109946;  // 40 cylinders, 2 heads, 18 x 256
// One side of one cylinder, 4608 bytes. StopPressedMidway also takes a read or write of exactly
// this size for a track transfer.
constexpr std::size_t kTrack = 18 * 256;
constexpr std::uint32_t kTracks = 80;

enum class Op { Read, ReadSkip, Write, Format, Detect, Map };
enum class Fault {
  BadSector,
  BadTrack,
  NotReady,
  WriteProtected,
  NoDriver,
  OldDriver,
  NoDriveB,
  NoDisk,
  UnwritableOutput,
  FullOutput,
  ShortImage,
  LongImage,
  StopMidTransfer,
  Sigint,
  Sigterm,
  Sighup,
  Sigpipe,
  TwoProcesses,
};

const char* OpName(Op op) {
  switch (op) {
    case Op::Read: return "Read";
    case Op::ReadSkip: return "ReadWithSkip";
    case Op::Write: return "Write";
    case Op::Format: return "Format";
    case Op::Detect: return "Detect";
    case Op::Map: return "Map";
  }
  return "?";
}

const char* FaultName(Fault f) {
  switch (f) {
    case Fault::BadSector: return "BadSector";
    case Fault::BadTrack: return "BadTrack";
    case Fault::NotReady: return "NotReady";
    case Fault::WriteProtected: return "WriteProtected";
    case Fault::NoDriver: return "NoDriver";
    case Fault::OldDriver: return "OldDriver";
    case Fault::NoDriveB: return "NoDriveB";
    case Fault::NoDisk: return "NoDisk";
    case Fault::UnwritableOutput: return "UnwritableOutput";
    case Fault::FullOutput: return "FullOutput";
    case Fault::ShortImage: return "ShortImageFile";
    case Fault::LongImage: return "LongImageFile";
    case Fault::StopMidTransfer: return "StopMidTransfer";
    case Fault::Sigint: return "Sigint";
    case Fault::Sigterm: return "Sigterm";
    case Fault::Sighup: return "Sighup";
    case Fault::Sigpipe: return "Sigpipe";
    case Fault::TwoProcesses: return "TwoProcessesOnOneDrive";
  }
  return "?";
}

bool Signalled(Fault f) {
  return f == Fault::Sigint || f == Fault::Sigterm || f == Fault::Sighup || f == Fault::Sigpipe;
}

struct Cell {
  Fault fault;
  Op op;
};

// GoogleTest finds this function by its name and argument type, and prints a failing cell in words
// instead of raw bytes.
void PrintTo(const Cell& c, std::ostream* os) {
  *os << FaultName(c.fault) << " x " << OpName(c.op);
}

// A signal of 0 means that the program ended by itself, which every cell demands; a run inside the
// test process leaves it so.
struct Outcome {
  int exitCode = -1;
  int signal = 0;
  std::string out, err;
};


// Presses the console's stop when the drive has been asked for `after`
// tracks (or cylinders' IDs), as a user at the window's button would.
class StopPressedMidway : public support::ForwardingIo {
 public:
  // The count includes the request that sets off the stop: with 10, the tenth one asks for the
  // stop and is then still passed on to the emulated drive.
  explicit StopPressedMidway(int after) : left_(after) {}
  BOOL ReadFile(HANDLE h, void* b, DWORD n, DWORD* r) override {
    if (n == kTrack) Count();
    return inner_.ReadFile(h, b, n, r);
  }
  BOOL WriteFile(HANDLE h, const void* b, DWORD n, DWORD* w) override {
    if (n == kTrack) Count();
    return inner_.WriteFile(h, b, n, w);
  }
  BOOL DeviceIoControl(HANDLE h, DWORD code, const void* in, DWORD inSize, void* out,
                       DWORD outSize, DWORD* returned) override {
    // Formatting and mapping transfer no track-sized data, so their progress is counted by these
    // two requests.
    if (code == IOCTL_DISK_FORMAT_TRACKS || code == emulator::kIoctlReadSectorIds) Count();
    return inner_.DeviceIoControl(h, code, in, inSize, out, outSize, returned);
  }

 private:
  void Count() {
    // The count passes zero once and then goes negative, so a stop that was taken back is not
    // asked for again.
    if (--left_ == 0) ui::ConsoleUi::RequestStop();
  }
  int left_;
};

class FaultMatrix : public ::testing::TestWithParam<Cell> {
 protected:
  FaultMatrix() { drives.SetDriveKind('A', emulator::DriveKind::k525DD40); }

  std::string Path(const std::string& name) const { return drives.Folder() + "/" + name; }
  Fault F() const { return GetParam().fault; }
  Op O() const { return GetParam().op; }
  bool Reading() const { return O() == Op::Read || O() == Op::ReadSkip; }
  // The file the operation writes, if any.
  std::string MediumFile() const {
    return F() == Fault::BadTrack ? Path("A.imd") : Path("media/ti.img");
  }
  // Write, Format and Detect have no output file. For them an output that cannot be written means
  // the file of the medium itself, which Run deals with.
  std::optional<std::string> OutputFile() const {
    if (Reading()) return Path("out.dsk");
    if (O() == Op::Map) return Path("out.sxm");
    return std::nullopt;
  }

  void SetUp() override {
    disk = emulator::TestDrives::PatternImage(emulator::TestDrives::Format(kTi), 9);
    PutDisk();
    // The input has to differ from the disk's tracks, or TracksLike would count untouched tracks
    // as written.
    input = Bytes(disk.size(), 0x5A);
    // Half a track is cut off, 2304 of 368640 bytes, which leaves 79 whole tracks and a half.
    if (F() == Fault::ShortImage && O() == Op::Write) input.resize(input.size() - kTrack / 2);
    if (F() == Fault::LongImage && O() == Op::Write) input.push_back(1);
    WriteFileBytes(Path("in.dsk"), input);
    if (const auto out = OutputFile()) WriteFileBytes(*out, earlier);
    // Comes after the earlier output is written, because an unwritable output replaces that file
    // by a folder. The record of the disk below is taken with the fault already in place.
    Break();
    emulator::TheEmulatedDrives().Forget();
    before = drives.MediumBytes('A', kTi);
    mediumFile = ReadFileBytes(MediumFile());
  }

  void PutDisk() {
    fs::create_directories(Path("media"));
    const std::string file = Path("media/ti.img");
    // A raw image has a place for every sector and cannot show a track without any, so this disk
    // is built as a medium and its track emptied.
    if (F() == Fault::BadTrack) {
      auto medium = emulator::MediumFromRaw(disk, emulator::TestDrives::Format(kTi));
      medium->FindTrack(5, 1)->sectors.clear();  // never formatted
      drives.InsertMedium('A', *medium);
      return;
    }
    Bytes bytes = disk;
    // For Write the wrong size belongs to in.dsk and the disk stays whole. For the other
    // operations the file of the medium gets the wrong size.
    const bool mediumFile = O() != Op::Write;
    if (F() == Fault::ShortImage && mediumFile) bytes.resize(bytes.size() - kTrack / 2);
    if (F() == Fault::LongImage && mediumFile) bytes.push_back(1);
    WriteFileBytes(file, bytes);
    drives.Config().Drive('A').medium = file;
    drives.Config().Drive('A').format = kTi;
    drives.Apply();
  }

  // The fault as it is before the program starts.
  void Break() {
    switch (F()) {
      case Fault::BadSector: drives.AddBadSector('A', 3, 0, 5); break;
      // The track was emptied in PutDisk already, which makes reading fail; this makes formatting
      // it fail as well.
      case Fault::BadTrack: drives.AddFormatFailure('A', 5, 1); break;
      case Fault::NotReady: drives.SetNotReady('A', true); break;
      case Fault::WriteProtected: drives.SetWriteProtected('A', true); break;
      case Fault::NoDriver: drives.SetDriverInstalled(false); break;
      case Fault::OldDriver: drives.SetDriverVersion(0x02020002); break;
      case Fault::NoDriveB: drives.SetDrivePresent('B', false); break;
      case Fault::NoDisk: drives.Eject('A'); break;
      case Fault::UnwritableOutput:
        // Without an output file there is nothing to do yet: Run takes the medium's folder away
        // while the program works.
        if (const auto out = OutputFile()) {
          fs::remove(*out);
          fs::create_directory(*out);
        }
        break;
      // The other faults are made elsewhere: the wrong sizes in SetUp and PutDisk, the rest in
      // Run.
      default: break;
    }
  }

  std::vector<std::string> Args() const {
    const std::string drive = F() == Fault::NoDriveB ? "B:" : "A:";
    const std::string id = "0x0F109946";
    switch (O()) {
      case Op::Read: return {"read", drive, Path("out.dsk"), "--format", id, "--layout", "0"};
      case Op::ReadSkip:
        return {"read", drive, Path("out.dsk"), "--format", id, "--layout", "0", "--skip-bad",
                "--mark-bad"};
      case Op::Write: return {"write", drive, Path("in.dsk"), "--format", id, "--layout", "0"};
      case Op::Format: return {"format", drive, "--format", id, "--yes"};
      case Op::Detect: return {"detect", drive};
      case Op::Map: return {"map", drive, Path("out.sxm")};
    }
    return {};
  }

  Outcome Run() {
    if (F() == Fault::StopMidTransfer) return RunStopped();
    support::ProcessOptions options;
    // Room for 21 tracks of an image, not for a new medium file or a map.
    if (F() == Fault::FullOutput) options.fileSizeLimit = O() == Op::Map ? 2000 : 100000;
    std::optional<emulator::TestDrives::HeldLock> held;
    if (F() == Fault::TwoProcesses) held.emplace(drives, 'A');
    const bool midway = Signalled(F()) ||
                        (F() == Fault::UnwritableOutput && !OutputFile());
    if (!midway) return Finish(support::RunProcess(SECTORIX_PROGRAM, Args(), options));

    // Detection sends fewer requests than a page of the trace takes.
    support::ProgramTrace trace(Path("trace.fifo"), O() == Op::Detect ? 1000 : 4096);
    options.environment = {trace.Variable()};
    options.streamsTogether = F() == Fault::Sigpipe;
    support::Process p(SECTORIX_PROGRAM, Args(), options);
    heldMidway = trace.WaitUntilHeld(p.Pid());
    if (F() == Fault::Sigint) p.Signal(SIGINT);
    if (F() == Fault::Sigterm) p.Signal(SIGTERM);
    if (F() == Fault::Sighup) p.Signal(SIGHUP);
    if (F() == Fault::Sigpipe) {
      // Detect says nothing before its report: its reader is gone from the start.
      if (O() != Op::Detect) p.OutputLine();
      p.CloseOutput();
    }
    if (F() == Fault::UnwritableOutput) {
      fs::rename(Path("media"), Path("media.kept"));
      WriteFileBytes(Path("media"), Bytes{1});
    }
    trace.Release();
    const support::ProcessResult r = p.Wait();
    if (F() == Fault::UnwritableOutput) {
      fs::remove(Path("media"));
      fs::rename(Path("media.kept"), Path("media"));
    }
    return Finish(r);
  }

  // Runs Main in this process, because the stop is requested by a direct call from the wrapped
  // drive access. The scoped object puts that wrapper in place until the function returns, and the
  // input is empty, so nobody answers the stop's question.
  Outcome RunStopped() {
    StopPressedMidway io(10);
    platform::ScopedIo scoped(io);
    std::ostringstream out, err;
    std::istringstream in;
    Outcome o;
    o.exitCode = Main(Args(), out, err, in, ui::ConsoleOptions{});
    o.out = out.str();
    o.err = err.str();
    return o;
  }

  static Outcome Finish(const support::ProcessResult& r) {
    return Outcome{r.exitCode, r.signal, r.out, r.err};
  }

  emulator::TestDrives drives;
  // disk is the raw image the medium is made from and input is what Write sends. before is the
  // disk as the emulator reads it once the fault is in place, and mediumFile holds the bytes of
  // its file.
  Bytes disk, input, before, mediumFile;
  const Bytes earlier = Bytes(1000, 'E');
  bool heldMidway = false;
};

// What a cell must leave behind.
enum class Output {
  Earlier,          // the earlier file of its name, untouched
  PartialBeside,    // the earlier file untouched, the disk's first tracks beside it
  Folder,           // still the folder that stood in its place
  Disk,             // the whole disk
  DiskPrefix,       // the disk's first tracks (as many as the program said)
  DiskMarked,       // the whole disk, its unreadable sectors 0xFF
  Map,              // a map of the disk
  MapNothingFound,  // a map without any ID
  MapAborted,       // a map that ends with the stop
};
enum class After {
  Unchanged,
  Input,            // the image written
  InputPrefix,      // its first tracks, the rest as before (as many as said)
  Formatted,
  FormattedPrefix,
};

// The defaults describe a cell that leaves everything as it was, so the functions below name only
// what differs. They fill the fields by position, so the order of the fields matters.
struct Expect {
  int exit = kExitOk;
  std::string saying;  // part of what the program said on either stream
  Output output = Output::Earlier;
  After disk = After::Unchanged;
  std::optional<std::size_t> tracks = std::nullopt;  // of a prefix; none: as said
};

bool Driverless(Fault f) { return f == Fault::NoDriver || f == Fault::OldDriver; }
// A reader gone from the output stops nothing.
bool Stops(Fault f) {
  return f == Fault::StopMidTransfer || f == Fault::Sigint || f == Fault::Sigterm ||
         f == Fault::Sighup;
}
// The medium cannot be read at all.
bool NoMedium(Fault f) {
  return f == Fault::NotReady || f == Fault::NoDisk || f == Fault::ShortImage ||
         f == Fault::LongImage;
}

const std::string kNotReady = "The device is not ready.";
const std::string kInUse = "The disk is in use by another process and could not be accessed.";

Expect ExpectRead(Fault f, bool skip) {
  switch (f) {
    case Fault::BadSector:
      if (skip) return {kExitWarnings, "1 sector could not be read.", Output::DiskMarked};
      return {kExitFailed, "Failed to read from the disk. The image holds 6 of 80 tracks. It was kept as ",
              Output::PartialBeside, After::Unchanged, 6};
    case Fault::BadTrack:
      if (skip) return {kExitWarnings, "18 sectors could not be read.", Output::DiskMarked};
      return {kExitFailed, "Failed to read from the disk. The image holds 11 of 80 tracks. It was kept as ",
              Output::PartialBeside, After::Unchanged, 11};
    case Fault::WriteProtected: return {kExitOk, "Reading completed successfully.", Output::Disk};
    case Fault::UnwritableOutput:
      return {kExitFailed, "out.dsk': it is a folder",
              Output::Folder};
    case Fault::FullOutput:
      // The partial image goes beside the earlier one, as a failed read's does.
      return {kExitFailed, "Failed to write to the file. The image holds 21 of 80 tracks.",
              Output::PartialBeside, After::Unchanged, 21};
    case Fault::TwoProcesses: return {kExitFailed, kInUse};
    // Nobody reads what it says: the read goes on to its end.
    case Fault::Sigpipe: return {kExitOk, "", Output::Disk};
    default: break;
  }
  if (NoMedium(f)) return {kExitFailed, "Reading Failed: " + kNotReady};
  return {kExitFailed, "The operation was cancelled. The image holds ", Output::PartialBeside};
}

Expect ExpectChange(Fault f, bool format) {
  const std::string op = format ? "Formatting" : "Writing";
  const After whole = format ? After::Formatted : After::Input;
  const After prefix = format ? After::FormattedPrefix : After::InputPrefix;
  switch (f) {
    case Fault::BadSector:
      return {kExitOk, op + " completed successfully.", Output::Earlier, whole};
    case Fault::BadTrack:
      return {kExitFailed,
              format ? "Formatting Failed: The system cannot write to the specified device. 11 of "
                       "80 tracks of the disk had been formatted."
                     : "Writing Failed: Failed to write to the disk. 11 of 80 tracks of the disk "
                       "had been written.",
              Output::Earlier, prefix, 11};
    case Fault::WriteProtected:
      return {kExitFailed, format ? "Formatting Failed: The media is write protected."
                                  : "Writing Failed: Failed to write to the disk. The media is "
                                    "write protected."};
    case Fault::UnwritableOutput:
    case Fault::FullOutput:
      return {kExitFailed, op + " Failed: Failed to write to the disk. The drive reported a "
                                "failure when it was released"};
    case Fault::ShortImage:
    case Fault::LongImage:
      if (format) break;  // a medium file of the wrong size: no disk
      if (f == Fault::LongImage)
        return {kExitWarnings, "The file is bigger than the disk", Output::Earlier, After::Input};
      return {kExitWarnings, "The file is smaller than the disk", Output::Earlier,
              After::InputPrefix, 79};
    case Fault::TwoProcesses: return {kExitFailed, kInUse};
    case Fault::Sigpipe: return {kExitOk, "", Output::Earlier, whole};
    default: break;
  }
  if (NoMedium(f)) return {kExitFailed, op + " Failed: " + kNotReady};
  return {kExitFailed, "The operation was cancelled. ", Output::Earlier, prefix};
}

Expect ExpectDetect(Fault f) {
  // No disk is said as such, not as a detection that failed.
  if (NoMedium(f)) return {kExitFailed, "sectorix: drive A: has no disk, or is not ready"};
  if (Driverless(f)) return {kExitFailed, "Unable to deduce the format of the disk in drive A:."};
  // Nobody reads the report: the work is as without the fault, the exit not.
  if (f == Fault::Sigpipe) return {kExitFailed, ""};
  // Detection has no stop; a signal waits for its short work to end.
  return {kExitOk,
          "Format: ti-dsdd-40 (0x0F109946), 40/2/18x256 (TI-99/4A DS/DD 40T SngStep) 360kB"};
}

Expect ExpectMap(Fault f) {
  switch (f) {
    case Fault::NoDriver:
      return {kExitFailed, "Reading the disk map terminated with errors.", Output::MapAborted};
    case Fault::UnwritableOutput:
      return {kExitFailed, "out.sxm': it is a folder",
              Output::Folder};
    case Fault::FullOutput:
      return {kExitFailed,
              "The map file could not be written: The file size exceeds the limit allowed and "
              "cannot be saved."};
    case Fault::Sigpipe: return {kExitOk, "", Output::Map};
    default: break;
  }
  if (NoMedium(f))
    return {kExitFailed, "Nothing was found on any track of the disk.", Output::MapNothingFound};
  if (Stops(f))
    return {kExitFailed, "Reading the disk map terminated with errors.", Output::MapAborted};
  return {kExitOk, "Reading the disk map succeeded.", Output::Map};
}

// The missing drive comes first because it gives one message for every operation. Detect and Map
// pass the driver check, as they have results of their own for a missing or old driver.
Expect Expected(Fault f, Op o) {
  if (f == Fault::NoDriveB) return {kExitFailed, "sectorix: there is no drive B:"};
  if (Driverless(f) && o != Op::Detect && o != Op::Map)
    return {kExitFailed, f == Fault::NoDriver ? "the Sectorix driver is not installed"
                                              : "is older than the TI-99/4A formats need"};
  switch (o) {
    case Op::Read: return ExpectRead(f, false);
    case Op::ReadSkip: return ExpectRead(f, true);
    case Op::Write: return ExpectChange(f, false);
    case Op::Format: return ExpectChange(f, true);
    case Op::Detect: return ExpectDetect(f);
    case Op::Map: return ExpectMap(f);
  }
  return {};
}

// N of "holds N of 80 tracks" or "N of 80 tracks of the disk".
std::optional<std::size_t> TracksSaid(const std::string& text) {
  const std::size_t of = text.find(" of 80 tracks");
  if (of == std::string::npos) return std::nullopt;
  // Steps back over the digits before the phrase: in "holds 21 of 80 tracks" it moves two places
  // and yields 21. Without a digit there is no count, and stoul, which throws on empty text, is
  // not reached.
  std::size_t start = of;
  while (start > 0 && std::isdigit(static_cast<unsigned char>(text[start - 1]))) --start;
  if (start == of) return std::nullopt;
  return std::stoul(text.substr(start, of - start));
}

Bytes Tracks(const Bytes& from, std::size_t n) {
  return Bytes(from.begin(), from.begin() + static_cast<std::ptrdiff_t>(n * kTrack));
}

// `base` with its first `bytes` from `over`.
Bytes Overlaid(Bytes base, const Bytes& over, std::size_t bytes) {
  // `bytes` must not exceed the size of either array; the caller limits it to the size of `over`.
  std::copy(over.begin(), over.begin() + static_cast<std::ptrdiff_t>(bytes), base.begin());
  return base;
}

// The whole tracks at the start of `a` that `b` has too.
std::size_t TracksLike(const Bytes& a, const Bytes& b) {
  std::size_t n = 0;
  // The bound is checked before the comparison, so a partial track at the end of either array is
  // neither read nor counted.
  while ((n + 1) * kTrack <= std::min(a.size(), b.size()) &&
         std::equal(a.begin() + static_cast<std::ptrdiff_t>(n * kTrack),
                    a.begin() + static_cast<std::ptrdiff_t>((n + 1) * kTrack),
                    b.begin() + static_cast<std::ptrdiff_t>(n * kTrack)))
    ++n;
  return n;
}

// A count of 0 or 80 would mean that the fault missed the work, and the cell would then prove
// nothing about an interrupted operation.
void ExpectPartial(std::size_t tracks) {
  EXPECT_GT(tracks, 0u) << "the work had begun";
  EXPECT_LT(tracks, kTracks) << "the work was not done";
}

void ExpectOutput(const Expect& e, Fault f, const std::string& path, const Bytes& disk,
                  const Bytes& earlier, std::optional<std::size_t>& tracks) {
  const bool folder = fs::is_directory(path);
  EXPECT_EQ(folder, e.output == Output::Folder);
  if (folder) return;
  const std::string text = support::ReadFileString(path);
  const Bytes bytes(text.begin(), text.end());
  switch (e.output) {
    case Output::Earlier: EXPECT_EQ(bytes, earlier); break;
    case Output::PartialBeside: {
      EXPECT_EQ(bytes, earlier) << "an earlier image survives a read that did not complete";
      Expect beside = e;
      beside.output = Output::DiskPrefix;
      ExpectOutput(beside, f, platform::PartialName(path, 1), disk, earlier, tracks);
      break;
    }
    case Output::Folder: break;
    case Output::Disk: EXPECT_EQ(bytes, disk); break;
    case Output::DiskPrefix: {
      if (!tracks) tracks = bytes.size() / kTrack;  // nothing said: what is there
      ExpectPartial(*tracks);
      // A file system that filled up took part of the next track too.
      const std::size_t more = f == Fault::FullOutput ? bytes.size() - *tracks * kTrack : 0;
      EXPECT_LT(more, kTrack);
      EXPECT_EQ(bytes, Bytes(disk.begin(), disk.begin() + static_cast<std::ptrdiff_t>(
                                                             *tracks * kTrack + more)));
      break;
    }
    case Output::DiskMarked: {
      ASSERT_EQ(bytes.size(), disk.size());
      std::size_t marked = 0;
      for (std::size_t at = 0; at < bytes.size(); at += 256) {
        const auto sector = bytes.begin() + static_cast<std::ptrdiff_t>(at);
        if (std::equal(sector, sector + 256, disk.begin() + static_cast<std::ptrdiff_t>(at)))
          continue;
        EXPECT_TRUE(std::all_of(sector, sector + 256, [](std::uint8_t b) { return b == 0xFF; }));
        ++marked;
      }
      EXPECT_EQ(marked, f == Fault::BadSector ? 1u : 18u);
      break;
    }
    case Output::Map:
    case Output::MapNothingFound:
    case Output::MapAborted:
      EXPECT_TRUE(text.starts_with("Sectorix Wizard v2.2c\n")) << text;
      // A map that was stopped has what it found up to then.
      if (e.output != Output::MapAborted) {
        EXPECT_EQ(text.find("\nc00h00x02MFM C00 H00 R{00 ") != std::string::npos,
                  e.output == Output::Map)
            << text;
      }
      EXPECT_EQ(text.ends_with("ERROR: Scanning aborted.\n"), e.output == Output::MapAborted);
      if (e.output == Output::MapNothingFound) {
        EXPECT_NE(text.find("c2Ah01 - Nothing found\n"), std::string::npos) << text;
      }
      break;
  }
}

TEST_P(FaultMatrix, HoldsItsExitStatusMessageOutputAndDisk) {
  const Expect e = Expected(F(), O());
  const Outcome o = Run();
  EXPECT_EQ(o.signal, 0) << "ended by signal " << o.signal;
  EXPECT_EQ(o.exitCode, e.exit) << o.out << o.err;
  const std::string said = o.out + o.err;
  EXPECT_NE(said.find(e.saying), std::string::npos) << said;
  if (Signalled(F())) {
    EXPECT_TRUE(heldMidway) << "the signal came in the middle of the work";
    // A signal is its own answer: nobody is asked whether to stop.
    EXPECT_EQ(said.find(formats::kStopQuestion), std::string::npos) << said;
  }

  std::optional<std::size_t> tracks = e.tracks ? e.tracks : TracksSaid(said);
  if (const auto out = OutputFile()) ExpectOutput(e, F(), *out, before, earlier, tracks);

  emulator::TheEmulatedDrives().Forget();
  const Bytes after = drives.MediumBytes('A', kTi);
  const Bytes formatted(before.size(), emulator::TestDrives::Format(kTi).fill);
  switch (e.disk) {
    case After::Unchanged:
      EXPECT_EQ(after, before);
      EXPECT_EQ(ReadFileBytes(MediumFile()), mediumFile) << "the disk's file as it was";
      break;
    case After::Input: EXPECT_EQ(after, Tracks(input, kTracks)); break;
    case After::Formatted: EXPECT_EQ(after, formatted); break;
    case After::InputPrefix:
    case After::FormattedPrefix: {
      const Bytes& over = e.disk == After::InputPrefix ? input : formatted;
      if (!tracks) tracks = TracksLike(after, over);  // nothing said: what was changed
      ExpectPartial(*tracks);
      // A short image ends half way into the track after its last whole one.
      const std::size_t half = F() == Fault::ShortImage ? kTrack / 2 : 0;
      EXPECT_EQ(after, Overlaid(before, over, std::min(over.size(), *tracks * kTrack + half)));
      break;
    }
  }
}

// Pairs each of the 17 faults with each of the 6 operations, 102 cells. Pairs in which the fault
// does not matter are kept, and they show that the operation then works as usual.
std::vector<Cell> AllCells() {
  std::vector<Cell> cells;
  for (int f = 0; f <= static_cast<int>(Fault::TwoProcesses); ++f)
    for (int o = 0; o <= static_cast<int>(Op::Map); ++o)
      cells.push_back({static_cast<Fault>(f), static_cast<Op>(o)});
  return cells;
}

// Gives names such as "BadSector_Read", so a single cell, or one row or column of the matrix, can
// be picked with a test filter.
INSTANTIATE_TEST_SUITE_P(Cells, FaultMatrix, ::testing::ValuesIn(AllCells()),
                         [](const auto& info) {
                           return std::string(FaultName(info.param.fault)) + "_" +
                                  OpName(info.param.op);
                         });

}  // namespace
}  // namespace sx::cli
