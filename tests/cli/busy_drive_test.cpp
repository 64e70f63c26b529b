// A drive a transfer works on is busy for sectorix-drive too: while
// `sectorix write` holds drive A:, the drive tool's changes of that drive
// and of its medium file are refused, and the writer's disk comes out whole;
// a medium taken from the drive behind the writer's back gets none of its
// writes, nor does the medium put in its place.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "cli/common.h"
#include "emulator/config.h"
#include "emulator/drives.h"
#include "emulator/host_files.h"
#include "emulator/testing.h"
#include "tests/support/files.h"
#include "tests/support/process.h"

namespace sx::cli {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;
using support::ProcessResult;
using support::ReadFileBytes;
using support::ReadFileString;
using support::WriteFileBytes;

constexpr std::uint32_t kTi = 0x0F109946;
const std::string kTiText = "0x0F109946";

struct ToolCase {
  const char* name;
  std::vector<std::string> args;  // "@" stands for the test's folder
};

void PrintTo(const ToolCase& c, std::ostream* os) { *os << c.name; }

class BusyDrive : public ::testing::TestWithParam<ToolCase> {
 protected:
  BusyDrive() {
    drives.SetDriveKind('A', emulator::DriveKind::k525DD40);
    medium = emulator::TestDrives::PatternImage(emulator::TestDrives::Format(kTi), 3);
    WriteFileBytes(Path("disk.img"), medium);
    drives.InsertRawFile('A', Path("disk.img"), kTi);
    source = emulator::TestDrives::PatternImage(emulator::TestDrives::Format(kTi), 8);
    WriteFileBytes(Path("src.dsk"), source);
    WriteFileBytes(Path("other.img"), medium);
  }
  std::string Path(const std::string& name) const { return drives.Folder() + "/" + name; }

  // `sectorix write A: src.dsk` held in the middle of its work.
  struct HeldWriter {
    explicit HeldWriter(BusyDrive& t)
        : trace(t.Path("trace.fifo")),
          process(SECTORIX_PROGRAM,
                  {"write", "A:", t.Path("src.dsk"), "--format", kTiText, "--layout", "0"},
                  Options(trace)) {}
    static support::ProcessOptions Options(const support::ProgramTrace& trace) {
      support::ProcessOptions o;
      o.environment = {trace.Variable()};
      return o;
    }
    ProcessResult Finish() {
      trace.Release();
      return process.Wait();
    }
    support::ProgramTrace trace;
    support::Process process;
  };
  void Hold(HeldWriter& writer) {
    ASSERT_TRUE(writer.trace.WaitUntilHeld(writer.process.Pid()));
    ASSERT_TRUE(emulator::FileLock::HeldElsewhere(emulator::VolumeLockPath(drives.ConfigPath(), 'A')))
        << "the writer works on the disk";
  }

  emulator::TestDrives drives;
  Bytes medium, source;
};

TEST_P(BusyDrive, TheDriveToolIsRefusedAndTheWriterFinishes) {
  std::vector<std::string> args = GetParam().args;
  for (std::string& a : args)
    if (a.front() == '@') a = Path(a.substr(1));
  HeldWriter writer(*this);
  Hold(writer);
  const std::string config = ReadFileString(drives.ConfigPath());

  const ProcessResult tool = support::RunProcess(SECTORIX_DRIVE_TOOL, args);
  EXPECT_EQ(tool.exitCode, kExitFailed) << tool.out << tool.err;
  EXPECT_NE(tool.err.find("sectorix-drive: A: is in use by another process"), std::string::npos)
      << tool.err;
  EXPECT_EQ(ReadFileString(drives.ConfigPath()), config);
  EXPECT_EQ(ReadFileBytes(Path("disk.img")), medium) << "not replaced under the writer";

  const ProcessResult written = writer.Finish();
  EXPECT_EQ(written.exitCode, kExitOk) << written.out << written.err;
  EXPECT_EQ(ReadFileBytes(Path("disk.img")), source);
  EXPECT_FALSE(fs::exists(Path("new.imd")));
}

INSTANTIATE_TEST_SUITE_P(
    Verbs, BusyDrive,
    ::testing::Values(ToolCase{"Eject", {"eject", "A:"}},
                      ToolCase{"Insert", {"insert", "A:", "@other.img", "--format", kTiText}},
                      ToolCase{"NewOverItsMedium", {"new", "@disk.img", "--format", kTiText, "--force"}},
                      ToolCase{"Blank", {"blank", "A:", "@new.imd"}},
                      ToolCase{"Fault", {"fault", "A:", "--clear"}}),
    [](const auto& info) { return std::string(info.param.name); });

// The configuration changed by hand while the writer works: its disk left
// the drive, so what it wrote goes to neither file.
TEST_F(BusyDrive, AWriterWhoseMediumLeftTheDriveSavesNothing) {
  HeldWriter writer(*this);
  Hold(writer);
  emulator::DrivesConfig c;
  ASSERT_TRUE(emulator::LoadDrivesConfig(drives.ConfigPath(), c));
  c.Drive('A').medium = Path("other.img");
  ASSERT_TRUE(emulator::SaveDrivesConfig(drives.ConfigPath(), c));

  const ProcessResult written = writer.Finish();
  EXPECT_EQ(written.exitCode, kExitFailed) << written.out << written.err;
  EXPECT_NE(written.err.find("is no longer in the drive"), std::string::npos) << written.err;
  EXPECT_EQ(ReadFileBytes(Path("disk.img")), medium);
  EXPECT_EQ(ReadFileBytes(Path("other.img")), medium);
}

}  // namespace
}  // namespace sx::cli
