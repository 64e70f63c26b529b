// sectorix and sectorix-drive as their own processes under the faults a
// user's machine meets: a medium that cannot be saved, an earlier image in
// the way of a read that fails, the drive's own medium named as the output,
// many processes on one configuration, a reader gone from the output pipe.
// Every case checks the exit status, what was said, the files and the disk.
#include <gtest/gtest.h>

#include <sys/file.h>

#include <filesystem>
#include <string>
#include <vector>

#include "cli/common.h"
#include "emulator/config.h"
#include "emulator/drives.h"
#include "emulator/testing.h"
#include "tests/support/files.h"
#include "tests/support/process.h"

namespace sx::cli {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;
using support::ProcessOptions;
using support::ProcessResult;
using support::ReadFileBytes;
using support::WriteFileBytes;

constexpr std::uint32_t kTiDsdd40 = 0x0F109946;
const std::string kTi = "0x0F109946";

std::string LastLine(const std::string& text) {
  std::string t = text;
  while (!t.empty() && t.back() == '\n') t.pop_back();
  const auto nl = t.rfind('\n');
  return nl == std::string::npos ? t : t.substr(nl + 1);
}

bool Has(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

class ProgramFaults : public ::testing::Test {
 protected:
  ProgramFaults() { drives.SetDriveKind('A', emulator::DriveKind::k525DD40); }

  std::string Path(const std::string& name) const { return drives.Folder() + "/" + name; }

  // A TI disk of its own pattern in A:, kept in "media/ti.img".
  Bytes InsertTi(std::uint32_t seed = 3) {
    fs::create_directories(Path("media"));
    Bytes image = emulator::TestDrives::PatternImage(emulator::TestDrives::Format(kTiDsdd40), seed);
    WriteFileBytes(MediumPath(), image);
    drives.InsertRawFile('A', MediumPath(), kTiDsdd40);
    return image;
  }
  std::string MediumPath() const { return Path("media/ti.img"); }
  // The disk as a new process would find it.
  Bytes Disk() {
    emulator::TheEmulatedDrives().Forget();
    return drives.MediumBytes('A', kTiDsdd40);
  }

  ProcessResult Sectorix(const std::vector<std::string>& args, const ProcessOptions& options = {}) {
    return support::RunProcess(SECTORIX_PROGRAM, args, options);
  }
  ProcessResult DriveTool(const std::vector<std::string>& args) {
    return support::RunProcess(SECTORIX_DRIVE_TOOL, args);
  }

  emulator::TestDrives drives;
};

// ---- A medium that cannot be saved -----------------------------------------

enum class SaveFault { FileSystemFull, FolderGone };

struct SaveCase {
  const char* name;
  bool format;  // else write an image
  SaveFault fault;
};

class MediumSaveFails : public ProgramFaults, public ::testing::WithParamInterface<SaveCase> {};

TEST_P(MediumSaveFails, TheWorkFailsAndTheDiskIsAsBefore) {
  const SaveCase& c = GetParam();
  const Bytes before = InsertTi();
  const std::string image = Path("new.dsk");
  WriteFileBytes(image, Bytes(before.size(), 0x6D));
  std::vector<std::string> args = c.format
                                      ? std::vector<std::string>{"format", "A:", "--format", kTi, "--yes"}
                                      : std::vector<std::string>{"write", "A:", image, "--format", kTi,
                                                                 "--layout", "0"};
  ProcessOptions options;
  ProcessResult r;
  if (c.fault == SaveFault::FileSystemFull) {
    // Room for the configuration and the image, not for a new medium file.
    options.fileSizeLimit = 64 * 1024;
    r = Sectorix(args, options);
  } else {
    // The medium's folder goes while the program works: the new file has
    // nowhere to go.
    support::ProgramTrace trace(Path("trace.fifo"));
    options.environment = {trace.Variable()};
    support::Process p(SECTORIX_PROGRAM, args, options);
    ASSERT_TRUE(trace.WaitUntilHeld(p.Pid()));
    fs::rename(Path("media"), Path("media.kept"));
    WriteFileBytes(Path("media"), Bytes{1});
    trace.Release();
    r = p.Wait();
    fs::remove(Path("media"));
    fs::rename(Path("media.kept"), Path("media"));
  }
  EXPECT_EQ(r.exitCode, kExitFailed) << r.out << r.err;
  const std::string op = c.format ? "Formatting" : "Writing";
  EXPECT_TRUE(LastLine(r.out).starts_with(op + " Failed: Failed to write to the disk.")) << r.out;
  EXPECT_TRUE(Has(r.out, "the disk may not hold")) << r.out;
  EXPECT_TRUE(Has(r.err, "sectorix emulated drives: A: " + MediumPath())) << r.err;
  EXPECT_EQ(Disk(), before);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, MediumSaveFails,
    ::testing::Values(SaveCase{"WriteOnAFullFileSystem", false, SaveFault::FileSystemFull},
                      SaveCase{"WriteWhileTheFolderIsGone", false, SaveFault::FolderGone},
                      SaveCase{"FormatOnAFullFileSystem", true, SaveFault::FileSystemFull},
                      SaveCase{"FormatWhileTheFolderIsGone", true, SaveFault::FolderGone}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace sx::cli
