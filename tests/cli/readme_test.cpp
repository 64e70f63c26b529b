// The README's examples of `sectorix`, run as they stand with the program
// itself, on the disks the README says they expect: a TI-99/4A DS/DD disk
// in A: and a blank 3.5" disk in B:.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "emulator/testing.h"
#include "formats/ids.h"
#include "tests/kestre/ti_disk.h"
#include "tests/support/files.h"

namespace sx::cli {
namespace {

using emulator::DriveKind;

// The command lines of the README's shell blocks that run sectorix, without
// their comments.
std::vector<std::string> Examples() {
  std::ifstream readme(SX_README);
  std::vector<std::string> lines;
  bool inShell = false;
  for (std::string line; std::getline(readme, line);) {
    const std::string text = line.substr(std::min(line.find_first_not_of(' '), line.size()));
    if (text.rfind("```", 0) == 0) {
      inShell = text == "```sh";
      continue;
    }
    if (!inShell || text.rfind("sectorix ", 0) != 0) continue;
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

Ran InFolder(const std::string& folder, const std::string& command) {
  const std::string line = "cd '" + folder + "' && '" + SECTORIX_PROGRAM + "'" +
                           command.substr(std::string("sectorix").size()) + " 2>&1";
  Ran r;
  FILE* pipe = ::popen(line.c_str(), "r");
  char buffer[512];
  while (pipe && std::fgets(buffer, sizeof buffer, pipe)) r.output += buffer;
  const int status = pipe ? ::pclose(pipe) : -1;
  r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return r;
}

TEST(Readme, EveryExampleOfSectorixRunsAsWritten) {
  const std::vector<std::string> examples = Examples();
  ASSERT_FALSE(examples.empty()) << "no examples found in " << SX_README;

  emulator::TestDrives drives;  // SECTORIX_DRIVES for the programs started below
  drives.SetDriveKind('A', DriveKind::k525DD40);
  const std::vector<std::uint8_t> v9t9 = kestre::test::StampedDisk(40, 2, 18, 2);
  const std::vector<std::uint8_t> raw = kestre::test::DriveOrder(v9t9, 40, 2, 18);
  drives.InsertRaw('A', raw, formats::kTiDsDd40);
  drives.SetDriveKind('B', DriveKind::k35HD);
  drives.InsertBlank('B');

  support::TempDir folder;
  for (const std::string& example : examples) {
    const Ran r = InFolder(folder.Path().string(), example);
    EXPECT_EQ(r.status, 0) << example << "\n" << r.output;
  }
  // What the examples say they do.
  EXPECT_EQ(support::ReadFileBytes(folder.File("disk.dsk")), v9t9);
  EXPECT_EQ(support::ReadFileBytes(folder.File("plain.img")), raw);
  EXPECT_EQ(support::ReadFileBytes(folder.File("saved.dsk")), v9t9);
  EXPECT_EQ(drives.MediumBytes('A'), raw);
  EXPECT_EQ(drives.MediumBytes('B', formats::kDos144).size(), 1474560u);
}

}  // namespace
}  // namespace sx::cli
