#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "cli/sectorix/run.h"
#include "emulator/testing.h"
#include "formats/ids.h"
#include "formats/layouts.h"
#include "platform/scoped_io.h"
#include "tests/support/files.h"
#include "tests/support/forwarding_io.h"

namespace sx::cli {
namespace {

using Bytes = std::vector<std::uint8_t>;

using support::ReadFileBytes;
using support::WriteFileBytes;

std::string LastLine(const std::string& text) {
  std::string t = text;
  while (!t.empty() && t.back() == '\n') t.pop_back();
  const auto nl = t.rfind('\n');
  return nl == std::string::npos ? t : t.substr(nl + 1);
}

struct Outcome {
  int code = -1;
  std::string out, err;
};

class SectorixTest : public ::testing::Test {
 protected:
  SectorixTest() { drives.SetDriveKind('A', emulator::DriveKind::k525DD40); }

  Outcome Sectorix(std::vector<std::string> args, const std::string& input = {}) {
    std::ostringstream out, err;
    std::istringstream in(input);
    Outcome r;
    r.code = Main(args, out, err, in, ui::ConsoleOptions{});
    r.out = out.str();
    r.err = err.str();
    return r;
  }
  std::string Path(const std::string& name) const { return drives.Folder() + "/" + name; }

  Bytes InsertTiPattern(std::uint32_t seed = 0) {
    Bytes image = emulator::TestDrives::PatternImage(emulator::TestDrives::Format(formats::kTiDsDd40), seed);
    drives.InsertRaw('A', image, formats::kTiDsDd40);
    return image;
  }

  emulator::TestDrives drives;
};

// TI logical sector L of a 40-cylinder double-sided disk of 18 sectors: side
// 0 from the outside in, then side 1 from the inside out.
std::size_t RawSectorOfTiLogical(std::size_t logical) {
  const std::size_t perSide = 40 * 18;
  std::size_t cylinder, head, sector = logical % 18;
  if (logical < perSide) {
    cylinder = logical / 18;
    head = 0;
  } else {
    cylinder = 39 - (logical - perSide) / 18;
    head = 1;
  }
  return (cylinder * 2 + head) * 18 + sector;
}

TEST_F(SectorixTest, TiDiskReadInV9T9FormatHoldsTheSectorsInTiLogicalOrderAndWritesBackIdentically) {
  const Bytes image = InsertTiPattern(5);
  const std::string file = Path("ti.dsk");
  const Outcome readRun = Sectorix({"read", "A:", file, "--format", "0x0F109946", "--layout", "17"});
  EXPECT_EQ(readRun.code, kExitOk) << readRun.out << readRun.err;
  EXPECT_EQ(LastLine(readRun.out), "Sectorix Wizard: Reading completed successfully.");

  const Bytes dsk = ReadFileBytes(file);
  ASSERT_EQ(dsk.size(), image.size());
  for (std::size_t l = 0; l < 1440; ++l) {
    const std::size_t raw = RawSectorOfTiLogical(l);
    ASSERT_TRUE(std::equal(dsk.begin() + l * 256, dsk.begin() + (l + 1) * 256,
                           image.begin() + raw * 256))
        << "logical sector " << l;
  }

  drives.InsertFormatted('A', formats::kTiDsDd40);
  const Outcome writeRun = Sectorix({"write", "A:", file, "--format", "0x0F109946", "--layout", "17"});
  EXPECT_EQ(writeRun.code, kExitOk) << writeRun.out << writeRun.err;
  EXPECT_EQ(LastLine(writeRun.out), "Sectorix Wizard: Writing completed successfully.");
  EXPECT_EQ(drives.MediumBytes('A'), image);
}

TEST_F(SectorixTest, TiDiskWithUnreadableSectorsIsReadToTheEndWithTheWarning) {
  const Bytes image = InsertTiPattern();
  drives.AddBadSector('A', 2, 0, 4);
  drives.AddBadSector('A', 30, 1, 17, emulator::SectorFault::Missing);
  const std::string file = Path("ti.dsk");
  const Outcome r = Sectorix(
      {"read", "A:", file, "--format", "0x0F109946", "--layout", "17", "--skip-bad", "--mark-bad"});
  EXPECT_EQ(r.code, kExitWarnings) << r.out << r.err;
  EXPECT_EQ(LastLine(r.out),
            "Reading Completed with Warnings: 2 sectors could not be read. The image holds 0xFF "
            "bytes in their place. Apart from this, the operation completed OK.");
  // The progress reached the end.
  EXPECT_NE(r.err.find("Reading Floppy Disk A: (100%)"), std::string::npos) << r.err;

  Bytes dsk = ReadFileBytes(file);
  ASSERT_EQ(dsk.size(), image.size());
  // Logical sectors: cylinder 2 head 0 is side 0's third track; cylinder 30
  // head 1 is side 1's track 39 - 30 = 9.
  for (std::size_t l : {2u * 18 + 4, 720u + 9 * 18 + 17}) {
    EXPECT_EQ(std::vector<std::uint8_t>(dsk.begin() + l * 256, dsk.begin() + (l + 1) * 256),
              std::vector<std::uint8_t>(256, 0xFF))
        << l;
    const std::size_t raw = RawSectorOfTiLogical(l);
    std::memcpy(dsk.data() + l * 256, image.data() + raw * 256, 256);
  }
  for (std::size_t l = 0; l < 1440; ++l)
    ASSERT_TRUE(std::equal(dsk.begin() + l * 256, dsk.begin() + (l + 1) * 256,
                           image.begin() + RawSectorOfTiLogical(l) * 256))
        << l;
}

TEST_F(SectorixTest, ExitStatusesOfFailureCancelAndWarning) {
  const Bytes image = InsertTiPattern();
  const std::string file = Path("ti.dsk");

  drives.AddBadSector('A', 3, 0, 1);
  Outcome failed = Sectorix({"read", "A:", file, "--format", "0x0F109946", "--layout", "0"});
  EXPECT_EQ(failed.code, kExitFailed);
  EXPECT_EQ(LastLine(failed.out),
            "Reading Failed: Failed to read from the disk. The image holds 6 of 80 tracks. The "
            "operation was abandoned.");
  drives.ClearFaults('A');

  // Nobody to answer the media question: it fails saying why, and is not
  // retried for ever.
  const std::string notReady =
      "Reading Failed: The device is not ready. This usually means the drive door is open, the "
      "media is invalid (e.g. wrong density), or the media is damaged. The operation was "
      "abandoned.";
  drives.Eject('A');
  Outcome unanswered = Sectorix({"read", "A:", file, "--format", "0x0F109946", "--layout", "0"});
  EXPECT_EQ(unanswered.code, kExitFailed);
  EXPECT_NE(unanswered.out.find("Floppy Disk Drive A: Error"), std::string::npos);
  EXPECT_EQ(LastLine(unanswered.out), notReady);

  // --yes retries, but not without end.
  Outcome retried =
      Sectorix({"read", "A:", file, "--format", "0x0F109946", "--layout", "0", "--yes"});
  EXPECT_EQ(retried.code, kExitFailed);
  EXPECT_EQ(LastLine(retried.out), notReady);

  // Someone at the terminal who says Cancel has cancelled.
  ui::ConsoleOptions person;
  person.interactive = true;
  std::ostringstream out, err;
  std::istringstream in("cancel\n");
  EXPECT_EQ(Main({"read", "A:", file, "--format", "0x0F109946", "--layout", "0"}, out, err, in,
                 person),
            kExitFailed);
  EXPECT_EQ(LastLine(out.str()), "Sectorix Wizard: The operation was cancelled.");

  drives.InsertFormatted('A', formats::kTiDsDd40);
  Bytes longer = image;
  longer.push_back(1);
  WriteFileBytes(file, longer);
  Outcome warned = Sectorix({"write", "A:", file, "--format", "0x0F109946", "--layout", "0"});
  EXPECT_EQ(warned.code, kExitWarnings);
  EXPECT_EQ(LastLine(warned.out),
            "Writing Completed with Warnings: The file is bigger than the disk - some data has been "
            "ignored. Apart from this, the operation completed OK.");
  EXPECT_EQ(drives.MediumBytes('A'), image);
}

// Files that fail underneath the program: reads of one file after some
// bytes, and the close of files of one name.
class FailingFiles : public support::ForwardingIo {
 public:
  std::string readName;                  // reads of this file fail ...
  DWORD readsBefore = 0;                 // ... after this many bytes
  std::string closeNamePart;             // closes of files whose name holds this fail
  HANDLE CreateFileA(const char* name, DWORD access, DWORD share, DWORD creation,
                     DWORD flags) override {
    HANDLE h = inner_.CreateFileA(name, access, share, creation, flags);
    if (readName == name) reading_ = h;
    if (!closeNamePart.empty() && std::string(name).find(closeNamePart) != std::string::npos)
      closing_ = h;
    return h;
  }
  BOOL ReadFile(HANDLE h, void* b, DWORD n, DWORD* r) override {
    if (h == reading_ && read_ + n > readsBefore) {
      *r = 0;
      inner_.SetLastError(ERROR_READ_FAULT);
      return FALSE;
    }
    const BOOL ok = inner_.ReadFile(h, b, n, r);
    if (h == reading_) read_ += *r;
    return ok;
  }
  BOOL CloseHandle(HANDLE h) override {
    const BOOL ok = inner_.CloseHandle(h);
    if (h != closing_) return ok;
    inner_.SetLastError(ERROR_DISK_FULL);
    return FALSE;
  }

 private:
  HANDLE reading_ = nullptr, closing_ = nullptr;
  DWORD read_ = 0;
};

TEST_F(SectorixTest, AnImageThatCannotBeReadFailsTheWriteInsteadOfWarning) {
  const Bytes image = InsertTiPattern(6);
  const std::string file = Path("in.dsk");
  WriteFileBytes(file, Bytes(image.size(), 0x3C));
  FailingFiles io;
  io.readName = file;
  io.readsBefore = 30 * 18 * 256;  // a third of the disk
  platform::ScopedIo scoped(io);
  const Outcome r = Sectorix({"write", "A:", file, "--format", "0x0F109946", "--layout", "0"});
  EXPECT_EQ(r.code, kExitFailed) << r.out;
  EXPECT_EQ(LastLine(r.out),
            "Writing Failed: The file could not be accessed. 30 of 80 tracks of the disk had been "
            "written. The operation was abandoned.");
}

TEST_F(SectorixTest, AnImageThatCannotBeClosedFailsTheReadAndKeepsTheEarlierOne) {
  InsertTiPattern(7);
  const std::string file = Path("out.dsk");
  WriteFileBytes(file, Bytes(10, 0x44));
  FailingFiles io;
  io.closeNamePart = ".out.dsk.";  // the new image beside it
  platform::ScopedIo scoped(io);
  const Outcome r = Sectorix({"read", "A:", file, "--format", "0x0F109946", "--layout", "0"});
  EXPECT_EQ(r.code, kExitFailed) << r.out;
  EXPECT_EQ(LastLine(r.out),
            "Reading Failed: Failed to write to the file. Nothing was written to the file. The "
            "operation was abandoned.");
  EXPECT_EQ(ReadFileBytes(file), Bytes(10, 0x44));
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(drives.Folder()),
                          std::filesystem::directory_iterator()),
            4) << "the configuration, its lock, the disk and the earlier image";
}

// FLEX double-density disks keep a single-density track 0 (and, on two
// heads, track 1) of ten sectors, OS-9 Universal disks one on head 0: every
// layout offered for them must carry a disk there and back.
struct ShortTrackCase {
  const char* name;
  std::uint32_t format;
  emulator::DriveKind kind;
  int group;
  std::size_t shortTracks;  // tracks the data-only layout leaves out
};

void PrintTo(const ShortTrackCase& c, std::ostream* os) { *os << c.name; }

class ShortSystemTrack : public SectorixTest,
                         public ::testing::WithParamInterface<ShortTrackCase> {};

TEST_P(ShortSystemTrack, EveryLayoutOfTheGroupCarriesADiskThereAndBack) {
  const ShortTrackCase& c = GetParam();
  const auto& f = emulator::TestDrives::Format(c.format);
  drives.SetDriveKind('A', c.kind);
  const std::string id = FormatIdText(c.format);
  const auto layouts = formats::LayoutGroupAt(c.group);
  for (std::size_t i = 0; i < layouts.size(); ++i) {
    SCOPED_TRACE(formats::LayoutText(layouts[i]));
    drives.InsertRaw('A', emulator::TestDrives::PatternImage(f, 5), c.format);
    const Bytes disk = drives.MediumBytes('A');
    const std::string image = Path("image"), again = Path("again");
    const std::string layout = std::to_string(i);
    const Outcome read = Sectorix({"read", "A:", image, "--format", id, "--layout", layout});
    EXPECT_EQ(LastLine(read.out), "Sectorix Wizard: Reading completed successfully.") << read.err;

    drives.InsertFormatted('A', c.format);
    const Outcome write = Sectorix({"write", "A:", image, "--format", id, "--layout", layout});
    EXPECT_EQ(LastLine(write.out), "Sectorix Wizard: Writing completed successfully.");
    // The data-only layout of OS-9 Universal keeps nothing of tracks 0 and 1.
    const std::size_t kept = layouts[i].type == 14 ? c.shortTracks * f.BytesPerTrack() : 0;
    const Bytes written = drives.MediumBytes('A');
    EXPECT_TRUE(std::equal(written.begin() + static_cast<std::ptrdiff_t>(kept), written.end(),
                           disk.begin() + static_cast<std::ptrdiff_t>(kept), disk.end()));

    EXPECT_EQ(Sectorix({"read", "A:", again, "--format", id, "--layout", layout}).code, kExitOk);
    EXPECT_EQ(ReadFileBytes(again), ReadFileBytes(image));
  }
}

INSTANTIATE_TEST_SUITE_P(
    Formats, ShortSystemTrack,
    ::testing::Values(
        ShortTrackCase{"FlexSsdd40", 0x0F10F1E2, emulator::DriveKind::k525DD40, 10, 1},
        ShortTrackCase{"FlexDsdd40", 0x0F10F1E3, emulator::DriveKind::k525DD40, 9, 2},
        ShortTrackCase{"FlexSsdd80", 0x0F10F1E6, emulator::DriveKind::k35DD, 10, 1},
        ShortTrackCase{"FlexDsdd80", 0x0F10F1E7, emulator::DriveKind::k35DD, 9, 2},
        ShortTrackCase{"Os9Universal", 0x0F10C0D0, emulator::DriveKind::k35DD, 14, 2}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(SectorixTest, AWriteOntoAWriteProtectedDiskSaysSo) {
  const Bytes image = InsertTiPattern(8);
  drives.SetWriteProtected('A', true);
  const std::string file = Path("in.dsk");
  WriteFileBytes(file, Bytes(image.size(), 0x19));
  const Outcome r = Sectorix({"write", "A:", file, "--format", "0x0F109946", "--layout", "0"});
  EXPECT_EQ(r.code, kExitFailed);
  EXPECT_EQ(LastLine(r.out),
            "Writing Failed: Failed to write to the disk. The media is write protected. No track "
            "of the disk had been written. The operation was abandoned.");
  EXPECT_EQ(drives.MediumBytes('A'), image);
}

class SectorixWithoutDriveB : public SectorixTest,
                              public ::testing::WithParamInterface<std::vector<std::string>> {};

TEST_P(SectorixWithoutDriveB, FailsSayingTheDriveIsNotThere) {
  drives.SetDrivePresent('B', false);
  std::vector<std::string> args = GetParam();
  for (auto& a : args)
    if (a == "FILE") a = Path("b.img");
  const Outcome r = Sectorix(args);
  EXPECT_EQ(r.code, kExitFailed);
  EXPECT_EQ(r.err, "sectorix: there is no drive B:\n");
  EXPECT_EQ(r.out, "");
  EXPECT_FALSE(std::filesystem::exists(Path("b.img")));
}

INSTANTIATE_TEST_SUITE_P(
    Commands, SectorixWithoutDriveB,
    ::testing::Values(std::vector<std::string>{"formats", "B:"},
                      std::vector<std::string>{"read", "B:", "FILE", "--format", "2", "--layout",
                                               "0"},
                      std::vector<std::string>{"format", "B:", "--format", "2", "--yes"},
                      std::vector<std::string>{"detect", "B:"},
                      std::vector<std::string>{"map", "B:", "FILE"}),
    [](const auto& info) { return info.param[0]; });

struct UsageCase {
  const char* name;
  std::vector<std::string> args;  // FILE stands for a file in the folder
  const char* saying;
};

class SectorixUsageTest : public SectorixTest, public ::testing::WithParamInterface<UsageCase> {};

TEST_P(SectorixUsageTest, BadArgumentsExitTwoWithAMessageAndTouchNothing) {
  const Bytes image = InsertTiPattern();
  std::vector<std::string> args = GetParam().args;
  for (auto& a : args)
    if (a == "FILE") a = Path("out.dsk");
  const Outcome r = Sectorix(args);
  EXPECT_EQ(r.code, kExitUsage);
  EXPECT_NE(r.err.find(GetParam().saying), std::string::npos) << r.err;
  EXPECT_EQ(r.out, "");
  EXPECT_FALSE(std::filesystem::exists(Path("out.dsk")));
  EXPECT_EQ(drives.MediumBytes('A'), image);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SectorixUsageTest,
    ::testing::Values(
        UsageCase{"NoCommand", {}, "no command"},
        UsageCase{"Unknown", {"erase", "A:"}, "unknown command"},
        UsageCase{"FormatNotOffered",
                  {"read", "A:", "FILE", "--format", "0x0F10FF00", "--layout", "0"},
                  "drive A: does not offer format 0x0F10FF00"},
        UsageCase{"LayoutOutOfGroup",
                  {"read", "A:", "FILE", "--format", "0x0F109946", "--layout", "24"},
                  "layout 24 is not in layout group 0 (0 to 23)"},
        UsageCase{"WriteMissingFile",
                  {"write", "A:", "FILE", "--format", "0x0F109946", "--layout", "0"},
                  "is not a file"},
        UsageCase{"FormatCustom", {"format", "A:", "--format", "0x0F10FFFF", "--yes"},
                  "cannot be laid down"},
        UsageCase{"FormatNotOfferedForFormatting", {"format", "A:", "--format", "2", "--yes"},
                  "does not offer format 2"},
        UsageCase{"ConvertSameFile",
                  {"convert", "FILE", "FILE", "--format", "0x0F109946", "--from", "0", "--to", "17"},
                  "is not a file"},
        UsageCase{"LayoutsUnknownHeads", {"layouts", "22"}, "give --geometry"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(SectorixTest, FormatsListsTheDrivesRowsAndTheCustomRowLast) {
  const Outcome r = Sectorix({"formats", "A:"});
  EXPECT_EQ(r.code, kExitOk);
  EXPECT_NE(r.out.find("0x0F109946:0   40/2/18x256 (TI-99/4A DS/DD 40T SngStep) 360kB\n"),
            std::string::npos)
      << r.out;
  EXPECT_EQ(LastLine(r.out), "0x0F10FFFF:0   Unknown uniform custom format");
  // A 5.25" 360 kB drive cannot take the 3.5" 1.44 MB disk.
  EXPECT_EQ(r.out.find("1.44MB"), std::string::npos);
}

TEST_F(SectorixTest, LayoutsListTheGroupOfTheFormat) {
  const Outcome ti = Sectorix({"layouts", "0x0F109946"});
  EXPECT_EQ(ti.code, kExitOk);
  EXPECT_TRUE(ti.out.starts_with("Layout group 0\n  0  Standard disk image (*.img)\n")) << ti.out;
  EXPECT_NE(ti.out.find("\n 17  TI-99/4A V9T9 dsk format (*.dsk)\n"), std::string::npos);
  EXPECT_EQ(LastLine(ti.out), " 23  Head 0 out, Head 1 back (*.fea)");

  // Groups of their own need no heads; a geometry decides the general ones.
  EXPECT_TRUE(Sectorix({"layouts", "0x0F10C0CF"}).out.starts_with("Layout group 13\n"));
  EXPECT_TRUE(
      Sectorix({"layouts", "0x0F10FF00", "--geometry", "80/1/9x512"}).out.starts_with(
          "Layout group 1\n"));
}

TEST_F(SectorixTest, FormatAsksFirstAndOnlyYesFormats) {
  drives.InsertBlank('A');
  const Outcome declined = Sectorix({"format", "A:", "--format", "0x0F109946"});
  EXPECT_EQ(declined.code, kExitFailed);
  EXPECT_NE(declined.out.find("Format A:\nThis will physically format the disk"), std::string::npos);
  EXPECT_EQ(LastLine(declined.out), "Sectorix Wizard: The operation was cancelled.");
  EXPECT_TRUE(drives.CurrentMedium('A')->Blank());

  const Outcome typed = Sectorix({"format", "A:", "--format", "0x0F109946"}, "\n");
  EXPECT_EQ(typed.code, kExitFailed);  // nobody at a terminal: input is not read

  const Outcome formatted = Sectorix({"format", "A:", "--format", "0x0F109946", "--yes"});
  EXPECT_EQ(formatted.code, kExitOk) << formatted.out;
  EXPECT_EQ(LastLine(formatted.out), "Sectorix Wizard: Formatting completed successfully.");
  const Bytes disk = drives.MediumBytes('A', formats::kTiDsDd40);
  ASSERT_EQ(disk.size(), 368640u);
  EXPECT_EQ(std::count(disk.begin(), disk.end(), emulator::TestDrives::Format(formats::kTiDsDd40).fill),
            static_cast<std::ptrdiff_t>(disk.size()));
}

TEST_F(SectorixTest, ConvertMovesAnImageBetweenLayoutsWithoutTheDrive) {
  const Bytes image = InsertTiPattern(2);
  const std::string dsk = Path("ti.dsk"), img = Path("ti.img"), back = Path("back.dsk");
  ASSERT_EQ(Sectorix({"read", "A:", dsk, "--format", "0x0F109946", "--layout", "17"}).code, kExitOk);
  drives.Eject('A');

  const Outcome toStandard =
      Sectorix({"convert", dsk, img, "--format", "0x0F109946", "--from", "17", "--to", "0"});
  EXPECT_EQ(toStandard.code, kExitOk) << toStandard.out << toStandard.err;
  EXPECT_EQ(LastLine(toStandard.out), "Sectorix Wizard: Converting completed successfully.");
  EXPECT_EQ(ReadFileBytes(img), image);

  EXPECT_EQ(Sectorix({"convert", img, back, "--format", "0x0F109946", "--from", "0", "--to", "17"})
                .code,
            kExitOk);
  EXPECT_EQ(ReadFileBytes(back), ReadFileBytes(dsk));

  // One head cannot make a whole disk: the rest is zero and it says so.
  const std::string head0 = Path("head0.0");
  EXPECT_EQ(Sectorix({"convert", img, head0, "--format", "0x0F109946", "--from", "0", "--to", "20"})
                .code,
            kExitOk);
  EXPECT_EQ(ReadFileBytes(head0).size(), image.size() / 2);
  const Outcome widened =
      Sectorix({"convert", head0, back, "--format", "0x0F109946", "--from", "20", "--to", "0"});
  EXPECT_EQ(widened.code, kExitWarnings);
  EXPECT_NE(LastLine(widened.out).find("Converting Completed with Warnings"), std::string::npos);
  EXPECT_EQ(ReadFileBytes(back).size(), image.size());

  // A short input is filled out and flagged.
  WriteFileBytes(dsk, Bytes(image.begin(), image.end() - 1000));
  EXPECT_EQ(Sectorix({"convert", dsk, img, "--format", "0x0F109946", "--from", "17", "--to", "0"})
                .code,
            kExitWarnings);
  // One that is a small part of what the geometry makes only when asked to.
  WriteFileBytes(dsk, Bytes(image.begin(), image.begin() + 1000));
  const Bytes before = ReadFileBytes(img);
  const Outcome refused =
      Sectorix({"convert", dsk, img, "--format", "0x0F109946", "--from", "17", "--to", "0"});
  EXPECT_EQ(refused.code, kExitUsage);
  EXPECT_NE(refused.err.find("format 0x0F109946 as 40/2/18x256 makes an image of 368640 bytes, "
                             "more than twice the 1000 bytes of"),
            std::string::npos)
      << refused.err;
  EXPECT_EQ(ReadFileBytes(img), before);
  EXPECT_EQ(Sectorix({"convert", dsk, img, "--format", "0x0F109946", "--from", "17", "--to", "0",
                      "--pad"})
                .code,
            kExitWarnings);
  EXPECT_EQ(ReadFileBytes(img).size(), image.size());
}

// Convert reaches each track of the input where its layout keeps it, so its
// output is the file reading the disk in the output's layout makes.
struct ConvertCase {
  const char* name;
  std::uint32_t id;
  emulator::DriveKind kind;
  const char* from;
  const char* to;
};

class ConvertLayouts : public SectorixTest, public ::testing::WithParamInterface<ConvertCase> {};

TEST_P(ConvertLayouts, GivesWhatReadingTheDiskInTheOtherLayoutGives) {
  const ConvertCase& c = GetParam();
  drives.SetDriveKind('A', c.kind);
  drives.InsertRaw('A', emulator::TestDrives::PatternImage(emulator::TestDrives::Format(c.id), 3), c.id);
  const std::string id = std::to_string(c.id), from = Path("from.img"), direct = Path("direct.img"),
                    converted = Path("converted.img");
  ASSERT_EQ(Sectorix({"read", "A:", from, "--format", id, "--layout", c.from}).code, kExitOk);
  ASSERT_EQ(Sectorix({"read", "A:", direct, "--format", id, "--layout", c.to}).code, kExitOk);
  const Outcome r = Sectorix({"convert", from, converted, "--format", id, "--from", c.from, "--to", c.to});
  EXPECT_EQ(r.code, kExitOk) << r.out << r.err;
  EXPECT_EQ(ReadFileBytes(converted), ReadFileBytes(direct));
}

INSTANTIATE_TEST_SUITE_P(
    Pairs, ConvertLayouts,
    ::testing::Values(
        // Whole tracks, heads swapped into head 0 out and head 1 back.
        ConvertCase{"D81ToFeat", formats::kDos144, emulator::DriveKind::k35HD, "3", "8"},
        // Head 0 then head 1, into head 1 only.
        ConvertCase{"HeadsInTurnToHeadOne", formats::kDos144, emulator::DriveKind::k35HD, "19", "21"},
        // Into a file whose last track is shorter than the rest.
        ConvertCase{"PaddedToFourthDimension", formats::kFourthDimension, emulator::DriveKind::k35HD, "1", "0"},
        // Into half sectors on tracks 0, 2 and 4.
        ConvertCase{"PaddedToSlogger", formats::kSloggerDdcpm, emulator::DriveKind::k35HD, "2", "0"},
        ConvertCase{"TiV9T9ToHeadZero", formats::kTiDsDd40, emulator::DriveKind::k525DD40, "17", "20"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(SectorixTest, ConvertOfALongerInputWarnsThatTheRestIsIgnored) {
  const Bytes image = InsertTiPattern(6);
  const std::string img = Path("ti.img"), dsk = Path("ti.dsk");
  Bytes longer = image;
  longer.push_back(0x42);
  WriteFileBytes(img, longer);
  const Outcome r = Sectorix({"convert", img, dsk, "--format", "0x0F109946", "--from", "0", "--to", "17"});
  EXPECT_EQ(r.code, kExitWarnings);
  EXPECT_EQ(LastLine(r.out),
            "Converting Completed with Warnings: The input file is bigger than its layout - some "
            "data has been ignored. Apart from this, the operation completed OK.");
  EXPECT_EQ(ReadFileBytes(dsk).size(), image.size());
}

// Reads of one file fail after the first few, as on a medium going bad.
class FailingReads final : public support::ForwardingIo {
 public:
  FailingReads(std::string name, int good) : name_(std::move(name)), good_(good) {}
  HANDLE CreateFileA(const char* name, DWORD access, DWORD share, DWORD creation,
                     DWORD flags) override {
    HANDLE h = inner_.CreateFileA(name, access, share, creation, flags);
    if (name_ == name) watched_ = h;
    return h;
  }
  BOOL ReadFile(HANDLE h, void* b, DWORD n, DWORD* r) override {
    if (h == watched_ && good_-- <= 0) {
      inner_.SetLastError(ERROR_CRC);
      return FALSE;
    }
    return inner_.ReadFile(h, b, n, r);
  }

 private:
  std::string name_;
  int good_;
  HANDLE watched_ = INVALID_HANDLE_VALUE;
};

TEST_F(SectorixTest, ConvertThatCannotReadItsInputToTheEndLeavesAnOldOutputAsItWas) {
  const Bytes image = InsertTiPattern(7);
  const std::string img = Path("ti.img"), dsk = Path("ti.dsk");
  WriteFileBytes(img, image);
  const Bytes old(1000, 0x55);
  WriteFileBytes(dsk, old);
  Outcome r;
  {
    FailingReads io(img, 10);
    platform::ScopedIo scoped(io);
    r = Sectorix({"convert", img, dsk, "--format", "0x0F109946", "--from", "0", "--to", "17"});
  }
  EXPECT_EQ(r.code, kExitFailed);
  EXPECT_EQ(LastLine(r.out),
            "Converting Failed: The file could not be accessed. The operation was abandoned.");
  EXPECT_EQ(ReadFileBytes(dsk), old);
  for (const auto& entry : std::filesystem::directory_iterator(drives.Folder()))
    EXPECT_EQ(entry.path().string().find(".part"), std::string::npos) << entry.path();
}

// An odd number of tracks leaves the last one without a partner; the
// reordering layouts must still carry it.
TEST_F(SectorixTest, ConvertKeepsTheLastTrackOfAnOddTrackCountInEveryReorderingLayout) {
  constexpr std::uint32_t kTrack = 10 * 512, kTracks = 81;
  Bytes image(kTrack * kTracks);
  for (std::size_t i = 0; i < image.size(); ++i)
    image[i] = static_cast<std::uint8_t>(i / kTrack + i % 7);
  const std::string in = Path("odd.img");
  WriteFileBytes(in, image);
  // Group 6 (ADFS L, whatever the heads): CBM1581 D81 (type 1), Head 0 then
  // Head 1 (type 4). Type 5 is only offered for two heads, so never meets an
  // odd count here.
  const struct {
    const char* format;
    const char* geometry;
    const char* layout;
  } cases[] = {{"0x0F10ADF1", "81/1/10x512", "3"}, {"0x0F10ADF1", "81/1/10x512", "10"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.format) + " layout " + c.layout);
    const std::string out = Path("odd.out"), back = Path("odd.back");
    const Outcome there = Sectorix({"convert", in, out, "--format", c.format, "--geometry",
                                    c.geometry, "--from", "0", "--to", c.layout});
    EXPECT_EQ(there.code, kExitOk) << there.out << there.err;
    EXPECT_EQ(ReadFileBytes(out).size(), image.size());
    const Outcome again = Sectorix({"convert", out, back, "--format", c.format, "--geometry",
                                    c.geometry, "--from", c.layout, "--to", "0"});
    EXPECT_EQ(again.code, kExitOk) << again.out << again.err;
    EXPECT_EQ(ReadFileBytes(back), image);
  }
}

TEST_F(SectorixTest, CustomFormatTakesTheGeometryTheDriverWorksOutFromTheDisk) {
  const Bytes image = InsertTiPattern(4);
  const std::string file = Path("custom.img");
  const Outcome r = Sectorix({"read", "A:", file, "--format", "0x0F10FFFF", "--layout", "0"});
  EXPECT_EQ(r.code, kExitOk) << r.out << r.err;
  EXPECT_EQ(ReadFileBytes(file), image);
  EXPECT_NE(r.err.find("Disk Format: 40/2/18x256"), std::string::npos) << r.err;
}

TEST_F(SectorixTest, AStopAskedForBySignalIsConfirmedWithoutInputAndEndsCancelled) {
  InsertTiPattern();
  const std::string file = Path("stopped.dsk");
  // --no answers the questions, not the stop the user asked for.
  for (const std::vector<std::string>& extra : {std::vector<std::string>{}, {"--no"}}) {
    SCOPED_TRACE(extra.empty() ? "no policy" : extra[0]);
    std::vector<std::string> args = {"read", "A:", file, "--format", "0x0F109946", "--layout", "17"};
    args.insert(args.end(), extra.begin(), extra.end());
    ui::ConsoleUi::RequestStop();
    const Outcome r = Sectorix(args);
    EXPECT_EQ(r.code, kExitFailed);
    EXPECT_NE(r.out.find("Reading Floppy Disk A:\nAre you sure you want to stop?\n-> Yes\n"),
              std::string::npos)
        << r.out;
    EXPECT_EQ(LastLine(r.out),
              "Sectorix Wizard: The operation was cancelled. Nothing was written to the file.");
    EXPECT_FALSE(std::filesystem::exists(file));
  }
}

TEST_F(SectorixTest, HelpGoesToStandardOutput) {
  const Outcome r = Sectorix({"help"});
  EXPECT_EQ(r.code, kExitOk);
  EXPECT_TRUE(r.out.starts_with("Usage: sectorix COMMAND"));
  EXPECT_NE(r.out.find("sectorix read DRIVE FILE --format ID[:NAMEINDEX] --layout INDEX"),
            std::string::npos);
  EXPECT_TRUE(r.err.empty());
}

}  // namespace
}  // namespace sx::cli
