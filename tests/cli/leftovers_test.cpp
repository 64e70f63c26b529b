// Temporary files a killed program left: the next run that writes the same
// file removes them, and never one that a running program still writes.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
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

// Each test gets its own drives folder with a patterned 1.44 MB disk in A:, and counts the hidden
// .part files there to see what a run left behind. The two read tests stop a real sectorix process
// in mid-read through HeldRead, then run a second read into the same file name. The last test
// instead plants .part files by hand and runs the drive tool over them.
class Leftovers : public ::testing::Test {
 protected:
  Leftovers() {
    disk = emulator::TestDrives::PatternImage(emulator::TestDrives::Format(formats::kDos144), 5);
    drives.InsertRaw('A', disk, formats::kDos144);
  }
  std::string Path(const std::string& name) const { return drives.Folder() + "/" + name; }
  // The temporary files beside `name` now.
  std::vector<std::string> Parts(const std::string& name) const {
    std::vector<std::string> parts;
    for (const auto& e : fs::directory_iterator(drives.Folder())) {
      const std::string file = e.path().filename().string();
      // The name must start with a dot, the target's name and another dot: for "out.img",
      // ".out.img.x.part" counts, while the finished "out.img" does not.
      if (file.rfind("." + name + ".", 0) == 0 && e.path().extension() == ".part")
        parts.push_back(file);
    }
    return parts;
  }
  std::vector<std::string> ReadArgs(char drive, const std::string& file) {
    return {"read", std::string(1, drive) + ":", Path(file), "--format", "dos-35-1440",
            "--layout", "img"};
  }
  // A sectorix read held in the middle of its work.
  struct HeldRead {
    HeldRead(Leftovers& t, char drive, const std::string& file)
        : trace(t.Path(std::string("trace-") + drive + ".fifo")),
          process(SECTORIX_PROGRAM, t.ReadArgs(drive, file), Options(trace)) {}
    static support::ProcessOptions Options(const support::ProgramTrace& trace) {
      support::ProcessOptions o;
      o.environment = {trace.Variable()};
      return o;
    }
    // Must stay declared before process: members are built in this order, and process takes its
    // environment from trace.
    support::ProgramTrace trace;
    support::Process process;
  };

  emulator::TestDrives drives;
  std::vector<std::uint8_t> disk;
};

TEST_F(Leftovers, AReadKilledMidWayLeavesOneTheNextReadRemoves) {
  {
    HeldRead killed(*this, 'A', "out.img");
    ASSERT_TRUE(killed.trace.WaitUntilHeld(killed.process.Pid()));
    // SIGKILL cannot be caught, so the read gets no chance to remove its own temporary file.
    killed.process.Signal(SIGKILL);
    killed.trace.Release();
    EXPECT_EQ(killed.process.Wait().signal, SIGKILL);
  }
  // Without exactly one leftover here, the empty check after the second read would prove nothing.
  ASSERT_EQ(Parts("out.img").size(), 1u) << "what the killed read was writing";

  const ProcessResult r = support::RunProcess(SECTORIX_PROGRAM, ReadArgs('A', "out.img"));
  EXPECT_EQ(r.exitCode, kExitOk) << r.out << r.err;
  EXPECT_TRUE(Parts("out.img").empty());
  EXPECT_TRUE(support::ReadFileBytes(Path("out.img")) == disk);
}

TEST_F(Leftovers, AFileARunningReadWritesIsNotTouched) {
  // The second read needs a drive of its own, since A: is in use by the held one; both disks hold
  // the same bytes.
  drives.SetDriveKind('B', emulator::DriveKind::k35HD);
  drives.InsertRaw('B', disk, formats::kDos144);
  HeldRead held(*this, 'A', "out.img");
  ASSERT_TRUE(held.trace.WaitUntilHeld(held.process.Pid()));
  const std::vector<std::string> writing = Parts("out.img");
  ASSERT_EQ(writing.size(), 1u);

  const ProcessResult other = support::RunProcess(SECTORIX_PROGRAM, ReadArgs('B', "out.img"));
  EXPECT_EQ(other.exitCode, kExitOk) << other.out << other.err;
  // The same single name as before means the held read's file survived and the second read left
  // none of its own.
  EXPECT_EQ(Parts("out.img"), writing);
  held.trace.Release();
  const ProcessResult first = held.process.Wait();
  EXPECT_EQ(first.exitCode, kExitOk) << first.out << first.err;
  EXPECT_TRUE(Parts("out.img").empty());
}

// The drive tool's files: what a process that ended left beside a medium
// goes when the medium is written again; what a running one writes stays.
TEST_F(Leftovers, TheDriveToolClearsWhatAnEndedProcessLeft) {
  // The child exits at once and is reaped below, which gives a process number whose process has
  // ended. It leaves by _exit so that it runs none of the test program's exit handlers.
  const pid_t ended = ::fork();
  if (ended == 0) ::_exit(0);
  ASSERT_GT(ended, 0);
  ::waitpid(ended, nullptr, 0);
  const std::string dead = ".dos.img." + std::to_string(ended) + "-0123456789abcdef.part";
  // The test's own process number stands for a writer that is still running while the tool works.
  const std::string alive = ".dos.img." + std::to_string(::getpid()) + "-fedcba9876543210.part";
  const std::string other = ".dos.img.0123456789abcdef.part";  // no writer named: kept
  for (const std::string& name : {dead, alive, other})
    support::WriteFileBytes(Path(name), std::string_view("half"));

  const ProcessResult r =
      support::RunProcess(SECTORIX_DRIVE_TOOL, {"new", Path("dos.img"), "--format", "2"});
  EXPECT_EQ(r.exitCode, kExitOk) << r.out << r.err;
  EXPECT_FALSE(fs::exists(Path(dead)));
  EXPECT_TRUE(fs::exists(Path(alive)));
  EXPECT_TRUE(fs::exists(Path(other)));
}

}  // namespace
}  // namespace sx::cli
