/*
 * Gives a test its own emulated drives by redirecting process-wide state: two environment
 * variables, the platform's device provider and the shared TheEmulatedDrives() object. The setters
 * edit the configuration in memory and then call Apply(), which writes it to the temporary folder
 * and makes the drives reload it. The insert methods first put an image file in place and then
 * record its path the same way. Because the redirected state belongs to the whole process, two of
 * these objects must not overlap unless they are destroyed in reverse order.
 */
#include "emulator/testing.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>

#include "emulator/drives.h"
#include "emulator/imd.h"
#include "emulator/media_file.h"
#include "emulator/trace.h"
#include "platform/whole_file.h"

namespace sx::emulator {

namespace {

// Copies the value, since a later setenv may invalidate the pointer getenv returned. An unset
// variable stays distinct from an empty one, so RestoreEnv can bring back either.
std::optional<std::string> GetEnv(const char* name) {
  const char* v = std::getenv(name);
  return v ? std::optional<std::string>(v) : std::nullopt;
}

void RestoreEnv(const char* name, const std::optional<std::string>& value) {
  if (value) {
    ::setenv(name, value->c_str(), 1);
  } else {
    ::unsetenv(name);
  }
}

}  // namespace

TestDrives::TestDrives() : config_(DefaultDrivesConfig()) {
  std::string pattern = (std::filesystem::temp_directory_path() / "sectorix-drives-XXXXXX").string();
  // mkdtemp replaces the six X characters in place, so the pattern must be a writable string and
  // holds the real folder name afterwards.
  if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("cannot make a temporary folder");
  folder_ = pattern;
  savedDrives_ = GetEnv("SECTORIX_DRIVES");
  savedTrace_ = GetEnv(kTraceVariable);
  ::setenv("SECTORIX_DRIVES", ConfigPath().c_str(), 1);
  ::unsetenv(kTraceVariable);
  // The previous provider has to be read before ours replaces it, or the destructor would have
  // nothing to put back.
  savedProvider_ = platform::CurrentDeviceProvider();
  platform::SetDeviceProvider(&TheEmulatedDrives());
  Apply();
}

TestDrives::~TestDrives() {
  // The drives let go first, while the variable still names this test's configuration and the
  // folder still exists.
  TheEmulatedDrives().Forget();
  RestoreEnv("SECTORIX_DRIVES", savedDrives_);
  RestoreEnv(kTraceVariable, savedTrace_);
  platform::SetDeviceProvider(savedProvider_);
  std::error_code ec;
  // The error_code overload reports failure without throwing, which a destructor must not do; a
  // folder that cannot be removed is left behind.
  std::filesystem::remove_all(folder_, ec);
}

std::string TestDrives::ConfigPath() const { return folder_ + "/drives.conf"; }

void TestDrives::Apply() {
  // The drives may have moved a medium to another file (a raw image that
  // could no longer hold it): keep that unless the test changed the entry.
  TheEmulatedDrives().Flush();
  DrivesConfig onDisk;
  // Three versions meet here: config_ is what the test wants, written_ what was last saved, and
  // onDisk what the drives made of it. On the first call written_ is empty and there is nothing to
  // merge.
  if (written_ && LoadDrivesConfig(ConfigPath(), onDisk)) {
    for (int i = 0; i < 2; ++i) {
      DriveConfig& d = config_.drives[i];
      const DriveConfig& w = written_->drives[i];
      // If A was saved as "A.img" and the file now says "A.imd", an untouched entry takes "A.imd";
      // had the test changed the path or the format, its own values would stay. Other settings are
      // not merged: config_ overwrites them.
      if (d.medium == w.medium && d.format == w.format) {
        d.medium = onDisk.drives[i].medium;
        d.format = onDisk.drives[i].format;
      }
    }
  }
  std::string error;
  if (!SaveDrivesConfig(ConfigPath(), config_, &error)) throw std::runtime_error(error);
  // Recorded only after a successful save, so the next merge compares against what really reached
  // the file.
  written_ = config_;
  TheEmulatedDrives().Reload();
}

void TestDrives::InsertRaw(char drive, std::span<const std::uint8_t> image,
                           std::uint32_t formatId) {
  // Called only for its exception: an unknown format stops here, before a file is written.
  Format(formatId);
  // Clearing bit 0x20 turns a lower-case ASCII letter into upper case ('a', 0x61, becomes 'A',
  // 0x41), so both spellings share one file.
  const std::string path = folder_ + "/" + static_cast<char>(drive & ~0x20) + ".img";
  if (const platform::Status done = platform::ReplaceWholeFile(path, image); !done)
    throw std::runtime_error(path + ": " + done.text());
  InsertRawFile(drive, path, formatId);
}

void TestDrives::InsertRawFile(char drive, const std::string& path, std::uint32_t formatId) {
  std::string error;
  // A trial load whose result is dropped: an unusable file throws here with its reason, before the
  // configuration changes. Only the path is recorded; the file is not copied into the folder.
  if (!LoadMediumFile(path, formatId, &error)) throw std::runtime_error(error);
  DriveConfig& d = config_.Drive(drive);
  d.medium = path;
  d.format = formatId;
  Apply();
}

void TestDrives::InsertFormatted(char drive, std::uint32_t formatId) {
  const PhysicalFormat& f = Format(formatId);
  std::vector<std::uint8_t> image(f.TotalBytes(), f.fill);
  InsertRaw(drive, image, formatId);
}

void TestDrives::InsertBlank(char drive) {
  const std::string path = folder_ + "/" + static_cast<char>(drive & ~0x20) + ".img";
  if (const platform::Status done = platform::ReplaceWholeFile(path, std::string_view()); !done)
    throw std::runtime_error(path + ": " + done.text());
  // A blank disk is an empty file with format 0. It goes straight to InsertRawFile because
  // InsertRaw would look the format up.
  InsertRawFile(drive, path, 0);
}

void TestDrives::InsertMedium(char drive, const Medium& medium) {
  const std::string path = folder_ + "/" + static_cast<char>(drive & ~0x20) + ".imd";
  try {
    SaveImd(medium, path);
  } catch (const ImdError& e) {
    // Rethrown as the exception type that setup failures are documented to use.
    throw std::runtime_error(e.what());
  }
  InsertRawFile(drive, path, 0);
}

// Only the configuration entry is cleared; the image file stays in the folder.
void TestDrives::Eject(char drive) {
  DriveConfig& d = config_.Drive(drive);
  d.medium.clear();
  d.format = 0;
  Apply();
}

void TestDrives::SetDriverInstalled(bool installed) {
  config_.driverInstalled = installed;
  Apply();
}

void TestDrives::SetDriverVersion(std::uint32_t version) {
  config_.driverVersion = version;
  Apply();
}

void TestDrives::SetController(ControllerKind controller) {
  config_.controller = controller;
  Apply();
}

void TestDrives::SetDriveKind(char drive, DriveKind kind) {
  config_.Drive(drive).kind = kind;
  // A test that wants a BIOS type at odds with the kind must set it through Config() after this
  // call.
  config_.Drive(drive).biosType = BiosTypeOf(kind);
  Apply();
}

void TestDrives::SetDrivePresent(char drive, bool present) {
  config_.Drive(drive).present = present;
  Apply();
}

void TestDrives::SetClock(char drive, bool on) {
  config_.Drive(drive).clock = on;
  Apply();
}

void TestDrives::SetTurnaround(char drive, std::uint32_t micros) {
  config_.Drive(drive).turnaroundMicros = micros;
  Apply();
}

std::optional<std::uint64_t> TestDrives::ClockMicros(char drive) {
  return TheEmulatedDrives().ClockMicros(drive);
}

void TestDrives::SetNotReady(char drive, bool notReady) {
  config_.Drive(drive).notReady = notReady;
  Apply();
}

void TestDrives::SetWriteProtected(char drive, bool writeProtected) {
  config_.Drive(drive).writeProtected = writeProtected;
  Apply();
}

void TestDrives::AddBadSector(char drive, std::uint16_t cylinder, std::uint8_t head,
                              std::uint8_t record, SectorFault fault) {
  config_.Drive(drive).badSectors.push_back(BadSector{cylinder, head, record, fault});
  Apply();
}

void TestDrives::AddWeakSector(char drive, std::uint16_t cylinder, std::uint8_t head,
                               std::uint8_t record, std::uint32_t failures) {
  config_.Drive(drive).weakSectors.push_back(WeakSector{cylinder, head, record, failures});
  // The read counts are reset before the drives reload. The call names the drive and not the
  // sector, so weak sectors added earlier start counting again too.
  ForgetWeakReads(ConfigPath(), drive);
  Apply();
}

void TestDrives::AddFormatFailure(char drive, std::uint16_t cylinder, std::uint8_t head) {
  config_.Drive(drive).formatFailures.push_back(TrackPlace{cylinder, head});
  Apply();
}

// Resets faults only; the medium, drive kind, clock and turnaround stay as they are.
void TestDrives::ClearFaults(char drive) {
  DriveConfig& d = config_.Drive(drive);
  d.notReady = false;
  d.writeProtected = false;
  d.badSectors.clear();
  d.weakSectors.clear();
  d.formatFailures.clear();
  ForgetWeakReads(ConfigPath(), drive);
  Apply();
}

// The lock file is the configuration path plus the letter, such as "drives.conf.A.lock". flock
// belongs to the open file, so it also conflicts with another open in this same process. LOCK_NB
// makes a taken lock throw at once instead of waiting, and O_CLOEXEC keeps a program started by
// the test from inheriting the lock.
TestDrives::HeldLock::HeldLock(const TestDrives& drives, char drive)
    : fd_(::open((drives.ConfigPath() + "." + static_cast<char>(drive & ~0x20) + ".lock").c_str(),
                 O_RDWR | O_CREAT | O_CLOEXEC, 0666)) {
  if (fd_ < 0 || ::flock(fd_, LOCK_EX | LOCK_NB) != 0)
    throw std::runtime_error("cannot hold the volume lock of " + std::string(1, drive));
}

TestDrives::HeldLock::~HeldLock() { ::close(fd_); }

void TestDrives::EnableTrace() {
  // Each call picks a new name (trace-1.txt, trace-2.txt), because TraceLine keeps its file open
  // until the path changes. The file appears with the first traced request; until then
  // TraceLines() returns nothing.
  trace_ = folder_ + "/trace-" + std::to_string(++traceCount_) + ".txt";
  ::setenv(kTraceVariable, trace_.c_str(), 1);
}

std::vector<std::string> TestDrives::TraceLines() const {
  std::vector<std::string> lines;
  if (trace_.empty()) return lines;
  std::ifstream in(trace_);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

void TestDrives::ClearTrace() {
  // Clearing moves on to a new file and leaves the old one in the folder; with tracing off it does
  // nothing.
  if (!trace_.empty()) EnableTrace();
}

std::optional<Medium> TestDrives::CurrentMedium(char drive) {
  return TheEmulatedDrives().MediumIn(drive);
}

std::vector<std::uint8_t> TestDrives::MediumBytes(char drive, std::uint32_t formatId) {
  auto medium = CurrentMedium(drive);
  if (!medium) return {};
  const PhysicalFormat* f = FindPhysicalFormat(formatId != 0 ? formatId : medium->formatId);
  if (f == nullptr) return {};
  return RawFromMedium(*medium, *f);
}

std::vector<std::uint8_t> TestDrives::PatternImage(const PhysicalFormat& format, std::uint32_t seed) {
  std::vector<std::uint8_t> image(format.TotalBytes());
  const std::size_t bps = format.BytesPerSector();
  for (std::size_t i = 0; i < image.size(); ++i) {
    // With 512-byte sectors and seed 0, offset 1274 is byte 250 of sector 2, giving 252 mod 251 =
    // 1. Each sector starts one step further along than the one before, so a sector read from a
    // neighbouring place shows up.
    image[i] = static_cast<std::uint8_t>((i / bps + i % bps + seed) % 251);
  }
  return image;
}

const PhysicalFormat& TestDrives::Format(std::uint32_t formatId) {
  const PhysicalFormat* f = FindPhysicalFormat(formatId);
  if (f == nullptr) throw std::runtime_error("no physical format " + std::to_string(formatId));
  return *f;
}

}  // namespace sx::emulator
