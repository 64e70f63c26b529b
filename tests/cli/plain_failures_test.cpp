// Failures said plainly, as the programs meet them: a medium that cannot be
// saved says why once; ti-catalog words an absent drive and a driver that
// cannot read TI disks as the other commands do; a file the programs
// replace keeps its owner and group when root rewrites another user's.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "cli/common.h"
#include "emulator/testing.h"
#include "formats/ids.h"
#include "tests/support/files.h"
#include "tests/support/process.h"

namespace sx::cli {
namespace {

namespace fs = std::filesystem;
using support::ProcessResult;

std::size_t Count(const std::string& text, const std::string& part) {
  std::size_t n = 0;
  for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

class PlainFailures : public ::testing::Test {
 protected:
  PlainFailures() {
    drives.SetDriveKind('A', emulator::DriveKind::k35HD);
    disk = emulator::TestDrives::PatternImage(emulator::TestDrives::Format(formats::kDos144), 2);
    drives.InsertRaw('A', disk, formats::kDos144);
  }
  std::string Path(const std::string& name) const { return drives.Folder() + "/" + name; }
  ProcessResult Sectorix(const std::vector<std::string>& args,
                         const support::ProcessOptions& options = {}) {
    return support::RunProcess(SECTORIX_PROGRAM, args, options);
  }

  emulator::TestDrives drives;
  std::vector<std::uint8_t> disk;
};

TEST_F(PlainFailures, AMediumThatCannotBeSavedSaysWhyOnce) {
  support::WriteFileBytes(Path("src.img"), std::vector<std::uint8_t>(disk.size(), 0x6D));
  support::ProcessOptions full;
  full.fileSizeLimit = 64 * 1024;  // room for the configuration, not for the medium
  const ProcessResult r =
      Sectorix({"write", "A:", Path("src.img"), "--format", "dos-35-1440", "--layout", "img"}, full);
  EXPECT_EQ(r.exitCode, kExitFailed) << r.err;
  EXPECT_EQ(Count(r.err, "File too large"), 1u) << r.err;
}

struct CatalogCase {
  const char* name;
  void (*setUp)(emulator::TestDrives&);
  const char* drive;
  const char* said;
};

class TiCatalogOfADrive : public PlainFailures, public ::testing::WithParamInterface<CatalogCase> {};

TEST_P(TiCatalogOfADrive, SaysWhatIsMissingAsTheOtherCommandsDo) {
  GetParam().setUp(drives);
  const ProcessResult r = Sectorix({"ti-catalog", GetParam().drive});
  EXPECT_EQ(r.exitCode, kExitFailed) << r.err;
  EXPECT_EQ(r.err, std::string("sectorix: ") + GetParam().said + "\n");
  EXPECT_EQ(r.out, "");
}

INSTANTIATE_TEST_SUITE_P(
    Drives, TiCatalogOfADrive,
    ::testing::Values(
        CatalogCase{"NoDriveB", [](emulator::TestDrives& d) { d.SetDrivePresent('B', false); }, "B:",
                    "there is no drive B:"},
        CatalogCase{"NoDriver", [](emulator::TestDrives& d) { d.SetDriverInstalled(false); }, "A:",
                    "the Sectorix driver is not installed; without it drive A: cannot read a "
                    "TI-99/4A disk"},
        CatalogCase{"OldDriver", [](emulator::TestDrives& d) { d.SetDriverVersion(0x02020002); },
                    "A:",
                    "the driver (v02.02.0002) is older than the TI-99/4A formats need "
                    "(v02.02.0003)"}),
    [](const auto& info) { return std::string(info.param.name); });

// Root rewriting a user's image (a read over it) or medium (the drive tool's
// new): the file stays the user's.
TEST_F(PlainFailures, AReplacedFileKeepsItsOwnerAndGroup) {
  if (::geteuid() != 0) GTEST_SKIP() << "only root may give a file to another user";
  constexpr uid_t kUser = 4321;
  constexpr gid_t kGroup = 4322;
  for (const char* name : {"out.img", "medium.img"}) {
    support::WriteFileBytes(Path(name), std::string_view("old"));
    ASSERT_EQ(::chown(Path(name).c_str(), kUser, kGroup), 0);
  }
  ProcessResult r = Sectorix({"read", "A:", Path("out.img"), "--format", "dos-35-1440",
                              "--layout", "img"});
  EXPECT_EQ(r.exitCode, kExitOk) << r.err;
  r = support::RunProcess(SECTORIX_DRIVE_TOOL, {"new", Path("medium.img"), "--format", "2", "--force"});
  EXPECT_EQ(r.exitCode, kExitOk) << r.err;
  for (const char* name : {"out.img", "medium.img"}) {
    struct stat st {};
    ASSERT_EQ(::stat(Path(name).c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, kUser) << name;
    EXPECT_EQ(st.st_gid, kGroup) << name;
    EXPECT_GT(st.st_size, 3) << name << " was rewritten";
  }
}

}  // namespace
}  // namespace sx::cli
