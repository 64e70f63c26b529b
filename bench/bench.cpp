// The disks, jobs, files and programs the sections share.
#include "bench/bench.h"

#include <sys/vfs.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sstream>

#include "cli/sectorix/sectorix.h"
#include "cli/common.h"
#include "formats/catalog.h"
#include "tests/support/files.h"
#include "tests/support/geometry.h"

namespace sx::bench {

const emulator::PhysicalFormat& Disk::Format() const { return emulator::TestDrives::Format(id); }

// Built from the emulator's format for `id`; Tracks() and BytesPerTrack() are worked out from this
// geometry, so the three agree.
DISK_GEOMETRY Disk::Geometry() const {
  const auto& f = Format();
  return support::Geometry(f.cylinders, id, f.heads, f.sectors, f.BytesPerSector());
}

std::uint32_t Disk::Tracks() const { return formats::TrackCount(Geometry()); }
std::uint32_t Disk::BytesPerTrack() const { return formats::BytesPerTrack(Geometry()); }

// Ids below 0x100 are written in decimal, larger ones as eight hex digits: 5 gives "5", 0x100
// gives "0x00000100".
std::string Disk::IdText() const {
  char text[16];
  std::snprintf(text, sizeof text, id < 0x100 ? "%u" : "0x%08X", static_cast<unsigned>(id));
  return text;
}

DiskInDrive::DiskInDrive(const Disk& disk, bool clock) {
  drives_.SetDriveKind('A', disk.kind);
  // One image serves both the drive and the source file, so a write job fed from Source() moves
  // the bytes the drive was loaded with.
  const auto image = emulator::TestDrives::PatternImage(disk.Format());
  drives_.InsertRaw('A', image, disk.id);
  support::WriteFileBytes(Source(), image);
  if (clock) drives_.SetClock('A', true);
}

formats::TransferJob JobFor(const Disk& disk, formats::Operation operation,
                            const std::string& file) {
  formats::TransferJob job;
  job.operation = operation;
  job.driveName = "A:";
  job.devicePath = "\\\\.\\A:";
  job.geometry = disk.Geometry();
  // The geometry must be filled in before this call, which is handed a pointer to it. Layout 0
  // matches the "--layout 0" of ReadWords and WriteWords, so the in-process and whole-process
  // figures are for the same work.
  job.layout = formats::LayoutChoice::ForFormat(&job.geometry, 0);
  job.fileName = file;
  return job;
}

std::vector<std::string> ReadWords(const Disk& disk, const std::string& file) {
  return {"read", "A:", file, "--format", disk.IdText(), "--layout", "0"};
}

std::vector<std::string> WriteWords(const Disk& disk, const std::string& file) {
  return {"write", "A:", file, "--format", disk.IdText(), "--layout", "0"};
}

std::vector<std::string> FormatWords(const Disk& disk) {
  return {"format", "A:", "--format", disk.IdText(), "--yes"};
}

// The disk's own pair of layouts sets the direction: kDos144 converts from 0 to 19, kTiDsdd40 from
// 17 to 0.
std::vector<std::string> ConvertWords(const Disk& disk, const std::string& in, const std::string& out) {
  return {"convert", in, out, "--format", disk.IdText(), "--from", std::to_string(disk.fromLayout),
          "--to", std::to_string(disk.toLayout)};
}

// A transfer that stopped early would count as a fast one, so a failure ends the run instead of
// entering the figures.
void Transfer(const formats::TransferJob& job) {
  const auto result = formats::RunTransfer(job);
  if (result.outcome != formats::TransferOutcome::Succeeded)
    Fail(std::string(formats::ProgressiveWord(job.operation)) + ": " + result.finalMessage.text);
}

// Output goes to strings, which keeps it out of the printed tables, and is shown only on failure.
// The input is empty. `args` needs at least the command word, which the failure message takes from
// the front.
void Sectorix(const std::vector<std::string>& args) {
  std::ostringstream out, err;
  std::istringstream in;
  if (cli::Main(args, out, err, in, ui::ConsoleOptions{}) != cli::kExitOk)
    Fail("sectorix " + args.front() + ": " + out.str() + err.str());
}

std::string SectorixProgram() { return SECTORIX_PROGRAM; }

// `chunk` must be above 0: with an empty buffer fread returns 0 at once and the copy stays empty.
// An existing `to` is overwritten, so the rounds can reuse one name.
void CopyFile(const std::string& from, const std::string& to, std::size_t chunk) {
  std::FILE* in = std::fopen(from.c_str(), "rb");
  std::FILE* out = std::fopen(to.c_str(), "wb");
  if (!in || !out) Fail("cannot copy " + from + " to " + to);
  std::vector<char> buffer(chunk);
  std::size_t n;
  while ((n = std::fread(buffer.data(), 1, buffer.size(), in)) > 0) std::fwrite(buffer.data(), 1, n, out);
  std::fclose(in);
  // stdio may hold back the last bytes until the file is closed, so the result of closing counts
  // as part of the copy.
  if (std::fclose(out) != 0) Fail("cannot write " + to);
}

std::string FilesNote() {
  const std::string folder = std::filesystem::temp_directory_path().string();
  struct statfs fs {};
  // This text stands when statfs fails. A type without a name below is shown by its number.
  std::string kind = "unknown file system";
  if (::statfs(folder.c_str(), &fs) == 0) {
    char hex[32];
    std::snprintf(hex, sizeof hex, "file system type 0x%lX", static_cast<unsigned long>(fs.f_type));
    kind = fs.f_type == 0x01021994 ? "tmpfs, in memory" : fs.f_type == 0xEF53 ? "ext4" : hex;
  }
  return folder + " (" + kind + ")";
}

// The reason goes to stderr, apart from the tables. std::exit does not unwind the stack, so
// destructors of local objects such as a DiskInDrive do not run.
void Fail(const std::string& why) {
  std::fprintf(stderr, "transfer_bench: %s\n", why.c_str());
  std::exit(1);
}

}  // namespace sx::bench
