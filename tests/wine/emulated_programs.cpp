// The Windows build with emulated drives doing its jobs under Wine, each
// result held against the Linux build's on the same medium: sectorix.exe
// reads, converts and writes images named in several scripts and at the
// length limit of Windows' paths, and kestre.exe's /READ and /WRITE do the
// same; nothing but the named file is touched (a file whose name differs
// only in its accents stays as it was).
//
// Arguments: --windows DIR (the emulated-drive Windows build) --host DIR
// (the Linux build, for sectorix and sectorix-drive). Run by
// scripts/wine-checks.sh under Xvfb.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "formats/ids.h"
#include "platform/floppy_driver.h"
#include "tests/kestre/ti_disk.h"
#include "tests/support/files.h"
#include "tests/support/gui_process.h"
#include "tests/support/wine.h"
#include "tests/support/wine_suite.h"

namespace {

namespace fs = std::filesystem;
using namespace sx::support;
using Bytes = std::vector<std::uint8_t>;

std::string gWindows;
std::string gHost;

constexpr const char* kFormat = "ti-dsdd-40";
constexpr int kTracks = 40, kSides = 2, kPerTrack = 18;

// Names in several scripts, with files beside them whose names differ only
// in accents: what a name read in the wrong code page would reach.
const std::vector<std::string> kNames = {"Łódź café.dsk", "Δίσκος.dsk", "磁盘映像.dsk"};
const std::vector<std::string> kLookAlikes = {"Lodz cafe.dsk", "Lódz café.dsk", "Lodz cafe.img"};

class EmulatedPrograms : public WineSuite {
 protected:
  void SetUp() override {
    WineSuite::SetUp();
    if (HasFatalFailure()) return;
    const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
    work_ = root_ / test->name();
    fs::create_directories(work_ / "host");
    fs::create_directories(work_ / "win");
    for (const std::string& name : kLookAlikes) WriteFileBytes(work_ / name, LookAlike());
  }

  fs::path Log() const override { return work_ / "host" / "program.log"; }

  static Bytes LookAlike() { return Bytes(1000, 0x77); }

  // The Linux program or the Windows one, each on drives of its own.
  ::testing::AssertionResult Host(const std::string& program,
                                  const std::vector<std::string>& args) {
    std::vector<std::string> argv = {gHost + "/cli/" + program};
    argv.insert(argv.end(), args.begin(), args.end());
    Env env = CurrentEnv();
    env["SECTORIX_DRIVES"] = (work_ / "host" / "drives.conf").string();
    return Ran(argv, RunCommand(argv, &env, 60s));
  }
  ::testing::AssertionResult Win(const std::string& program, const std::vector<std::string>& args,
                                 int expected = 0) {
    const std::string exe = gWindows + "/cli/" + program;
    return Ran(wine_->Command(exe, args), RunIn(exe, args, WinEnv(), 60s), expected);
  }
  Env& WinEnv() {
    winEnv_ = wine_->Environment();
    winEnv_["SECTORIX_DRIVES"] = WinePrefix::WindowsPath(work_ / "win" / "drives.conf");
    return winEnv_;
  }
  static ::testing::AssertionResult Ran(const std::vector<std::string>& argv, const Result& r,
                                        int expected = 0) {
    if (r.status == expected) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << Describe(argv, r);
  }

  // The same disk in drive A: of both builds.
  ::testing::AssertionResult InsertBoth(const Bytes& raw) {
    const std::string id = sx::platform::floppy::HexText(sx::formats::kTiDsDd40);
    WriteFileBytes(work_ / "host" / "disk.raw", raw);
    WriteFileBytes(work_ / "win" / "disk.raw", raw);
    auto ok = Host("drive/sectorix-drive", {"drive", "A:", "--kind", "5.25dd"});
    if (ok)
      ok = Host("drive/sectorix-drive", {"insert", "A:", (work_ / "host" / "disk.raw").string(),
                                         "--format", id, "--in-place"});
    if (ok) ok = Win("drive/sectorix-drive.exe", {"drive", "A:", "--kind", "5.25dd"});
    if (ok)
      ok = Win("drive/sectorix-drive.exe",
               {"insert", "A:", WinePrefix::WindowsPath(work_ / "win" / "disk.raw"), "--format", id,
                "--in-place"});
    return ok;
  }
  // Puts the disk back in both drives as it was inserted: the drives load
  // a medium file that changed afresh.
  void ResetDisks(const Bytes& raw) {
    WriteFileBytes(work_ / "host" / "disk.raw", raw);
    WriteFileBytes(work_ / "win" / "disk.raw", raw);
  }
  Bytes HostDisk() { return ReadFileBytes(work_ / "host" / "disk.raw"); }
  Bytes WinDisk() { return ReadFileBytes(work_ / "win" / "disk.raw"); }

  void ExpectLookAlikesUntouched() {
    for (const std::string& name : kLookAlikes)
      EXPECT_TRUE(ReadFileBytes(work_ / name) == LookAlike()) << name << " was changed";
    std::size_t files = 0;
    std::string listing;
    for (const auto& entry : fs::directory_iterator(work_)) {
      if (!entry.is_regular_file()) continue;
      ++files;
      listing += entry.path().filename().string() + "\n";
    }
    EXPECT_EQ(files, kLookAlikes.size() + expectedFiles_) << "a file of another name was made:\n"
                                                          << listing;
  }

  // A file below the test's folder, its name beginning `stem`, whose
  // Windows path is `length` characters long (UTF-16 units, as Windows
  // counts them).
  fs::path AtLength(const std::string& stem, const std::string& extension, std::size_t length) {
    fs::path folder = work_;
    const auto units = [](const fs::path& p) {
      std::size_t n = 0;
      for (const char c : WinePrefix::WindowsPath(p))
        n += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
      return n;
    };
    while (units(folder / (stem + extension)) + 120 < length) folder /= std::string(99, 'd');
    fs::create_directories(folder);
    const std::size_t rest = length - units(folder / (stem + extension));
    return folder / (stem + std::string(rest, '_') + extension);
  }

  fs::path work_;
  Env winEnv_;
  std::size_t expectedFiles_ = 0;
};

Bytes Pattern(std::size_t size, int seed) {
  Bytes b(size);
  for (std::size_t i = 0; i < size; ++i)
    b[i] = static_cast<std::uint8_t>((i * 31 + i / 256 + seed) % 253);
  return b;
}

TEST_F(EmulatedPrograms, SectorixReadsConvertsAndWritesImagesNamedInAnyScript) {
  const std::size_t diskBytes = std::size_t{kTracks} * kSides * kPerTrack * 256;
  ASSERT_TRUE(InsertBoth(Pattern(diskBytes, 1)));
  const fs::path ref = work_ / "host" / "ref.dsk";
  ASSERT_TRUE(Host("sectorix/sectorix", {"read", "A:", ref.string(), "--format", kFormat}));
  const fs::path refImg = work_ / "host" / "ref.img";
  ASSERT_TRUE(
      Host("sectorix/sectorix", {"convert", ref.string(), refImg.string(), "--format", kFormat}));
  const Bytes altered = Pattern(ReadFileBytes(ref).size(), 2);
  const fs::path alteredFile = work_ / "host" / "altered.dsk";
  WriteFileBytes(alteredFile, altered);
  ASSERT_TRUE(
      Host("sectorix/sectorix", {"write", "A:", alteredFile.string(), "--format", kFormat}));
  const Bytes written = HostDisk();
  ASSERT_TRUE(written != Pattern(diskBytes, 1)) << "the Linux build's write changed nothing";

  for (const std::string& name : kNames) {
    SCOPED_TRACE(name);
    ResetDisks(Pattern(diskBytes, 1));
    const fs::path image = work_ / name;
    const fs::path converted = fs::path(image).replace_extension(".img");
    ASSERT_TRUE(Win("sectorix/sectorix.exe",
                    {"read", "A:", WinePrefix::WindowsPath(image), "--format", kFormat}));
    EXPECT_TRUE(ReadFileBytes(image) == ReadFileBytes(ref)) << "the image is not the Linux build's";
    ASSERT_TRUE(
        Win("sectorix/sectorix.exe", {"convert", WinePrefix::WindowsPath(image),
                                      WinePrefix::WindowsPath(converted), "--format", kFormat}));
    EXPECT_TRUE(ReadFileBytes(converted) == ReadFileBytes(refImg))
        << "the conversion is not the Linux build's";
    WriteFileBytes(image, altered);
    ASSERT_TRUE(Win("sectorix/sectorix.exe",
                    {"write", "A:", WinePrefix::WindowsPath(image), "--format", kFormat}));
    EXPECT_TRUE(WinDisk() == written) << "the disk is not as it should be";
    expectedFiles_ += 2;
  }
  ExpectLookAlikesUntouched();
}

// The longest plain path Windows has, 259 characters, and one just below:
// the image, and the temporary file beside it that is longer still.
TEST_F(EmulatedPrograms, SectorixReadsAndWritesImagesAtTheLengthLimitOfPaths) {
  const std::size_t diskBytes = std::size_t{kTracks} * kSides * kPerTrack * 256;
  ASSERT_TRUE(InsertBoth(Pattern(diskBytes, 3)));
  const fs::path ref = work_ / "host" / "ref.dsk";
  ASSERT_TRUE(Host("sectorix/sectorix", {"read", "A:", ref.string(), "--format", kFormat}));
  for (const std::size_t length : {std::size_t{240}, std::size_t{259}}) {
    SCOPED_TRACE(length);
    const fs::path image = AtLength("Δίσκος " + std::to_string(length), ".dsk", length);
    ASSERT_TRUE(Win("sectorix/sectorix.exe",
                    {"read", "A:", WinePrefix::WindowsPath(image), "--format", kFormat}));
    EXPECT_TRUE(ReadFileBytes(image) == ReadFileBytes(ref)) << "the image is not the Linux build's";
    // Read again over it: the replacement goes through the temporary file.
    ASSERT_TRUE(Win("sectorix/sectorix.exe",
                    {"read", "A:", WinePrefix::WindowsPath(image), "--format", kFormat}));
    EXPECT_TRUE(ReadFileBytes(image) == ReadFileBytes(ref)) << "the image is not the Linux build's";
    ASSERT_TRUE(Win("sectorix/sectorix.exe",
                    {"write", "A:", WinePrefix::WindowsPath(image), "--format", kFormat}));
    EXPECT_TRUE(WinDisk() == Pattern(diskBytes, 3)) << "the disk is not as it should be";
    for (const auto& entry : fs::directory_iterator(image.parent_path()))
      EXPECT_NE(entry.path().filename().string()[0], '.') << "a temporary file stayed behind";
  }
}

// Answers the box titled `title` with Return, once it shows.
::testing::AssertionResult Answer(const std::string& title, Program& program) {
  std::string id;
  auto shown = WaitForWindow("^" + title + "$", {}, id, program);
  if (!shown) return shown;
  auto pressed = Keys(id, {"Return"});
  if (!pressed) return pressed;
  return WaitGone("^" + title + "$", id);
}

TEST_F(EmulatedPrograms, KestreReadsAndWritesImagesNamedInAnyScript) {
  using sx::kestre::test::DriveOrder;
  using sx::kestre::test::StampedDisk;
  const Bytes disk = StampedDisk(kTracks, kSides, kPerTrack, 2);
  ASSERT_TRUE(InsertBoth(DriveOrder(disk, kTracks, kSides, kPerTrack)));
  for (const std::string& name : {std::string("café.dsk"), std::string("磁盘.dsk")}) {
    SCOPED_TRACE(name);
    const fs::path image = work_ / name;
    ResetDisks(DriveOrder(disk, kTracks, kSides, kPerTrack));
    {
      Program kestre("kestre.exe");
      ASSERT_TRUE(StartIn(kestre, gWindows + "/kestre/kestre.exe",
                          {"A:", WinePrefix::WindowsPath(image), "/READ"}, WinEnv(), work_));
      ASSERT_TRUE(Answer("TI Read Disk", kestre));
      ASSERT_TRUE(kestre.WaitEnd(kWindowLimit)) << "kestre did not end after /READ";
    }
    EXPECT_TRUE(ReadFileBytes(image) == disk) << "the image is not the disk";

    Bytes changed = disk;
    for (std::size_t i = 512; i < changed.size(); i += 7) changed[i] ^= 0x5A;
    WriteFileBytes(image, changed);
    {
      Program kestre("kestre.exe");
      ASSERT_TRUE(StartIn(kestre, gWindows + "/kestre/kestre.exe",
                          {WinePrefix::WindowsPath(image), "A:", "/WRITE"}, WinEnv(), work_));
      ASSERT_TRUE(Answer("TI Disk Write", kestre));  // Yes, overwrite
      ASSERT_TRUE(Answer("TI Disk Write", kestre));  // written: Done
      ASSERT_TRUE(kestre.WaitEnd(kWindowLimit)) << "kestre did not end after /WRITE";
    }
    EXPECT_TRUE(WinDisk() == DriveOrder(changed, kTracks, kSides, kPerTrack))
        << "the disk is not as it should be";
    // The Linux build writes the same image onto the same disk alike.
    ASSERT_TRUE(Host("sectorix/sectorix", {"write", "A:", image.string(), "--format", kFormat}));
    EXPECT_TRUE(WinDisk() == HostDisk()) << "the disk is not as it should be";
    ++expectedFiles_;
  }
  // kestre's formatter and its settings stay in their own files.
  for (const char* own : {"FormatParms.ini", "Kestre Win.ini"}) {
    if (fs::exists(work_ / own)) ++expectedFiles_;
  }
  ExpectLookAlikesUntouched();
}

}  // namespace

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string option = argv[i];
    if (option == "--windows") gWindows = fs::absolute(argv[i + 1]).string();
    if (option == "--host") gHost = fs::absolute(argv[i + 1]).string();
  }
  if (gWindows.empty() || gHost.empty()) {
    std::cerr << "usage: " << argv[0] << " --windows WINDOWS-BUILD --host HOST-BUILD\n";
    return 2;
  }
  return RUN_ALL_TESTS();
}
