// Situations said in their own words: an empty drive is a drive without a
// disk, not a failed detection; a question nobody can answer says which
// option would have.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <utility>

#include "cli/common.h"
#include "emulator/testing.h"
#include "formats/ids.h"
#include "tests/cli/sectorix_run.h"

namespace sx::cli {
namespace {

using emulator::DriveKind;
using emulator::TestDrives;
using test::Outcome;
using test::RunSectorix;

TEST(Situations, AnEmptyDriveIsSaidToHaveNoDiskInTextAndJson) {
  TestDrives drives;
  drives.Eject('A');
  const Outcome text = RunSectorix({"detect", "A:"});
  EXPECT_EQ(text.code, kExitFailed);
  EXPECT_EQ(text.err, "sectorix: drive A: has no disk, or is not ready\n");
  const Outcome json = RunSectorix({"detect", "A:", "--json"});
  EXPECT_EQ(json.code, kExitFailed);
  const auto doc = nlohmann::json::parse(json.out);
  EXPECT_EQ(doc["detected"], false);
  EXPECT_EQ(doc["reason"], "no disk");
  const Outcome read = RunSectorix({"read", "A:", drives.Folder() + "/x.img"});
  EXPECT_EQ(read.code, kExitFailed);
  EXPECT_EQ(read.err, "sectorix: drive A: has no disk, or is not ready\n");

  // A disk of no format the driver knows is another matter, with its reason.
  drives.InsertBlank('A');
  const auto blank = nlohmann::json::parse(RunSectorix({"detect", "A:", "--json"}).out);
  EXPECT_EQ(blank["reason"], "no format found");
}

TEST(Situations, AQuestionWithNoTerminalSaysWhichOptionAnswersIt) {
  TestDrives drives;
  drives.SetDriveKind('A', DriveKind::k525DD40);
  drives.InsertFormatted('A', formats::kTiDsDd40);
  // The test's input is no terminal: nobody can answer.
  const Outcome r = RunSectorix({"format", "A:", "--format", "ti-dsdd-40"});
  EXPECT_EQ(r.code, kExitFailed);
  EXPECT_NE(r.err.find("-> Cancel (no terminal to ask: --yes answers yes, --no no)\n"),
            std::string::npos)
      << r.err;
}

}  // namespace
}  // namespace sx::cli

namespace sx::cli {
namespace {

// dos-35-1440 and dos-1440 lay down the same disk: the listing says which
// to use, and detect, which names the standard one whichever formatted the
// disk, says why.
TEST(Situations, FormatsOfTheSameDiskSayWhichToUseAndDetectSaysWhyItNamesOne) {
  TestDrives drives;
  drives.SetDriveKind('B', DriveKind::k35HD);
  const std::string note =
      "dos-35-1440 and dos-1440 make the same disk: use dos-35-1440, the standard format, which "
      "also works without the Sectorix driver; dos-1440 is the driver's own format of that disk.";
  const Outcome listed = RunSectorix({"formats", "--search", "1440"});
  EXPECT_EQ(listed.code, kExitOk);
  EXPECT_EQ(listed.err, note + "\n");
  // Another machine's format of the same geometry is not said to be the same disk.
  EXPECT_EQ(RunSectorix({"formats", "--search", "amsdos"}).err, "");

  // Whichever of the two formatted the disk, detect names it and says why
  // the other would do as well.
  for (const auto& [id, name] : {std::pair{formats::kDos144, "dos-35-1440 (2)"},
                                 std::pair{formats::kDos144Ext, "dos-1440 (0x0F101440)"}}) {
    drives.InsertFormatted('B', id);
    const Outcome found = RunSectorix({"detect", "B:"});
    EXPECT_EQ(found.code, kExitOk) << found.err;
    EXPECT_EQ(found.out.rfind(std::string("Format: ") + name, 0), 0u) << found.out;
    EXPECT_NE(found.out.find("The disk cannot tell these apart: " + note), std::string::npos)
        << found.out;
  }
}

}  // namespace
}  // namespace sx::cli
