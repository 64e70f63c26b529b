// sectorix and sectorix-drive as their own processes under the faults a
// user's machine meets: a medium that cannot be saved, an earlier image in
// the way of a read that fails, the drive's own medium named as the output,
// many processes on one configuration, a reader gone from the output pipe.
// Every case checks the exit status, what was said, the files and the disk.
#include <gtest/gtest.h>

#include <signal.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "cli/common.h"
#include "cli/common.h"
#include "cli/sectorix/sectorix.h"
#include "emulator/config.h"
#include "emulator/drives.h"
#include "emulator/testing.h"
#include "platform/replacing_file.h"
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

// The same format twice: the number goes to the emulator's calls in this process, the text to the
// programs after --format. Change both together, or the disk in the drive and the format asked for
// no longer agree.
constexpr std::uint32_t kTiDsdd40 = 0x0F109946;
const std::string kTi = "0x0F109946";

// Trailing newlines are dropped first, so "a\nb\n" gives "b" and not an empty line. Text without a
// newline comes back whole, and empty text stays empty.
std::string LastLine(const std::string& text) {
  std::string t = text;
  while (!t.empty() && t.back() == '\n') t.pop_back();
  const auto nl = t.rfind('\n');
  return nl == std::string::npos ? t : t.substr(nl + 1);
}

bool Has(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

// Cases print as their names.
template <typename Case>
  requires requires(const Case& c) { c.name; }
// gtest finds this by argument-dependent lookup, so it has to stay in the namespace of the case
// structs. The constraint keeps it away from types that have no `name`.
void PrintTo(const Case& c, std::ostream* os) {
  *os << c.name;
}

// The programs run as children and meet the test only through files: the drives' configuration,
// the medium and the images in the test's folder. This process has an emulator of its own, so a
// check on the disk goes through Disk() and a check on the configuration reads its file again.
class ProgramFaults : public ::testing::Test {
 protected:
  ProgramFaults() { drives.SetDriveKind('A', emulator::DriveKind::k525DD40); }

  std::string Path(const std::string& name) const { return drives.Folder() + "/" + name; }

  // A TI disk of its own pattern in A:, kept in "media/ti.img".
  Bytes InsertTi(std::uint32_t seed = 3) {
    // An existing folder is no error here, so a test may call InsertTi() again for a fresh disk,
    // as the closed-output test does in its second round.
    fs::create_directories(Path("media"));
    Bytes image = emulator::TestDrives::PatternImage(emulator::TestDrives::Format(kTiDsdd40), seed);
    WriteFileBytes(MediumPath(), image);
    // The medium is inserted by its path because tests rename its folder, link to it and name it
    // as an argument. Its own subfolder lets it be moved away while the images and the trace pipe
    // stay where they are.
    drives.InsertRawFile('A', MediumPath(), kTiDsdd40);
    return image;
  }
  std::string MediumPath() const { return Path("media/ti.img"); }
  // The disk as a new process would find it.
  Bytes Disk() {
    // The children change the disk in their own processes. Without this, what this process had
    // loaded earlier could be compared in place of what they saved.
    emulator::TheEmulatedDrives().Forget();
    return drives.MediumBytes('A', kTiDsdd40);
  }

  ProcessResult Sectorix(const std::vector<std::string>& args, const ProcessOptions& options = {}) {
    return support::RunProcess(SECTORIX_PROGRAM, args, options);
  }
  ProcessResult DriveTool(const std::vector<std::string>& args) {
    return support::RunProcess(SECTORIX_DRIVE_TOOL, args);
  }
  // The file is element 2, which the no-clobber test replaces by index, and further options go on
  // the end. With the default layout "0" a complete image equals the medium byte for byte, so
  // tests compare the two directly.
  std::vector<std::string> ReadArgs(const std::string& file, const std::string& layout = "0") {
    return {"read", "A:", file, "--format", kTi, "--layout", layout};
  }
  // The files of the test's folder, so that nothing is left behind.
  std::vector<std::string> Names() const {
    std::vector<std::string> names;
    // Lock files are left out, since a run may make them without that being a leftover. The
    // listing does not go into subfolders, so what lies in "media" is not seen here.
    for (const auto& e : fs::directory_iterator(drives.Folder()))
      if (e.path().extension() != ".lock") names.push_back(e.path().filename().string());
    // A directory is listed in no particular order; sorting lets two listings be compared with ==.
    std::sort(names.begin(), names.end());
    return names;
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
  // The image has the size of the disk but one constant byte, so a new medium that got through
  // would differ from `before`. The format cases do not use it.
  WriteFileBytes(image, Bytes(before.size(), 0x6D));
  std::vector<std::string> args =
      c.format ? std::vector<std::string>{"format", "A:", "--format", kTi, "--yes"}
               : std::vector<std::string>{"write", "A:", image, "--format", kTi, "--layout", "0"};
  ProcessOptions options;
  ProcessResult r;
  // Both faults strike when the medium is saved, not when the program starts. The size limit is
  // 65536 bytes, while this disk takes 80 tracks * 18 sectors * 256 bytes = 368640. It is set for
  // the child only, so this process can still write whole images.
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
    // The program is stopped at the trace pipe until Release(), so the folder is certain to change
    // while it is at work. Without the hold, a quick run could finish before the rename.
    ASSERT_TRUE(trace.WaitUntilHeld(p.Pid()));
    fs::rename(Path("media"), Path("media.kept"));
    // A plain file takes the folder's name. Nothing can then be created below "media", not even by
    // root, and the folder cannot simply be made again under that name.
    WriteFileBytes(Path("media"), Bytes{1});
    trace.Release();
    r = p.Wait();
    // The plain file has to go first, because a folder cannot be renamed onto a file. Both steps
    // come before Disk(), which needs the medium back at its own path.
    fs::remove(Path("media"));
    fs::rename(Path("media.kept"), Path("media"));
  }
  EXPECT_EQ(r.exitCode, kExitFailed) << r.out << r.err;
  // The final message opens with the operation's name, so the expected word follows the command
  // that was run.
  const std::string op = c.format ? "Formatting" : "Writing";
  EXPECT_TRUE(LastLine(r.err).starts_with(op + " Failed: Failed to write to the disk.")) << r.err;
  EXPECT_TRUE(Has(r.err, "the disk may not hold")) << r.err;
  // The emulator's own line must name the medium file as well, since the program's message speaks
  // only of the disk.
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

// ---- An earlier image in the way of a read ----------------------------------


struct EarlierImageCase {
  const char* name;
  std::vector<std::string> extra;  // after the read's arguments
  bool busy;                       // another process holds the drive
  bool badTrack0;
  const char* saying;              // the final line
};

class ReadOverAnEarlierImage : public ProgramFaults,
                               public ::testing::WithParamInterface<EarlierImageCase> {};

TEST_P(ReadOverAnEarlierImage, KeepsItWhenTheReadGetsNoTrack) {
  const EarlierImageCase& c = GetParam();
  const Bytes disk = InsertTi();
  // A bad sector on the very first track stops the read before one track is complete. EarlierImage
  // puts its bad sector further in, where there is a partial image to keep.
  if (c.badTrack0) drives.AddBadSector('A', 0, 0, 0);
  const std::string file = Path("earlier.dsk");
  // 4000 bytes is not the size of an image of this disk, so replacing, truncating or extending the
  // file would each show in the comparison.
  const Bytes earlier(4000, 0x77);
  WriteFileBytes(file, earlier);
  // Taken once the earlier image exists and before the program runs, so the later comparison shows
  // only what the program added or removed.
  const auto namesBefore = Names();
  std::vector<std::string> args = ReadArgs(file);
  args.insert(args.end(), c.extra.begin(), c.extra.end());

  // The lock is held by this process while the child runs, which makes the drive busy for the
  // child. It is made only in the busy cases and let go as soon as the child has ended, ahead of
  // the checks.
  std::optional<emulator::TestDrives::HeldLock> held;
  if (c.busy) held.emplace(drives, 'A');
  const ProcessResult r = Sectorix(args);
  held.reset();

  EXPECT_EQ(r.exitCode, kExitFailed) << r.out << r.err;
  // The added newline makes the match run to the end of its line, so a message that goes on after
  // the expected words fails. With --yes the busy drive has to end in the same words as without
  // it.
  EXPECT_TRUE(Has(r.err, std::string(c.saying) + "\n")) << r.err;
  EXPECT_EQ(ReadFileBytes(file), earlier);
  EXPECT_EQ(Names(), namesBefore) << "no new file is left behind";
  EXPECT_EQ(Disk(), disk);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ReadOverAnEarlierImage,
    ::testing::Values(
        EarlierImageCase{"BusyDrive", {}, true, false,
                         "Reading Failed: The disk is in use by another process and could not be "
                         "accessed. The operation was abandoned."},
        EarlierImageCase{"BusyDriveRetried", {"--yes"}, true, false,
                         "Reading Failed: The disk is in use by another process and could not be "
                         "accessed. The operation was abandoned."},
        EarlierImageCase{"BadTrack0", {}, false, true,
                         "Reading Failed: Failed to read from the disk. Nothing was written to "
                         "the file. The operation was abandoned."}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ProgramFaults, AReadThatSucceedsReplacesTheImageKeepingItsModeAndItsLink) {
  const Bytes disk = InsertTi();
  const std::string target = Path("kept/disk.dsk");
  fs::create_directories(Path("kept"));
  WriteFileBytes(target, Bytes(10, 1));
  // Owner-only access differs from what a new file gets under the usual umask, so a replacement
  // that did not copy the mode would be noticed.
  fs::permissions(target, fs::perms::owner_read | fs::perms::owner_write);
  fs::create_symlink(target, Path("link.dsk"));

  const ProcessResult r = Sectorix(ReadArgs(Path("link.dsk")));
  EXPECT_EQ(r.exitCode, kExitOk) << r.out << r.err;
  // Renaming a new file over the name that was given would turn the link into a plain file and
  // leave the target old. This check and the next one together rule that out.
  EXPECT_TRUE(fs::is_symlink(Path("link.dsk")));
  EXPECT_EQ(ReadFileBytes(target), disk);
  EXPECT_EQ(fs::status(target).permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write);
  // Only disk.dsk may remain in the target's folder; a temporary file left beside it would make
  // the count 2.
  EXPECT_EQ(std::distance(fs::directory_iterator(Path("kept")), fs::directory_iterator()), 1);
}

// ---- The drive's own medium as the output ------------------------------------

struct OwnMediumCase {
  const char* name;
  // Makes the name the read is given for the medium file.
  std::function<std::string(const std::string& medium, const std::string& folder)> name_for;
};

// Each of the three tests below runs with each of the four names, so reading, writing and
// converting must all recognise the medium however it is spelled.
class ReadIntoTheDrivesOwnMedium : public ProgramFaults,
                                   public ::testing::WithParamInterface<OwnMediumCase> {};

TEST_P(ReadIntoTheDrivesOwnMedium, IsRefusedAndTheDiskStays) {
  const Bytes disk = InsertTi();
  // name_for may create a link as well as return a name. It is called after InsertTi() because a
  // hard link can only be made to a file that exists.
  const std::string output = GetParam().name_for(MediumPath(), drives.Folder());
  // V9T9 order would put the disk's tracks back in another order.
  const ProcessResult r = Sectorix(ReadArgs(output, "17"));
  // The refusal counts as a mistake in the arguments, hence kExitUsage and not the kExitFailed of
  // a transfer that went wrong.
  EXPECT_EQ(r.exitCode, kExitUsage) << r.out << r.err;
  EXPECT_TRUE(Has(r.err, "holds the disk in drive A: itself")) << r.err;
  // The file is read directly and then again through the drive, so neither the bytes on the file
  // system nor the disk the emulator serves may have changed.
  EXPECT_EQ(ReadFileBytes(MediumPath()), disk);
  EXPECT_EQ(Disk(), disk);
}

TEST_P(ReadIntoTheDrivesOwnMedium, AndWritingItOntoThatDriveIsRefusedToo) {
  const Bytes disk = InsertTi();
  const std::string input = GetParam().name_for(MediumPath(), drives.Folder());
  const ProcessResult r = Sectorix({"write", "A:", input, "--format", kTi, "--layout", "17"});
  EXPECT_EQ(r.exitCode, kExitUsage) << r.out << r.err;
  EXPECT_TRUE(Has(r.err, "holds the disk in drive A: itself")) << r.err;
  EXPECT_EQ(ReadFileBytes(MediumPath()), disk);
  EXPECT_EQ(Disk(), disk);
}

TEST_P(ReadIntoTheDrivesOwnMedium, AndConvertingOntoItIsRefusedToo) {
  const Bytes disk = InsertTi();
  const std::string output = GetParam().name_for(MediumPath(), drives.Folder());
  // No argument of convert names a drive here, so the refusal depends on the output file being
  // recognised as the medium of A:. The input has the disk's size and is valid in length, and its
  // constant 0xE5 would show if it were written.
  const std::string input = (fs::path(drives.Folder()) / "other.dsk").string();
  WriteFileBytes(input, Bytes(disk.size(), 0xE5));
  const ProcessResult r = Sectorix({"convert", input, output, "--format", kTi, "--from", "17",
                                    "--to", "17"});
  EXPECT_EQ(r.exitCode, kExitUsage) << r.out << r.err;
  EXPECT_TRUE(Has(r.err, "holds the disk in drive A: itself")) << r.err;
  EXPECT_EQ(ReadFileBytes(MediumPath()), disk);
  EXPECT_EQ(Disk(), disk);
}

INSTANTIATE_TEST_SUITE_P(
    Names, ReadIntoTheDrivesOwnMedium,
    ::testing::Values(
        OwnMediumCase{"SamePath", [](const std::string& m, const std::string&) { return m; }},
        OwnMediumCase{"OtherSpelling",
                      [](const std::string&, const std::string& f) {
                        // This names the same file but differs as text, so comparing the two paths
                        // as strings would not catch it.
                        return f + "/media/../media/./ti.img";
                      }},
        OwnMediumCase{"SymbolicLink",
                      [](const std::string& m, const std::string& f) {
                        fs::create_symlink(m, f + "/link.img");
                        return f + "/link.img";
                      }},
        OwnMediumCase{"HardLink",
                      [](const std::string& m, const std::string& f) {
                        // A hard link is an equal name for the same file, and resolving its path
                        // does not lead back to ti.img. Only the identity of the file, its device
                        // and inode, gives it away.
                        fs::create_hard_link(m, f + "/hard.img");
                        return f + "/hard.img";
                      }}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- Many processes on one configuration and one drive ---------------------

emulator::DriveConfig ConfiguredDrive(const std::string& configPath, char drive) {
  // The configuration is loaded from its file on each call, so the result shows what the child
  // processes saved and not what this process knew before.
  emulator::DrivesConfig config;
  std::string error;
  // Throwing makes gtest fail the test with the loader's message. Going on would compare the
  // defaults of an empty configuration as if they had been read.
  if (!emulator::LoadDrivesConfig(configPath, config, &error)) throw std::runtime_error(error);
  return config.Drive(drive);
}

TEST_F(ProgramFaults, FortyFaultCommandsAtOnceKeepEveryBadSector) {
  InsertTi();
  constexpr int kProcesses = 40;
  std::vector<std::unique_ptr<support::Process>> running;
  for (int i = 0; i < kProcesses; ++i) {
    // Each process marks its own cylinder, from "0/0/1" to "39/0/1", which is all 40 cylinders of
    // the disk and no place twice.
    const std::string place = std::to_string(i) + "/0/1";
    running.push_back(std::make_unique<support::Process>(
        SECTORIX_DRIVE_TOOL, std::vector<std::string>{"fault", "A:", "--bad-sector", place}));
  }
  // Waiting starts only after all have been started, so that they contend for the configuration.
  // Waiting inside the first loop would run them one after another and test nothing.
  for (auto& p : running) {
    const ProcessResult r = p->Wait();
    EXPECT_EQ(r.exitCode, kExitOk) << r.out << r.err;
  }
  const auto bad = ConfiguredDrive(drives.ConfigPath(), 'A').badSectors;
  std::set<std::uint16_t> cylinders;
  for (const auto& b : bad) cylinders.insert(b.cylinder);
  // If two processes loaded the same configuration and both saved it, one entry would be lost and
  // the size would be 39. The set of cylinders must also count 40, so that a doubled entry cannot
  // make up for a lost one.
  EXPECT_EQ(bad.size(), std::size_t{kProcesses});
  EXPECT_EQ(cylinders.size(), std::size_t{kProcesses});
}

TEST_F(ProgramFaults, AFaultAndADriveCommandAtOnceBothKeepTheirChange) {
  InsertTi();
  for (int round = 0; round < 15; ++round) {
    // Both settings flip in each round: round 0 asks for "yes" and "5.25hd", round 1 for "no" and
    // "5.25dd". A change overwritten by the other command therefore leaves the value of the round
    // before and is seen. Several rounds give the two processes more chances to collide.
    const bool protect = round % 2 == 0;
    support::Process fault(SECTORIX_DRIVE_TOOL,
                           {"fault", "A:", "--write-protect", protect ? "yes" : "no"});
    support::Process drive(SECTORIX_DRIVE_TOOL,
                           {"drive", "A:", "--kind", protect ? "5.25hd" : "5.25dd"});
    EXPECT_EQ(fault.Wait().exitCode, kExitOk);
    EXPECT_EQ(drive.Wait().exitCode, kExitOk);
    const auto a = ConfiguredDrive(drives.ConfigPath(), 'A');
    ASSERT_EQ(a.writeProtected, protect) << "round " << round;
    ASSERT_EQ(a.kind, protect ? emulator::DriveKind::k525HD : emulator::DriveKind::k525DD40)
        << "round " << round;
  }
}

// A second writer opened the drive before the first let it go: when it gets
// the lock, it must work on the disk the first one left, not on its copy.
TEST_F(ProgramFaults, AWriterThatWaitedForTheDriveKeepsTheOtherWritersWork) {
  const Bytes before = InsertTi();
  const std::size_t half = before.size() / 2;
  const Bytes first(before.size(), 0x11);
  const Bytes second(half, 0x22);
  // The first image fills the whole disk with 0x11 and the second covers only its first half with
  // 0x22, so the second half tells whose copy the later writer worked on.
  WriteFileBytes(Path("first.dsk"), first);
  WriteFileBytes(Path("second.dsk"), second);

  bool done = false;
  // The hook runs in this process when Main() below is about to lock the drive, and lets a whole
  // write by a child go first. `done` keeps a further lock from starting that write again.
  emulator::TheEmulatedDrives().SetBeforeVolumeLock([&](char) {
    if (done) return;
    done = true;
    const ProcessResult r = Sectorix({"write", "A:", Path("first.dsk"), "--format", kTi,
                                      "--layout", "0"});
    EXPECT_EQ(r.exitCode, kExitOk) << r.out << r.err;
  });
  std::ostringstream out, err;
  std::istringstream in;
  // The second writer is called as a function and not run as a process, because the hook is set on
  // the emulator of this process and a child would not have it.
  const int code = Main({"write", "A:", Path("second.dsk"), "--format", kTi, "--layout", "0"}, out,
                        err, in, ui::ConsoleOptions{});
  // The hook refers to the local `done` and to this test, while the emulator it is set on is
  // reached from the other tests too. It must be cleared before they go out of scope.
  emulator::TheEmulatedDrives().SetBeforeVolumeLock(nullptr);
  ASSERT_TRUE(done);
  EXPECT_EQ(code, kExitWarnings) << out.str() << err.str();  // the file is half the disk

  // Of 368640 bytes the first 184320 must be 0x22 and the rest 0x11. A writer that saved the copy
  // it opened would put the original pattern back in the second half.
  Bytes expected = second;
  expected.insert(expected.end(), first.begin() + static_cast<std::ptrdiff_t>(half), first.end());
  EXPECT_EQ(Disk(), expected);
}

// ---- Locks that cannot be made ---------------------------------------------

// As root nothing refuses a file in a folder; a folder where the lock file
// belongs refuses it all the same.
TEST_F(ProgramFaults, AVolumeLockThatCannotBeMadeIsNotAnotherProcessesDoing) {
  const Bytes disk = InsertTi();
  // The lock of a drive is named after the configuration with the drive's letter, here ".A.lock";
  // the lock of the configuration itself is plain ".lock", which the next test blocks.
  fs::create_directory(drives.ConfigPath() + ".A.lock");
  const ProcessResult r = Sectorix(ReadArgs(Path("out.dsk")));
  EXPECT_EQ(r.exitCode, kExitFailed) << r.out << r.err;
  EXPECT_EQ(LastLine(r.err),
            "Reading Failed: The disk could not be accessed. The operation was abandoned.");
  // A lock that cannot be created must not be reported like one that is taken, or the user would
  // look for another process that does not exist.
  EXPECT_FALSE(Has(r.err, "in use by another process")) << r.err;
  EXPECT_TRUE(Has(r.err, "the folder of the drives configuration must be writable")) << r.err;
  EXPECT_FALSE(fs::exists(Path("out.dsk")));
}

TEST_F(ProgramFaults, AConfigurationThatCannotBeHeldIsNotChanged) {
  InsertTi();
  const std::string before = support::ReadFileString(drives.ConfigPath());
  fs::create_directory(drives.ConfigPath() + ".lock");
  const ProcessResult r = DriveTool({"fault", "A:", "--not-ready", "yes"});
  EXPECT_EQ(r.exitCode, kExitFailed);
  EXPECT_TRUE(Has(r.err, "the folder of the drives configuration must be writable")) << r.err;
  // The whole text is compared, so the command may not write the file again even with equal
  // settings in another form.
  EXPECT_EQ(support::ReadFileString(drives.ConfigPath()), before);
}

// ---- The disk map ------------------------------------------------------------

struct MapCase {
  const char* name;
  bool toDevice;      // /dev/full, else a file on a full file system
  const char* saying;
};

class MapToAFullDisk : public ProgramFaults, public ::testing::WithParamInterface<MapCase> {};

TEST_P(MapToAFullDisk, FailsSayingSoAndKeepsAnEarlierMap) {
  const Bytes disk = InsertTi();
  const std::string earlier = Path("earlier.sxm");
  WriteFileBytes(earlier, Bytes(200, 'x'));
  ProcessOptions options;
  options.fileSizeLimit = 2000;  // the header and a few tracks
  // /dev/full can be opened, but each write to it fails for lack of space, while the size limit
  // makes a regular file fail as too large. The two cases thus reach different system errors and
  // expect different words.
  const std::string file = GetParam().toDevice ? "/dev/full" : earlier;
  const ProcessResult r = Sectorix({"map", "A:", file}, options);
  EXPECT_EQ(r.exitCode, kExitFailed) << r.out << r.err;
  EXPECT_EQ(LastLine(r.err), GetParam().saying) << r.err;
  EXPECT_EQ(ReadFileBytes(earlier), Bytes(200, 'x'));
  EXPECT_EQ(Disk(), disk);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, MapToAFullDisk,
    ::testing::Values(MapCase{"FullFileSystem", false,
                              "Get Disk Map: The map file could not be written: The file size "
                              "exceeds the limit allowed and cannot be saved. The scan was "
                              "stopped."},
                      MapCase{"DevFull", true,
                              "Get Disk Map: The map file could not be written: There is not "
                              "enough space on the disk. The scan was stopped."}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ProgramFaults, AMapOfADriveThatIsNotReadySaysNothingWasFound) {
  InsertTi();
  // The fault is set by the drive tool, so it is stored in the configuration, where the separate
  // map process finds it.
  ASSERT_EQ(DriveTool({"fault", "A:", "--not-ready", "yes"}).exitCode, kExitOk);
  const std::string file = Path("empty.sxm");
  const ProcessResult r = Sectorix({"map", "A:", file});
  EXPECT_EQ(r.exitCode, kExitFailed) << r.out << r.err;
  EXPECT_EQ(LastLine(r.err), "Get Disk Map: Nothing was found on any track of the disk.");
  // The map is still written although the command fails: its exit status tells that nothing was
  // found, and the file records it track by track.
  const std::string map = support::ReadFileString(file);
  EXPECT_TRUE(Has(map, "c00h00 - Nothing found\n")) << map;
}

// ---- The reader of the output goes away -------------------------------------

// As `sectorix write ... 2>&1 | head -1` and `sectorix read ... | true`: the
// pipe is closed in the middle of the transfer, which goes on to its end and
// exits by its own result.
TEST_F(ProgramFaults, AClosedOutputDoesNotStopATransfer) {
  for (const bool reading : {false, true}) {
    SCOPED_TRACE(reading ? "read" : "write");
    // The write round leaves 0x6D all over the disk, so the read round starts from a new disk,
    // with another seed to tell it from the first.
    const Bytes before = InsertTi(reading ? 5 : 3);
    const std::string image = Path(reading ? "read.dsk" : "new.dsk");
    const Bytes written(before.size(), 0x6D);
    if (!reading) WriteFileBytes(image, written);
    support::ProgramTrace trace(Path("trace.fifo"));
    ProcessOptions options;
    options.environment = {trace.Variable()};
    options.streamsTogether = true;
    const std::vector<std::string> args =
        reading ? ReadArgs(image)
                : std::vector<std::string>{"write", "A:", image, "--format", kTi, "--layout", "0"};
    support::Process p(SECTORIX_PROGRAM, args, options);
    ASSERT_TRUE(trace.WaitUntilHeld(p.Pid()));
    // For the write one line is taken before the pipe is closed, as head -1 does; for the read it
    // is closed without reading anything, as true does.
    if (!reading) {
      ASSERT_TRUE(p.OutputLine().has_value());
    }
    // The pipe is closed while the program is still held, so what it prints after Release() meets
    // a pipe without a reader. By default that raises SIGPIPE, which would end the program in
    // mid-transfer; the check for signal 0 covers this.
    p.CloseOutput();
    trace.Release();
    const ProcessResult r = p.Wait();
    EXPECT_EQ(r.signal, 0) << "ended by signal " << r.signal;
    EXPECT_EQ(r.exitCode, kExitOk);
    EXPECT_NO_THROW(drives.HoldVolumeLock('A')) << "the drive was let go";
    if (reading) {
      EXPECT_EQ(ReadFileBytes(image), before);
    } else {
      EXPECT_EQ(Disk(), written);
    }
  }
}

// ---- A read that does not complete costs no earlier image ---------------------

class EarlierImage : public ProgramFaults {
 protected:
  // A complete image of the disk from an earlier read, then a bad sector on
  // track 3 of the disk.
  void SetUp() override {
    // The order matters: the complete image has to be read while the disk is good, and only then
    // is the bad sector added. A failed ASSERT here keeps gtest from running the test body on a
    // wrong start.
    disk = InsertTi();
    ASSERT_EQ(Sectorix(ReadArgs(keep)).exitCode, kExitOk);
    ASSERT_EQ(ReadFileBytes(keep), disk);
    ASSERT_EQ(DriveTool({"fault", "A:", "--bad-sector", "3/1/5"}).exitCode, kExitOk);
  }
  // The name comes from the function in platform, so the tests do not repeat how partial images
  // are named and numbered.
  std::string Partial(int n) const { return platform::PartialName(keep, n); }

  Bytes disk;
  const std::string keep = Path("keep.dsk");
};

TEST_F(EarlierImage, AFailedReadKeepsItAndPutsWhatWasReadBesideIt) {
  // Sector 3/1/5 lies on cylinder 3, side 1, with 3 * 2 + 1 = 7 whole tracks before it. At 18
  // sectors of 256 bytes each, the partial image is 7 * 4608 = 32256 bytes.
  const Bytes track(disk.begin(), disk.begin() + 7 * 18 * 256);
  // `run` is also the number expected in the partial image's name: the first failure makes number
  // 1, and the second finds it taken and makes number 2.
  for (int run = 1; run <= 2; ++run) {
    SCOPED_TRACE(run);
    const ProcessResult r = Sectorix(ReadArgs(keep));
    EXPECT_EQ(r.exitCode, kExitFailed) << r.out << r.err;
    EXPECT_EQ(ReadFileBytes(keep), disk) << "the earlier image, byte for byte";
    // A second failure never overwrites the first one's partial image.
    EXPECT_EQ(ReadFileBytes(Partial(run)), track);
    EXPECT_TRUE(Has(r.err, "The image holds 7 of 80 tracks. It was kept as " + Partial(run) +
                               ", and " + keep + " was left as it was."))
        << r.err;
  }
  EXPECT_EQ(ReadFileBytes(Partial(1)), track);

  // Where there was none, the partial image takes the name.
  const std::string fresh = Path("fresh.dsk");
  const ProcessResult r = Sectorix(ReadArgs(fresh));
  EXPECT_EQ(r.exitCode, kExitFailed);
  EXPECT_EQ(ReadFileBytes(fresh), track);
  EXPECT_FALSE(fs::exists(platform::PartialName(fresh, 1)));
  EXPECT_TRUE(Has(LastLine(r.err), "The image holds 7 of 80 tracks.")) << r.err;
  EXPECT_FALSE(Has(r.err, "It was kept as")) << r.err;

  // A read that reaches the end, past the bad sector, replaces it.
  std::vector<std::string> skip = ReadArgs(keep);
  skip.push_back("--skip-bad");
  // The read reaches the end, so it may replace the image, but with a warning status. The size is
  // complete, while the content differs from the disk because the bad sector could not be read.
  EXPECT_EQ(Sectorix(skip).exitCode, kExitWarnings);
  const Bytes whole = ReadFileBytes(keep);
  EXPECT_EQ(whole.size(), disk.size());
  EXPECT_NE(whole, disk);
}

TEST_F(EarlierImage, NoClobberRefusesToReplaceIt) {
  // With the fault gone the read itself would succeed, so the refusal can only come from
  // --no-clobber.
  ASSERT_EQ(DriveTool({"fault", "A:", "--clear"}).exitCode, kExitOk);
  std::vector<std::string> args = ReadArgs(keep);
  args.push_back("--no-clobber");
  const ProcessResult r = Sectorix(args);
  EXPECT_EQ(r.exitCode, kExitFailed);
  EXPECT_EQ(LastLine(r.err), "sectorix: '" + keep + "' exists, and --no-clobber keeps it: name "
                             "another file");
  EXPECT_EQ(ReadFileBytes(keep), disk);
  EXPECT_FALSE(fs::exists(Partial(1)));
  // A new name is read as ever.
  args[2] = Path("new.dsk");
  EXPECT_EQ(Sectorix(args).exitCode, kExitOk);
  EXPECT_EQ(ReadFileBytes(Path("new.dsk")), disk);
}

// SIGTERM, SIGHUP and Ctrl-C stop a read between tracks at once, without a
// question that nobody at a script or a closed terminal could answer, and
// keep what was read beside the earlier image.
TEST_F(EarlierImage, ASignalStopsTheReadAtOnceKeepingWhatWasRead) {
  ASSERT_EQ(DriveTool({"fault", "A:", "--clear"}).exitCode, kExitOk);
  const struct {
    int signal;
    const char* saying;
  } rows[] = {{SIGTERM, "Stopping: asked to terminate (SIGTERM)."},
              {SIGHUP, "Stopping: the terminal hung up (SIGHUP)."},
              {SIGINT, "Stopping: interrupted (Ctrl-C)."}};
  // The partial images of earlier rows stay in the folder, so the three signals are expected to
  // leave numbers 1, 2 and 3.
  int run = 0;
  for (const auto& row : rows) {
    SCOPED_TRACE(row.saying);
    ++run;
    support::ProgramTrace trace(Path("trace.fifo"));
    ProcessOptions options;
    options.environment = {trace.Variable()};
    support::Process p(SECTORIX_PROGRAM, ReadArgs(keep), options);
    ASSERT_TRUE(trace.WaitUntilHeld(p.Pid()));
    // The signal is sent while the program is held and so is pending before the read can go on.
    // Sent after Release(), it might arrive when the read was already complete.
    p.Signal(row.signal);
    trace.Release();
    const ProcessResult r = p.Wait();
    // Signal 0 means that the program caught the signal and ended by its own exit, which gives it
    // the chance to save the partial image and say so.
    EXPECT_EQ(r.signal, 0);
    EXPECT_EQ(r.exitCode, kExitFailed) << r.err;
    EXPECT_TRUE(Has(r.err, row.saying)) << r.err;
    EXPECT_FALSE(Has(r.err, "Are you sure")) << r.err;
    EXPECT_TRUE(Has(LastLine(r.err), "The operation was cancelled. The image holds ")) << r.err;
    EXPECT_TRUE(Has(LastLine(r.err), "It was kept as " + Partial(run) + ", and " + keep +
                                         " was left as it was."))
        << r.err;
    EXPECT_EQ(ReadFileBytes(keep), disk);
    // How many tracks were read depends on where the program was held, so no fixed size is
    // expected. The partial image must be neither empty nor complete, and must match the start of
    // the disk.
    const Bytes partial = ReadFileBytes(Partial(run));
    EXPECT_GT(partial.size(), 0u);
    EXPECT_LT(partial.size(), disk.size());
    EXPECT_TRUE(std::equal(partial.begin(), partial.end(), disk.begin()));
  }
}

}  // namespace
}  // namespace sx::cli
