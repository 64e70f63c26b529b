// Reads and writes whole disks through the transfer engine on an emulated
// drive and compares the time with copying the same bytes between two files,
// measured in the same run; also counts the device requests per track.
//
//   transfer_bench [repetitions]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include "emulator/physical_formats.h"
#include "emulator/testing.h"
#include "formats/catalog.h"
#include "formats/transfer.h"
#include "platform/device_io.h"
#include "platform/scoped_io.h"
#include "tests/support/files.h"
#include "tests/support/forwarding_io.h"
#include "tests/support/geometry.h"

namespace {

using Clock = std::chrono::steady_clock;

// Forwards to the platform layer and counts the requests sent on device
// handles (the drive), not those on the image file.
class CountingIo final : public sx::support::ForwardingIo {
 public:
  // Opens count failed attempts too; the other four count only calls on handles known to be
  // devices.
  long opens = 0, controls = 0, reads = 0, writes = 0, seeks = 0;
  void Reset() { opens = controls = reads = writes = seeks = 0; }
  long Total() const { return opens + controls + reads + writes + seeks; }

  HANDLE CreateFileA(const char* name, DWORD access, DWORD share, DWORD creation,
                     DWORD flags) override {
    HANDLE h = inner_.CreateFileA(name, access, share, creation, flags);
    if (std::string(name).rfind("\\\\.\\", 0) == 0) {
      ++opens;
      // A failed open leaves no handle to follow, though the attempt has been counted.
      if (h != INVALID_HANDLE_VALUE) devices_.insert(h);
    }
    return h;
  }
  BOOL DeviceIoControl(HANDLE h, DWORD code, const void* in, DWORD inSize, void* out,
                       DWORD outSize, DWORD* returned) override {
    if (devices_.count(h)) ++controls;
    return inner_.DeviceIoControl(h, code, in, inSize, out, outSize, returned);
  }
  BOOL ReadFile(HANDLE h, void* b, DWORD n, DWORD* r) override {
    if (devices_.count(h)) ++reads;
    return inner_.ReadFile(h, b, n, r);
  }
  BOOL WriteFile(HANDLE h, const void* b, DWORD n, DWORD* w) override {
    if (devices_.count(h)) ++writes;
    return inner_.WriteFile(h, b, n, w);
  }
  DWORD SetFilePointer(HANDLE h, LONG lo, LONG* hi, DWORD m) override {
    if (devices_.count(h)) ++seeks;
    return inner_.SetFilePointer(h, lo, hi, m);
  }
  BOOL CloseHandle(HANDLE h) override {
    // Forgotten before the close, because the system may give the same handle value to an image
    // file later, whose calls would then be counted as the drive's.
    devices_.erase(h);
    return inner_.CloseHandle(h);
  }

 private:
  std::set<HANDLE> devices_;
};

// The baseline: the same bytes from one file into another, a track at a time.
double CopySeconds(const std::string& from, const std::string& to, std::size_t chunk) {
  // Opening and closing are inside the measured time, and closing includes writing out what stdio
  // still buffers.
  const auto start = Clock::now();
  std::FILE* in = std::fopen(from.c_str(), "rb");
  std::FILE* out = std::fopen(to.c_str(), "wb");
  if (!in || !out) {
    std::fprintf(stderr, "cannot copy %s\n", from.c_str());
    std::exit(1);
  }
  std::vector<char> buffer(chunk);
  std::size_t n;
  while ((n = std::fread(buffer.data(), 1, buffer.size(), in)) > 0) std::fwrite(buffer.data(), 1, n, out);
  std::fclose(in);
  std::fclose(out);
  return std::chrono::duration<double>(Clock::now() - start).count();
}

// The id picks the pattern and the format, and also goes into the job's geometry, so the medium
// and the transfer agree.
struct Case {
  const char* name;
  std::uint32_t id;
  sx::emulator::DriveKind kind;
};

// Sorts its own copy and takes the element at half the size: the third of five, and for an even
// count the upper of the middle two, as the third of four. The list must not be empty.
double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

// Times the read and then the write of one format on the host's clock, each repetition followed by
// a file copy, and afterwards runs the same job once more on the drive's simulated clock. A failed
// transfer ends the program, so no median is made from partial runs.
void Bench(const Case& c, int repetitions) {
  sx::emulator::TestDrives drives;
  drives.SetDriveKind('A', c.kind);
  const auto& format = sx::emulator::TestDrives::Format(c.id);
  const auto image = sx::emulator::TestDrives::PatternImage(format);
  drives.InsertRaw('A', image, c.id);
  const std::string source = drives.Folder() + "/source.img";
  // The same bytes as on the medium, so the write leaves the disk as it was, and the file copy
  // moves the same amount of data as the engine.
  sx::support::WriteFileBytes(source, image);

  sx::formats::TransferJob job;
  job.driveName = "A:";
  job.devicePath = "\\\\.\\A:";
  job.geometry = sx::support::Geometry(format.cylinders, c.id, format.heads, format.sectors,
                                       format.BytesPerSector());
  // Worked out from the job's geometry, so it must come after that has been filled in.
  job.layout = sx::formats::LayoutChoice::ForFormat(&job.geometry, 0);
  const std::uint32_t tracks = sx::formats::TrackCount(job.geometry);

  CountingIo io;
  sx::platform::ScopedIo scoped(io);
  // 0 reads the disk into a new image, 1 writes the source image to it.
  for (int function : {0, 1}) {
    job.function = function;
    job.fileName = function == 0 ? drives.Folder() + "/read.img" : source;
    std::vector<double> engine, copy;
    long requests = 0, data = 0, seeks = 0, controls = 0, opens = 0;
    for (int i = 0; i < repetitions; ++i) {
      // Cleared in each repetition, so the counts are those of one transfer and not of their sum.
      io.Reset();
      const auto start = Clock::now();
      const auto result = sx::formats::RunTransfer(job);
      engine.push_back(std::chrono::duration<double>(Clock::now() - start).count());
      if (result.outcome != sx::formats::TransferOutcome::Succeeded) {
        std::fprintf(stderr, "%s %s: %s\n", c.name, function ? "write" : "read",
                     result.finalMessage.text.c_str());
        std::exit(1);
      }
      // Each repetition overwrites these, so the table shows the requests of the last one.
      requests = io.Total();
      data = io.reads + io.writes;
      seeks = io.seeks;
      controls = io.controls;
      opens = io.opens;
      // Copied right after the transfer, so that a slow spell of the machine tends to fall on both
      // lists. The chunk is one track.
      copy.push_back(CopySeconds(source, drives.Folder() + "/copy.img",
                                 sx::formats::BytesPerTrack(job.geometry)));
    }
    const double e = Median(engine), b = Median(copy);
    std::printf("%-22s %-5s engine %8.3f ms  file copy %7.3f ms  ratio %6.1f\n", c.name,
                function ? "write" : "read", e * 1e3, b * 1e3, b > 0 ? e / b : 0.0);
    std::printf("%-28s device requests %ld for %u tracks (%.2f a track): %ld data, %ld position, "
                "%ld control, %ld opens\n",
                "", requests, tracks, static_cast<double>(requests) / tracks, data, seeks,
                controls, opens);

    // Once more on the drive's simulated clock: what the real drive would
    // take, against its physical limit of one revolution per track.
    drives.SetClock('A', true);
    // The reading before the job is subtracted, since the clock need not stand at zero, least of
    // all for the second function.
    const std::uint64_t before = drives.ClockMicros('A').value_or(0);
    const auto timed = sx::formats::RunTransfer(job);
    const std::uint64_t after = drives.ClockMicros('A').value_or(0);
    // Off again, so that the repetitions of the next function run under the same conditions as
    // those of the first.
    drives.SetClock('A', false);
    if (timed.outcome != sx::formats::TransferOutcome::Succeeded) {
      std::fprintf(stderr, "%s on the drive clock: %s\n", c.name, timed.finalMessage.text.c_str());
      std::exit(1);
    }
    const double drive = static_cast<double>(after - before) / 1e6;
    // One revolution a track: 160 tracks at 300 rpm are 160 * 60 / 300 = 32 s. Stepping between
    // cylinders is not in it, so a ratio somewhat above 1 is to be expected.
    const double limit = tracks * 60.0 / sx::emulator::DriveRpm(c.kind);
    std::printf("%-28s drive time %7.2f s  physical limit %7.2f s  ratio %5.2f\n", "", drive,
                limit, limit > 0 ? drive / limit : 0.0);
  }
}

}  // namespace

int main(int argc, char** argv) {
  // Five repetitions unless told otherwise. Zero, a negative number or text without a number
  // becomes 1, which keeps the lists given to Median from being empty.
  const int repetitions = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
  const Case cases[] = {
      {"DOS 1.44MB (3.5\" HD)", 2, sx::emulator::DriveKind::k35HD},
      {"TI-99/4A DS/DD 360kB", 0x0F109946, sx::emulator::DriveKind::k525DD40},
  };
  std::printf("median of %d runs; ratio = engine time / time to copy the same bytes between two "
              "files;\ndrive time on the simulated clock against one revolution per track\n",
              repetitions);
  for (const Case& c : cases) Bench(c, repetitions);
  return 0;
}
