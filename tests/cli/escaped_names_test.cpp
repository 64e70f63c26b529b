// Names that carry terminal control sequences, line breaks or
// bidirectional overrides, through each program that echoes them as the
// user meets it: typed on the command line, taken from the drives
// configuration, echoed by the drive tool. Nothing of them reaches the
// terminal raw, and each message stays on its line.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "emulator/testing.h"
#include "formats/ids.h"
#include "tests/support/files.h"
#include "tests/support/process.h"

namespace sx::cli {
namespace {

namespace fs = std::filesystem;

// A name and how the messages must show it.
struct Name {
  const char* what;
  std::string raw;
  std::string shown;
};

const std::vector<Name>& Names() {
  static const std::vector<Name> names{
      {"colour and bell", "\x1b[31mRED\a", "\\x1B[31mRED\\x07"},
      {"title change", "\x1b]0;owned\x07x", "\\x1B]0;owned\\x07x"},
      {"line break", "two\nlines", "two\\nlines"},
      {"carriage return", "hidden\rshown", "hidden\\rshown"},
      {"right-to-left override", "gpj.\xE2\x80\xAE" "exe", "gpj.\\u202Eexe"},
      {"isolate", "a\xE2\x81\xA6" "b\xE2\x81\xA9", "a\\u2066b\\u2069"},
      {"C1 control", "csi\xC2\x9B" "2J", "csi\\u009B2J"},
  };
  return names;
}

// No byte that a terminal acts on: C0 controls but line feed and tab, DEL,
// UTF-8 C1 controls and the bidirectional controls.
bool TerminalSafe(const std::string& text) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto b = static_cast<unsigned char>(text[i]);
    if ((b < 0x20 && b != '\n' && b != '\t') || b == 0x7F) return false;
    if (b == 0xC2 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) < 0xA0)
      return false;
    if (b == 0xE2 && i + 2 < text.size()) {
      const auto b1 = static_cast<unsigned char>(text[i + 1]);
      const auto b2 = static_cast<unsigned char>(text[i + 2]);
      if ((b1 == 0x80 && b2 >= 0xAA && b2 <= 0xAE) || (b1 == 0x81 && b2 >= 0xA6 && b2 <= 0xA9))
        return false;
    }
  }
  return true;
}

// The line of `text` that holds `part`, whole.
std::string LineWith(const std::string& text, const std::string& part) {
  const auto at = text.find(part);
  if (at == std::string::npos) return {};
  const auto start = text.rfind('\n', at);
  const auto end = text.find('\n', at);
  return text.substr(start == std::string::npos ? 0 : start + 1,
                     end == std::string::npos ? std::string::npos : end - start - 1);
}

class EscapedNames : public ::testing::Test {
 protected:
  std::string Path(const std::string& name) const { return drives.Folder() + "/" + name; }
  support::ProcessResult Run(const char* program, const std::vector<std::string>& args) {
    return support::RunProcess(program, args);
  }
  // What the program said, checked as a terminal would take it.
  void ExpectShown(const support::ProcessResult& r, const Name& n, const std::string& before,
                   const std::string& after) {
    const std::string said = r.out + r.err;
    EXPECT_TRUE(TerminalSafe(said)) << n.what << ": " << said;
    EXPECT_NE(LineWith(said, before + n.shown + after), "") << n.what << ": " << said;
  }

  emulator::TestDrives drives;
};

// Each command that names the file it was given, with a file in a folder
// that is not there.
TEST_F(EscapedNames, APathTypedOnTheCommandLine) {
  drives.InsertFormatted('A', formats::kDos144);
  support::WriteFileBytes(Path("disk.img"), std::vector<std::uint8_t>(1474560, 0xE5));
  for (const Name& n : Names()) {
    const std::string file = Path("nodir/" + n.raw + ".img");
    const std::vector<std::vector<std::string>> commands{
        {"read", "A:", file},
        {"write", "A:", file, "--format", "dos-35-1440"},
        {"convert", file, Path("out.img"), "--format", "dos-35-1440"},
        {"convert", Path("disk.img"), file, "--format", "dos-35-1440"},
        {"rescue", "A:", file, "--map", Path("nodir/x.map")},
    };
    for (const auto& args : commands) {
      const auto r = Run(SECTORIX_PROGRAM, args);
      EXPECT_NE(r.exitCode, 0) << n.what << " " << args[0];
      ExpectShown(r, n, "nodir/", ".img");
    }
  }
}

TEST_F(EscapedNames, AMediumPathOfTheDrivesConfiguration) {
  for (const Name& n : Names()) {
    const std::string medium = Path(n.raw + ".img");
    // A medium file that is not there.
    drives.Config().Drive('A').medium = medium;
    drives.Config().Drive('A').format = formats::kDos144;
    drives.Apply();
    const auto r = Run(SECTORIX_PROGRAM, {"read", "A:", Path("out.img")});
    EXPECT_NE(r.exitCode, 0) << n.what;
    ExpectShown(r, n, drives.Folder() + "/", ".img");
  }
}

TEST_F(EscapedNames, NamesTheDriveToolEchoes) {
  for (const Name& n : Names()) {
    const std::string file = Path(n.raw + ".img");
    fs::remove(file);
    auto r = Run(SECTORIX_DRIVE_TOOL, {"new", file, "--format", "2"});
    EXPECT_EQ(r.exitCode, 0) << n.what << r.err;
    ExpectShown(r, n, drives.Folder() + "/", ".img: formatted as");
    r = Run(SECTORIX_DRIVE_TOOL, {"insert", "A:", file, "--format", "2"});
    EXPECT_EQ(r.exitCode, 0) << n.what << r.err;
    ExpectShown(r, n, "A: " + drives.Folder() + "/", ".img inserted");
    r = Run(SECTORIX_DRIVE_TOOL, {"new", file, "--format", "2"});
    EXPECT_NE(r.exitCode, 0) << n.what;
    ExpectShown(r, n, drives.Folder() + "/", ".img exists");
  }
}

}  // namespace
}  // namespace sx::cli
