// kestre's read, write and format of a TI disk on the drive's simulated
// clock, against a revolution a track and against the wizard's track by
// track read of the same disk in the same run, with the device requests
// per track.
#include <cstdio>
#include <functional>
#include <string>

#include "bench/bench.h"
#include "bench/counting_io.h"
#include "emulator/clock.h"
#include "emulator/drives.h"
#include "kestre/core/ti99_names.h"
#include "ti99/catalog.h"
#include "kestre/core/formatter.h"
#include "kestre/core/transfers.h"
#include "ti99/volume.h"
#include "platform/scoped_io.h"
#include "tests/support/files.h"
#include "ui/scripted_ui.h"

namespace sx::bench {
namespace {

// kestre's windows with nothing to show.
class NoFormatterWindow final : public kestre::FormatterView {
 public:
  void ShowWindow() override {}
  void Refresh() override {}
  void BringForward() override {}
  void ProcessEvents() override {}
};

// Hands the transfers a progress area of its own and the caller's formatter. The formatter is held
// by reference, so it has to be built before this window and outlive it, as it does in Figures.
class NoMainWindow final : public kestre::TransferView {
 public:
  explicit NoMainWindow(kestre::Formatter& formatter) : formatter_(formatter) {}
  kestre::ProgressArea& Progress() override { return progress_; }
  void ProgressChanged() override {}
  void BringCatalogToFront() override {}
  void ProcessEvents() override {}
  void BringForward() override {}
  void ShowImagePath(const std::string&) override {}
  void ShowHexDump(const kestre::Sector&) override {}
  void ClearHexDump() override {}
  kestre::Formatter& ShowFormatter() override { return formatter_; }

 private:
  kestre::Formatter& formatter_;
  kestre::ProgressArea progress_;
};

// The disk's pattern with a TI header and an empty root, in V9T9 order
// (side 1 from its last track back) and in the drive's.
struct TiDisk {
  // The same sectors in two orders: v9t9 becomes the source file of the write, drive goes into the
  // emulated drive.
  std::vector<std::uint8_t> v9t9, drive;
};

// Builds the image in drive order first, header and root included, and then copies it track by
// track into V9T9 order, so that both hold the same data. A change to the contents has to come
// before the reordering loop, or the two would differ.
TiDisk MakeTiDisk(const Disk& disk) {
  const auto& f = disk.Format();
  // Sectors are taken as 256 bytes, so 9 of them make a track of 2304 bytes.
  const std::size_t track = std::size_t{f.sectors} * 256;
  TiDisk d;
  d.drive = emulator::TestDrives::PatternImage(f);
  const kestre::Sector header =
      kestre::BuildVolumeHeader("BENCH", f.cylinders, f.heads, f.sectors, 2);
  std::copy(header.begin(), header.end(), d.drive.begin());
  // Sector 1, bytes 256 to 511, is cleared of the test pattern, which would otherwise stand where
  // the root is expected.
  std::fill(d.drive.begin() + 256, d.drive.begin() + 512, 0);
  d.v9t9.resize(d.drive.size());
  for (std::size_t c = 0; c < f.cylinders; ++c) {
    for (std::size_t h = 0; h < f.heads; ++h) {
      // Side 0 fills the first rows in cylinder order and side 1 the rest backwards. With 40
      // cylinders, cylinder 3 of side 0 goes to row 3, cylinder 0 of side 1 to row 79 and its
      // cylinder 39 to row 40. The formula gives each track a row of its own for one or two heads.
      const std::size_t row = h == 0 ? c : 2 * f.cylinders - 1 - c;
      // The drive's order alternates heads within a cylinder. With 2 heads, 40 cylinders and
      // tracks of 2304 bytes, cylinder 1, head 1 is read from 3 * 2304 = 6912 and lands at row 78,
      // offset 179712.
      std::copy_n(d.drive.begin() + static_cast<std::ptrdiff_t>((c * f.heads + h) * track), track,
                  d.v9t9.begin() + static_cast<std::ptrdiff_t>(row * track));
    }
  }
  return d;
}

struct Work {
  const char* name;
  std::function<bool()> run;
};

// Puts the TI disk into the drive, sets kestre up without windows, then runs each piece of work
// once and prints a row for it.
void Figures(const Disk& disk) {
  DiskInDrive drive(disk, true);
  const TiDisk ti = MakeTiDisk(disk);
  drive.Drives().InsertRaw('A', ti.drive, disk.id);
  // The figures are differences of this clock, so it is turned on before the first work runs.
  drive.Drives().SetClock('A', true);
  const std::string source = drive.File("ti-source.dsk");
  support::WriteFileBytes(source, ti.v9t9);

  ui::ScriptedUi ui;
  ui::ScopedUi useUi(ui);
  kestre::CatalogListing rows;
  kestre::DriveLayer layer(rows);
  std::string selected = "A:";
  NoFormatterWindow formatterWindow;
  kestre::Formatter formatter(layer, selected, formatterWindow);
  NoMainWindow mainWindow(formatter);
  kestre::DiskTransfers transfers(layer, rows, mainWindow);
  // Starts from the formatter's own choices and overrides just the media type and verifying, so
  // that the two format rows differ in nothing but the verify pass.
  kestre::FormatParams params = formatter.Choices().Params();
  params.mediaType = disk.id;
  params.verify = false;
  kestre::FormatParams verified = params;
  verified.verify = true;

  // The order matters: the wizard's read comes first because its time is the divisor of the "vs
  // wiz" column, and the formats come last because they overwrite the disk the reads need. The
  // functions capture locals by reference and so must not outlive this call.
  const Work works[] = {
      {"wizard read", [&] {
         Transfer(JobFor(disk, formats::Operation::Read, drive.File("wizard.img")));
         return true;
       }},
      {"kestre read", [&] { return transfers.DiskRead("A:", drive.File("kestre.dsk")); }},
      {"kestre write", [&] {
         ui.QueueAnswer(ui::Answer::Yes);  // overwrite the floppy
         return transfers.DiskWrite(source, "A:");
       }},
      {"kestre format", [&] { return formatter.FormatDisk("A:", params); }},
      {"kestre format+verify", [&] { return formatter.FormatDisk("A:", verified); }},
  };
  const double revolution = static_cast<double>(emulator::TimingOf(disk.kind).RevolutionMicros());
  const double tracks = disk.Tracks();
  const double limit = static_cast<double>(emulator::TrackLimitMicros(disk.kind, disk.Format()));
  CountingIo io;
  // Installed once the set-up is done; the Reset before each work then limits the data and request
  // counts to that work.
  platform::ScopedIo scoped(io);
  double wizardRead = 0;
  for (const Work& w : works) {
    // Comes before the first clock reading, so that whatever it costs stays out of the measured
    // time.
    emulator::TheEmulatedDrives().Forget();
    const std::uint64_t before = drive.Drives().ClockMicros('A').value_or(0);
    io.Reset();
    if (!w.run()) Fail(std::string("kestre bench: ") + w.name + " did not succeed");
    const double micros = static_cast<double>(drive.Drives().ClockMicros('A').value_or(0) - before);
    // Set by the first row, which is therefore compared with itself and shows 1.00.
    if (wizardRead == 0) wizardRead = micros;
    // Times are kept in microseconds and scaled here. At 300 rpm a revolution is 200000
    // microseconds, so 32 s of drive time over 80 tracks prints as 32.00 s and 2.00 revolutions a
    // track.
    std::printf("%-22s %9.2f %8.2f %6.2f %8.2f %9.2f %8.2f %8.2f\n", w.name, micros / 1e6,
                limit / 1e6, micros / limit, micros / wizardRead, micros / revolution / tracks,
                static_cast<double>(io.Data()) / tracks, static_cast<double>(io.Requests()) / tracks);
  }
}

}  // namespace

void KestreSection() {
  const Disk& disk = kTiDsdd40;
  const emulator::DriveTiming t = emulator::TimingOf(disk.kind);
  std::printf(
      "\nkestre, on the simulated clock: %s, %s, %u rpm, step %.0f ms, settle %.0f ms.\n"
      "limit: a revolution a track, plus step and settle from each cylinder to the next.\n"
      "vs wizard: against the wizard's track by track read of the same disk. kestre\n"
      "reads sector by sector, so that an unreadable sector costs only itself; it\n"
      "writes a cylinder at a time. revs, data, requests: per track.\n\n",
      disk.name, std::string(emulator::DriveKindName(disk.kind)).c_str(), t.rpm,
      t.stepMicros / 1e3, t.settleMicros / 1e3);
  // The column widths repeat those of the row format in Figures; change both together.
  std::printf("%-22s %9s %8s %6s %8s %9s %8s %8s\n", "work", "drive s", "limit s", "ratio",
              "vs wiz", "revs", "data", "requests");
  Figures(disk);
}

}  // namespace sx::bench
