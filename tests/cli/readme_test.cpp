// The README's examples, run as they stand with the programs themselves, on
// the drives scripts/run.sh sets up (scripts/sample-drives.sh: a TI-99/4A
// DS/DD disk with files in A:, a DOS 1.44 MB disk in B:), and the set-up it
// gives for the installed package on drives of its own.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/wait.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/kestre/ti_disk.h"
#include "tests/support/files.h"

namespace sx::cli {
namespace {

using Bytes = std::vector<std::uint8_t>;

// The command lines of the README's code blocks fenced as `fence` that run
// sectorix or sectorix-drive, without their comments.
std::vector<std::string> Examples(const std::string& fence) {
  std::ifstream readme(SX_README);
  std::vector<std::string> lines;
  bool inBlock = false;
  for (std::string line; std::getline(readme, line);) {
    const std::string text = line.substr(std::min(line.find_first_not_of(' '), line.size()));
    if (text.rfind("```", 0) == 0) {
      inBlock = text == fence;
      continue;
    }
    if (!inBlock || text.rfind("sectorix", 0) != 0) continue;
    std::string command = text.substr(0, text.find('#'));
    command.erase(command.find_last_not_of(' ') + 1);
    lines.push_back(command);
  }
  return lines;
}

struct Ran {
  int status = -1;
  std::string output;
};

Ran Shell(const std::string& line) {
  Ran r;
  FILE* pipe = ::popen((line + " 2>&1").c_str(), "r");
  char buffer[512];
  while (pipe && std::fgets(buffer, sizeof buffer, pipe)) r.output += buffer;
  const int status = pipe ? ::pclose(pipe) : -1;
  r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return r;
}

// `command` in `folder`, with the program it names from the build.
Ran InFolder(const std::string& folder, const std::string& command) {
  const bool tool = command.rfind("sectorix-drive ", 0) == 0;
  const std::string program = tool ? SECTORIX_DRIVE_TOOL : SECTORIX_PROGRAM;
  const std::size_t name = tool ? std::string("sectorix-drive").size() : std::string("sectorix").size();
  return Shell("cd '" + folder + "' && '" + program + "'" + command.substr(name));
}

// Drives of the test's own: their configuration and media in `folder`.
class ScopedDrives {
 public:
  explicit ScopedDrives(const support::TempDir& folder) {
    const char* old = ::getenv("SECTORIX_DRIVES");
    if (old) old_ = old;
    had_ = old != nullptr;
    ::setenv("SECTORIX_DRIVES", folder.File("drives.conf").c_str(), 1);
  }
  ~ScopedDrives() {
    if (had_) ::setenv("SECTORIX_DRIVES", old_.c_str(), 1);
    else ::unsetenv("SECTORIX_DRIVES");
  }

 private:
  std::string old_;
  bool had_ = false;
};

// What a user brings in, for "Bringing in an image": a dd image of a DOS
// disk, a Greaseweazle IMG, a V9T9 file and a peer's ImageDisk file.
void BringImages(const support::TempDir& work, const Bytes& game) {
  Bytes dos(1474560, 0xF6);
  const Bytes bpb = {0xEB, 0x3C, 0x90, 'M', 'S', 'D', 'O', 'S', '5', '.', '0', 0x00, 0x02, 1, 1, 0,
                     2,    0xE0, 0,    0x40, 0x0B, 0xF0, 9, 0, 18, 0, 2, 0};
  std::copy(bpb.begin(), bpb.end(), dos.begin());
  support::WriteFileBytes(work.File("dos.img"), dos);
  Bytes gw(1474560);
  for (std::size_t i = 0; i < gw.size(); ++i) gw[i] = static_cast<std::uint8_t>(i * 7 / 512);
  support::WriteFileBytes(work.File("gw.img"), gw);
  support::WriteFileBytes(work.File("game.dsk"), game);
  ASSERT_EQ(Shell("cd '" + work.Path().string() + "' && HOME=. dsktrans -itype raw gw.img " +
                  "-otype imd -format ibm1440 peer.imd >/dev/null").status,
            0);
}

TEST(Readme, EveryExampleRunsAsWrittenOnTheDrivesRunShSetsUp) {
  const std::vector<std::string> examples = Examples("```sh");
  ASSERT_FALSE(examples.empty()) << "no examples found in " << SX_README;

  support::TempDir drives, work;
  ScopedDrives scoped(drives);
  const std::string media = drives.File("media");
  const Ran setUp = Shell("bash '" SX_SOURCE_DIR "/scripts/sample-drives.sh' '" +
                          std::string(SECTORIX_DRIVE_TOOL) + "' '" + media + "'");
  ASSERT_EQ(setUp.status, 0) << setUp.output;
  const Bytes sample = support::ReadFileBytes(media + "/ti-samples/sample.dsk");
  const Bytes sampleRaw = support::ReadFileBytes(media + "/ti-samples/sample.raw");
  ASSERT_EQ(sample.size(), 368640u);

  const Bytes game = kestre::test::StampedDisk(40, 2, 18, 2);
  BringImages(work, game);
  const std::string peer = support::ReadFileString(work.File("peer.imd"));

  for (const std::string& example : examples) {
    const Ran r = InFolder(work.Path().string(), example);
    EXPECT_EQ(r.status, 0) << example << "\n" << r.output;
  }
  // What the examples say they do.
  EXPECT_EQ(support::ReadFileBytes(work.File("disk.dsk")), sample);
  EXPECT_EQ(support::ReadFileBytes(work.File("plain.img")), sampleRaw);
  EXPECT_EQ(support::ReadFileBytes(work.File("saved.dsk")), sample);
  EXPECT_EQ(support::ReadFileBytes(work.File("back.dsk")), sample);
  EXPECT_EQ(support::ReadFileBytes(work.File("game-again.dsk")), game);
  EXPECT_EQ(support::ReadFileBytes(work.File("game.dsk")), game);
  EXPECT_EQ(support::ReadFileString(work.File("peer.imd")), peer);
}

TEST(Readme, TheSetUpForTheInstalledPackageGivesDrivesTheExamplesFind) {
  const std::vector<std::string> setUp = Examples("```sh setup");
  ASSERT_FALSE(setUp.empty()) << "no set-up found in " << SX_README;
  support::TempDir drives, work;
  ScopedDrives scoped(drives);
  for (const std::string& line : setUp) {
    const Ran r = InFolder(work.Path().string(), line);
    EXPECT_EQ(r.status, 0) << line << "\n" << r.output;
  }
  const Ran a = InFolder(work.Path().string(), "sectorix detect A:");
  EXPECT_NE(a.output.find("Format: ti-dsdd-40 "), std::string::npos) << a.output;
  const Ran b = InFolder(work.Path().string(), "sectorix detect B:");
  EXPECT_NE(b.output.find("Format: dos-35-1440 "), std::string::npos) << b.output;
}

}  // namespace
}  // namespace sx::cli
