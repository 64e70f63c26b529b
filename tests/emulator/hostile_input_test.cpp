// Strangers' images and odd paths through sectorix-drive, run as the program
// a user runs: each is refused or kept with a clear message, and none aborts
// the program, costs memory beyond what a disk holds, or leaves the
// configuration unreadable.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "cli/drive/drive_tool.h"
#include "emulator/config.h"
#include "emulator/drives.h"
#include "emulator/testing.h"
#include "tests/emulator/device.h"
#include "tests/support/imd_bytes.h"
#include "tests/support/files.h"
#include "tests/support/process.h"
#include "ui/printable.h"

namespace sx::emulator {
namespace {

namespace fs = std::filesystem;
using support::ProcessResult;

struct HostileImage {
  const char* what;
  support::Bytes bytes;
  std::uintmax_t sparseSize;  // the file is stretched to this size when not 0
  const char* message;
};

class HostileInput : public ::testing::Test {
 protected:
  ProcessResult Tool(const std::vector<std::string>& args, const std::vector<std::string>& env = {}) {
    ProcessResult run = support::RunProcess(SECTORIX_DRIVE_TOOL, args, {env, {}, true});
    // The drives read the configuration afresh, as the next program would.
    TheEmulatedDrives().Forget();
    return run;
  }
  std::string File(const std::string& name) const { return drives.Folder() + "/" + name; }
  std::string Write(const std::string& name, const support::Bytes& bytes) {
    support::WriteFileBytes(File(name), bytes);
    return File(name);
  }
  // sectorix-drive in this process, where its process id is known.
  int ToolHere(const std::vector<std::string>& args) {
    std::ostringstream out, err;
    const int code = cli::RunDriveTool(args, out, err);
    TheEmulatedDrives().Forget();
    EXPECT_EQ(code, 0) << err.str();
    return code;
  }
  std::string Place(const HostileImage& image, const std::string& name) {
    const std::string path = Write(name, image.bytes);
    if (image.sparseSize != 0) fs::resize_file(path, image.sparseSize);
    return path;
  }
  std::string ConfigText() const {
    return fs::exists(drives.ConfigPath()) ? support::ReadFileString(drives.ConfigPath()) : "<none>";
  }

  TestDrives drives;
};

// A small good ImageDisk file: one track of two 512-byte sectors.
support::Bytes SmallImd() { return support::CompressedClaim(1, 2, 512, 0).bytes; }

std::vector<HostileImage> HostileImages() {
  return {
      {"25 KB claiming 657 MB", support::CompressedClaim(41, 255, 65535, 0).bytes, 0,
       "sector size 65535 is larger than the 16384 bytes"},
      {"650 KB claiming 8 GB", support::CompressedClaim(508, 255, 65535, 0).bytes, 0,
       "sector size 65535 is larger than the 16384 bytes"},
      {"65 tracks of 64 KB in 17 KB", support::CompressedClaim(65, 4, 16384, 0).bytes, 0,
       "more than 4194304 bytes of data"},
      {"3 GB, sparse", SmallImd(), std::uintmax_t{3} << 30, "too large for an ImageDisk file"},
  };
}

TEST_F(HostileInput, ImagesClaimingMoreThanADiskAreRefusedOnInsert) {
  for (const HostileImage& image : HostileImages()) {
    SCOPED_TRACE(image.what);
    const std::string before = ConfigText();
    const ProcessResult r = Tool({"insert", "A:", Place(image, "x.imd")});
    EXPECT_EQ(r.signal, 0);
    EXPECT_EQ(r.exitCode, 1) << r.out;
    EXPECT_NE(r.out.find(image.message), std::string::npos) << r.out;
    EXPECT_EQ(ConfigText(), before);
  }
}

// An image that turned hostile after it went in: the tool and the drive say
// why it cannot be read, and the drive reports no disk.
TEST_F(HostileInput, ImagesClaimingMoreThanADiskLeaveTheDriveNotReady) {
  const std::string path = Write("disk.imd", SmallImd());
  ASSERT_EQ(Tool({"insert", "A:", path, "--in-place"}).exitCode, 0);
  for (const HostileImage& image : HostileImages()) {
    SCOPED_TRACE(image.what);
    Place(image, "disk.imd");
    const ProcessResult r = Tool({"status"});
    EXPECT_EQ(r.exitCode, 0) << r.out;
    EXPECT_NE(r.out.find("unreadable: " + path), std::string::npos) << r.out;
    EXPECT_NE(r.out.find(image.message), std::string::npos) << r.out;
    test::Device d('A');
    DISK_GEOMETRY g;
    EXPECT_FALSE(d.Geometry(g));
    EXPECT_EQ(d.error, ERROR_NOT_READY);
  }
}

// Any name a file system allows goes in, is the file the drive reads, and
// leaves a configuration that later commands still read.
TEST_F(HostileInput, AnyFileNameRoundTripsThroughTheConfiguration) {
  const char* names[] = {"my\ndisk.img", "my\rdisk.img", " leading.img",  "trailing.img ",
                         "tab\t.img",    "a = b.img",     "#hash.img",     "\"quoted\".img",
                         "back\\slash.img", "format = 2",   "\x1b]0;title\x07.img"};
  const std::uint32_t format = 0x0F109940;
  std::uint8_t seed = 1;
  for (const char* name : names) {
    SCOPED_TRACE(name);
    const auto image = TestDrives::PatternImage(TestDrives::Format(format), seed++);
    const std::string path = Write(name, image);
    const ProcessResult in = Tool({"insert", "A:", path, "--format", "0x0F109940", "--in-place"});
    ASSERT_EQ(in.exitCode, 0) << in.out;
    DrivesConfig c;
    std::string error;
    ASSERT_TRUE(LoadDrivesConfig(drives.ConfigPath(), c, &error)) << error;
    EXPECT_EQ(c.Drive('A').medium, path);
    EXPECT_EQ(c.Drive('A').format, format);
    EXPECT_TRUE(drives.MediumBytes('A', format) == image) << "the drive reads that very file";
    const ProcessResult status = Tool({"status"});
    EXPECT_EQ(status.exitCode, 0) << status.out;
    EXPECT_NE(status.out.find("medium: " + ui::Printable(path) + "\n"), std::string::npos)
        << status.out;
    EXPECT_EQ(status.out.find('\x1b'), std::string::npos) << "no escape reaches the terminal";
    const ProcessResult out = Tool({"eject", "A:"});
    EXPECT_EQ(out.exitCode, 0) << out.out;
    ASSERT_TRUE(LoadDrivesConfig(drives.ConfigPath(), c, &error)) << error;
    EXPECT_TRUE(c.Drive('A').medium.empty());
  }
}

// A comment in a stranger's image that would retitle the terminal and clear
// the screen is shown escaped.
TEST_F(HostileInput, StatusShowsAnImagesCommentEscaped) {
  support::ImdBytes file("IMD 1.18: 01/01/2000 00:00:00\r\nSounds\x1b]0;owned\x07\x1b[2J\x9b" "2J\r\nmore\r\n");
  file.Track(5, 0, 0, {1}, 2).Packed(2, 0xE5);
  const std::string path = Write("sounds.imd", file.b);
  ASSERT_EQ(Tool({"insert", "A:", path}).exitCode, 0);
  const ProcessResult r = Tool({"status"});
  ASSERT_EQ(r.exitCode, 0) << r.out;
  EXPECT_NE(r.out.find("comment: Sounds\\x1B]0;owned\\x07\\x1B[2J\\x9B2J\n"), std::string::npos)
      << r.out;
  for (char c : r.out)
    EXPECT_TRUE(c == '\n' || static_cast<unsigned char>(c) >= 0x20) << "control byte " << int{c};
}

// An empty file name, and a configuration that never ends, are refused with
// a message instead of ending the program.
TEST_F(HostileInput, EmptyNamesAndEndlessConfigurationsAreRefused) {
  struct Case {
    std::vector<std::string> args, env;
    int code;
    const char* message;
  };
  const Case cases[] = {
      {{"blank", "B:", ""}, {}, 2, "sectorix-drive: FILE: the file name is empty"},
      {{"insert", "A:", "", "--format", "2"}, {}, 2, "sectorix-drive: FILE: the file name is empty"},
      {{"new", "", "--format", "2"}, {}, 2, "sectorix-drive: FILE: the file name is empty"},
      {{"export", "A:", ""}, {}, 2, "sectorix-drive: FILE: the file name is empty"},
      {{"status"}, {"SECTORIX_DRIVES=/dev/zero"}, 1,
       "sectorix-drive: /dev/zero: too large for a drives configuration"},
      {{"eject", "A:"}, {"SECTORIX_DRIVES=/dev/zero"}, 1,
       "sectorix-drive: /dev/zero: too large for a drives configuration"},
  };
  drives.InsertFormatted('A', 2);
  const std::string before = ConfigText();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args[0] + (c.env.empty() ? "" : " with " + c.env[0]));
    const ProcessResult r = Tool(c.args, c.env);
    EXPECT_EQ(r.signal, 0);
    EXPECT_EQ(r.exitCode, c.code) << r.out;
    EXPECT_NE(r.out.find(c.message), std::string::npos) << r.out;
    EXPECT_EQ(ConfigText(), before);
  }
}

fs::perms Mode(const std::string& path) { return fs::status(path).permissions() & fs::perms::mask; }

// Links to another file, planted in the shared folder at the temporary name
// the writer once used (<file>.part.<process id>): whatever the programs
// write, that file is never reached.
TEST_F(HostileInput, LinksPlantedAtTemporaryNamesAreNeverFollowed) {
  const std::string victim = Write("victim", {'k', 'e', 'e', 'p'});
  const std::string image = File("disk.img");
  const std::string pid = std::to_string(::getpid());
  for (const std::string& file : {image, drives.ConfigPath(), File("A.img")})
    fs::create_symlink(victim, file + ".part." + pid);

  ToolHere({"new", image, "--format", "2"});
  ToolHere({"insert", "A:", image, "--format", "2"});
  ToolHere({"blank", "B:", image, "--force"});
  drives.InsertFormatted('A', 2);
  {
    test::Device d('A', GENERIC_READ | GENERIC_WRITE);
    DWORD done = 0;
    ASSERT_TRUE(d.WriteAt(0, support::Bytes(512, 0x42), done)) << d.error;
  }
  TheEmulatedDrives().Forget();
  EXPECT_EQ(drives.MediumBytes('A').at(0), 0x42) << "the medium was saved";
  EXPECT_TRUE(support::ReadFileString(victim) == "keep") << "the linked file was written";
}

// A private medium stays private and a link stays a link, whether the drive
// saves the medium or sectorix-drive rewrites the configuration.
TEST_F(HostileInput, ReplacedFilesKeepTheirModeAndLinksStayLinks) {
  const std::string real = File("private.img");
  support::WriteFileBytes(real, TestDrives::PatternImage(TestDrives::Format(2)));
  fs::permissions(real, fs::perms::owner_read | fs::perms::owner_write);
  const std::string link = File("link.img");
  fs::create_symlink("private.img", link);
  drives.InsertRawFile('A', link, 2);
  {
    test::Device d('A', GENERIC_READ | GENERIC_WRITE);
    DWORD done = 0;
    ASSERT_TRUE(d.WriteAt(512, support::Bytes(512, 0x42), done)) << d.error;
  }
  TheEmulatedDrives().Forget();
  EXPECT_TRUE(fs::is_symlink(link));
  EXPECT_EQ(Mode(real), fs::perms::owner_read | fs::perms::owner_write);
  EXPECT_EQ(support::ReadFileBytes(real).at(512), 0x42);

  const std::string config = drives.ConfigPath();
  const std::string realConfig = File("shared.conf");
  fs::rename(config, realConfig);
  fs::permissions(realConfig, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  fs::create_symlink(realConfig, config);
  const ProcessResult r = Tool({"eject", "A:"});
  ASSERT_EQ(r.exitCode, 0) << r.out;
  EXPECT_TRUE(fs::is_symlink(config));
  EXPECT_EQ(Mode(realConfig), fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  EXPECT_EQ(support::ReadFileString(realConfig).find("medium ="), std::string::npos);

  // A new file takes its mode from the umask, as any program's would.
  const mode_t umask = ::umask(027);
  ToolHere({"new", File("fresh.img"), "--format", "2"});
  ::umask(umask);
  EXPECT_EQ(Mode(File("fresh.img")), fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
}

}  // namespace
}  // namespace sx::emulator
