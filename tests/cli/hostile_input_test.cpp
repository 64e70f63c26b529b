// sectorix, run as the program a user runs, on a stranger's image in the
// drive and on a drives configuration that never ends: it fails or goes on
// with a message, and never aborts.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "emulator/testing.h"
#include "tests/support/imd_bytes.h"
#include "tests/support/files.h"
#include "tests/support/process.h"

namespace sx::cli {
namespace {

using support::ProcessResult;

ProcessResult Sectorix(const std::vector<std::string>& args, const std::vector<std::string>& env = {}) {
  return support::RunProcess(SECTORIX_PROGRAM, args, {env, {}, true});
}

TEST(HostileInput, AnImageClaimingMoreThanADiskIsADriveWithoutADisk) {
  emulator::TestDrives drives;
  const std::string bomb = drives.Folder() + "/bomb.imd";
  support::WriteFileBytes(bomb, support::CompressedClaim(41, 255, 65535, 0).bytes);
  drives.InsertFormatted('A', 2);
  drives.Config().Drive('A').medium = bomb;
  drives.Config().Drive('A').format = 0;
  drives.Apply();
  const std::string out = drives.Folder() + "/out.img";
  const std::vector<std::vector<std::string>> commands = {
      {"detect", "A:"},
      {"map", "A:", drives.Folder() + "/Disk.sxm"},
      {"read", "A:", out, "--format", "2", "--layout", "0", "--yes"},
  };
  for (const auto& args : commands) {
    SCOPED_TRACE(args[0]);
    const ProcessResult r = Sectorix(args);
    EXPECT_EQ(r.signal, 0);
    EXPECT_EQ(r.exitCode, 1) << r.out;
    EXPECT_NE(r.out.find("sector size 65535 is larger than the 16384 bytes"), std::string::npos)
        << r.out;
  }
}

TEST(HostileInput, AnEndlessDrivesConfigurationLeavesTheDefaultDrives) {
  const ProcessResult r = Sectorix({"formats", "A:"}, {"SECTORIX_DRIVES=/dev/zero"});
  EXPECT_EQ(r.signal, 0);
  EXPECT_EQ(r.exitCode, 0) << r.out;
  EXPECT_NE(r.out.find("/dev/zero: too large for a drives configuration"), std::string::npos)
      << r.out;
  EXPECT_NE(r.out.find("DOS 1.44MB"), std::string::npos) << "A: is the default 3.5\" HD drive";
}

}  // namespace
}  // namespace sx::cli
