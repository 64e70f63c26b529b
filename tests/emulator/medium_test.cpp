// The medium model's raw images and the drives configuration file.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include "emulator/config.h"
#include "emulator/media_file.h"
#include "emulator/medium.h"
#include "emulator/testing.h"
#include "formats/ids.h"
#include "tests/support/files.h"

namespace sx::emulator {
namespace {

// Checks the medium model and the drives configuration without opening a drive. A raw image goes
// into a Medium through MediumFromRaw, or LoadMediumFile when it is on disk, and RawFromMedium
// must give the same bytes back; FitsRaw tells whether a medium can be stored that way at all.
// FormattedTrack is checked for sector order and sizes. The configuration tests pair
// FormatDrivesConfig with ParseDrivesConfig, then look at error messages, defaults and paths. One
// of them changes environment variables that the whole process shares and puts them back at the
// end. The parameter of RawImages is a catalog identifier.
class RawImages : public ::testing::TestWithParam<std::uint32_t> {};

TEST_P(RawImages, RoundTripThroughTheMediumSectorBySector) {
  const PhysicalFormat& f = TestDrives::Format(GetParam());
  const auto image = TestDrives::PatternImage(f, GetParam());
  auto m = MediumFromRaw(image, f);
  ASSERT_TRUE(m);
  EXPECT_EQ(m->formatId, f.id);
  EXPECT_EQ(m->Cylinders(), f.cylinders);
  EXPECT_EQ(m->Heads(), f.heads);
  // Asked separately because RawFromMedium also gives an image for a medium that does not fit,
  // with fill bytes in the gaps.
  EXPECT_TRUE(FitsRaw(*m, f));
  EXPECT_TRUE(RawFromMedium(*m, f) == image);
  // Byte offset ((c x heads + h) x sectors + s) x size is the s-th sector
  // number of that track, whatever the rotation order.
  const std::uint16_t c = static_cast<std::uint16_t>(f.cylinders - 1);
  const std::uint8_t h = static_cast<std::uint8_t>(f.heads - 1);
  const unsigned s = f.sectors - 1;
  // RecordAt turns the index, counted from 0, into the sector number on the track: index 17 of
  // format 2 is sector 18.
  auto r = RecordAt(f, c, h, s);
  ASSERT_TRUE(r);
  const Sector* sector = m->FindTrack(c, h)->FindRecord(*r);
  ASSERT_NE(sector, nullptr);
  // For format 2 this is ((79 x 2 + 1) x 18 + 17) x 512 = 1474048, the last 512 bytes of the
  // image.
  const std::size_t offset = ((std::size_t{c} * f.heads + h) * f.sectors + s) * f.BytesPerSector();
  EXPECT_TRUE(std::equal(sector->data.begin(), sector->data.end(), image.begin() + offset));
}

// A medium file is read into the drive's sectors a piece at a time: every
// sector where a whole image of the file would have put it.
TEST_P(RawImages, LoadFromAFileGivesTheFilesBytesBack) {
  const PhysicalFormat& f = TestDrives::Format(GetParam());
  const auto image = TestDrives::PatternImage(f, GetParam() + 7);
  support::TempDir dir("raw-load");
  support::WriteFileBytes(dir.File("disk.img"), image);
  std::string error;
  // A raw image has no header, so the identifier passed in is what says how to cut the file into
  // tracks and sectors.
  const auto m = LoadMediumFile(dir.File("disk.img"), f.id, &error);
  ASSERT_TRUE(m) << error;
  EXPECT_TRUE(RawFromMedium(*m, f) == image);
}

// A format added here goes through both tests above.
INSTANTIATE_TEST_SUITE_P(Formats, RawImages,
                         ::testing::Values(2u, 6u, 22u, formats::kDos144Ext, formats::kDos800, formats::kTiSsSd40,
                                           formats::kTiDsDd40Dbl, formats::kTiDsDd80, formats::kTiDsDd80x16));

TEST(RawImage, OfTheWrongSizeIsRefusedWithTheReason) {
  const PhysicalFormat& f = TestDrives::Format(2);
  std::string error;
  // One byte short of 80 x 2 x 18 x 512 = 1474560; the message must give the size found and the
  // size needed.
  std::vector<std::uint8_t> image(f.TotalBytes() - 1);
  EXPECT_FALSE(MediumFromRaw(image, f, &error));
  EXPECT_NE(error.find("1474559"), std::string::npos) << error;
  EXPECT_NE(error.find("1474560"), std::string::npos) << error;
}

TEST(RawImage, AFileOfTheWrongSizeIsRefusedWithTheReason) {
  const PhysicalFormat& f = TestDrives::Format(2);
  support::TempDir dir("raw-size");
  struct Case {
    std::size_t size;
    const char* says;
  };
  // A file one byte too long gets a message of its own, which names the format; the short and the
  // empty file are told their size.
  for (const Case& c : {Case{f.TotalBytes() - 1, "the image is 1474559 bytes but format 0x00000002 holds 1474560"},
                        Case{f.TotalBytes() + 1, "too large for a raw image of format 0x00000002"},
                        Case{0, "the image is 0 bytes"}}) {
    // The size in the name gives each case its own file, and its own path to look for in the
    // message.
    const std::string path = dir.File("disk" + std::to_string(c.size) + ".img");
    support::WriteFileBytes(path, std::vector<std::uint8_t>(c.size, 0x5A));
    std::string error;
    EXPECT_FALSE(LoadMediumFile(path, f.id, &error)) << c.size;
    EXPECT_NE(error.find(c.says), std::string::npos) << error;
    // Searching backwards from position 0 can only match at the very start, so this says that the
    // message begins with the path.
    EXPECT_EQ(error.rfind(path, 0), 0u) << error;
  }
}

TEST(RawImage, NoLongerFitsOnceATrackDiffersOrASectorFails) {
  const PhysicalFormat& f = TestDrives::Format(2);
  Medium m = FormattedMedium(f);
  ASSERT_TRUE(FitsRaw(m, f));
  // Each variant starts from the intact medium, so a refusal comes from its one change and not
  // from an earlier one.
  Medium bad = m;
  bad.TrackAt(4, 1).sectors[3].fault = SectorFault::DataError;
  EXPECT_FALSE(FitsRaw(bad, f));
  Medium other = m;
  other.TrackAt(4, 1) = FormattedTrack(TestDrives::Format(5), 4, 1);
  EXPECT_FALSE(FitsRaw(other, f));
  Medium partial = m;
  // The track is still there but holds no sectors, which must count as not fitting just like a
  // track of another format.
  partial.TrackAt(79, 1).sectors.clear();
  EXPECT_FALSE(FitsRaw(partial, f));
  // Unreadable sectors come out as fill bytes.
  const auto raw = RawFromMedium(bad, f);
  const std::size_t at = (4 * 2 + 1) * f.BytesPerTrack();
  // Position 3 in the rotation need not hold the fourth number, so the place in the image is
  // worked out from the record itself.
  const std::uint8_t r = bad.TrackAt(4, 1).sectors[3].record;
  // Track 9 starts at 9 x 9216 = 82944; if the record is 4, its sector lies 3 x 512 further on, at
  // 84480.
  const std::size_t sectorAt = at + (r - f.firstSector) * f.BytesPerSector();
  EXPECT_EQ(raw[sectorAt], 0xE5);
}

TEST(FormattedTrackTest, TakesTheSectorNumbersGiven) {
  const PhysicalFormat& f = TestDrives::Format(formats::kDos800);
  // Starts in the middle of the numbers, so a track that sorted them or counted from the first
  // sector would fail.
  const std::vector<std::uint16_t> order = {6, 7, 8, 9, 10, 1, 2, 3, 4, 5};
  const Track t = FormattedTrack(f, 2, 1, order);
  ASSERT_EQ(t.sectors.size(), order.size());
  for (std::size_t i = 0; i < order.size(); ++i) {
    EXPECT_EQ(t.sectors[i].record, order[i]);
    EXPECT_EQ(t.sectors[i].cylinder, 2);
    EXPECT_EQ(t.sectors[i].data.size(), 512u);
    EXPECT_EQ(t.sectors[i].data[0], f.fill);
  }
}

TEST(FormattedTrackTest, KeepsTheShortTailSectorItsOwnSize) {
  // Five sectors of 1024 bytes and a sixth of 512 on every track.
  const PhysicalFormat& f = TestDrives::Format(formats::kEnsoniqMirage);
  const Track t = FormattedTrack(f, 3, 0);
  ASSERT_EQ(t.sectors.size(), 6u);
  std::size_t bytes = 0;
  for (const Sector& s : t.sectors) bytes += s.data.size();
  EXPECT_EQ(bytes, 5u * 1024 + 512);
  // Size code 2 is 128 << 2 = 512 bytes. With no order given, the short sector must also come last
  // in the rotation.
  EXPECT_EQ(t.sectors.back().sizeCode, 2);
  EXPECT_EQ(t.sectors.back().data.size(), 512u);
}

TEST(DrivesConfigFile, RoundTripsEverySetting) {
  DrivesConfig c = DefaultDrivesConfig();
  // A setting still at its default would come back right even if the writer left it out, so the
  // test sets values of its own.
  c.driverInstalled = false;
  c.driverVersion = 0x02010005;
  c.controller = ControllerKind::NEC98;
  // The values go by position: a field inserted or moved in DriveConfig shifts those after it.
  c.drives[0] = DriveConfig{true, DriveKind::k8inch, 0, "media/eight.imd", 0, true, true,
                            {{3, 1, 7, SectorFault::Missing}, {0, 0, 1, SectorFault::DataError}},
                            {{76, 0}}, true, {{2, 0, 9, 3}, {40, 1, 1, 1}}, 30000};
  c.drives[1].present = false;
  c.drives[1].medium = "/abs/path with spaces.img";
  c.drives[1].format = formats::kTiDsDd40Dbl;
  auto back = ParseDrivesConfig(FormatDrivesConfig(c));
  ASSERT_TRUE(back);
  EXPECT_EQ(*back, c);
}

struct ConfigError {
  // A view with its own length, because one of the cases holds a NUL that would end a plain C
  // string.
  std::string_view text;
  const char* message;
};

class DrivesConfigErrors : public ::testing::TestWithParam<ConfigError> {};

TEST_P(DrivesConfigErrors, NameTheLine) {
  std::string error;
  EXPECT_FALSE(ParseDrivesConfig(GetParam().text, &error));
  // Only part of the error has to match, so a case may give no more than the line number.
  EXPECT_NE(error.find(GetParam().message), std::string::npos) << error;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DrivesConfigErrors,
    ::testing::Values(ConfigError{"[driver]\ninstalled = perhaps\n", "line 2: bad value for installed"},
                      ConfigError{"[C:]\n", "line 1: unknown section"},
                      ConfigError{"kind = 3.5hd\n", "line 1: setting outside a section"},
                      ConfigError{"[A:]\n\nkind = 3inch\n", "line 3: bad value for kind"},
                      ConfigError{"[A:]\nbad-sector = 1/2/3\n", "line 2: bad value for bad-sector"},
                      ConfigError{"[A:]\nbad-sector = 1/0/3 smudge\n", "line 2"},
                      ConfigError{"[B:]\ncolour = blue\n", "line 2: unknown key colour"},
                      ConfigError{"[driver]\nversion\n", "line 2: expected key = value"},
                      ConfigError{"[A:]\nmedium = \"a.img\n", "line 2: bad value for medium"},
                      ConfigError{"[A:]\nmedium = \"a\\q.img\"\n", "line 2: bad value for medium"},
                      ConfigError{"[A:]\nmedium = \"a\\x0.img\"\n", "line 2: bad value for medium"},
                      ConfigError{"[A:]\nmedium = \"a\\x00.img\"\n", "line 2: bad value for medium"},
                      ConfigError{"[A:]\nmedium = \"a\" b\n", "line 2: bad value for medium"},
                      ConfigError{std::string_view("[A:]\nmedium = a\0b.img\n", 22), "line 2: bad value for medium"}));

// Files written before values were quoted, and by hand, read as before.
TEST(DrivesConfigFile, UnquotedMediaReadAsTheyStand) {
  // Unquoted, the backslash and inner spaces are kept and only the trailing blanks and carriage
  // return go. Quoted, \x41 is A, and \" and \t are a quote and a tab.
  auto c = ParseDrivesConfig("[A:]\nmedium = disks/my \\ work.img  \r\n[B:]\nmedium = \"\\x41\\\"\\t\"\n");
  ASSERT_TRUE(c);
  EXPECT_EQ(c->drives[0].medium, "disks/my \\ work.img");
  EXPECT_EQ(c->drives[1].medium, "A\"\t");
}

TEST(DrivesConfigFile, KindSetsTheBiosTypeUnlessGiven) {
  // In the second section bios comes before kind, so a kind read later must not overwrite the type
  // already given.
  auto c = ParseDrivesConfig("[A:]\nkind = 5.25dd\n[B:]\nbios = 9\nkind = 3.5dd\n");
  ASSERT_TRUE(c);
  EXPECT_EQ(c->drives[0].biosType, 1);
  EXPECT_EQ(c->drives[1].biosType, 9);
}

// The drives configuration lives where kestre keeps its settings, down to
// the last fallback (the current folder's "sectorix", where it once went
// into the current folder itself).
TEST(DrivesConfigFile, LivesInTheUsersConfigurationFolder) {
  // Copies the value, since later setenv calls may invalidate the pointer from getenv, and tells
  // an unset variable from an empty one.
  const auto keep = [](const char* name) -> std::optional<std::string> {
    const char* v = std::getenv(name);
    return v ? std::optional<std::string>(v) : std::nullopt;
  };
  const auto drives = keep("SECTORIX_DRIVES"), config = keep("XDG_CONFIG_HOME"), home = keep("HOME");
  ::unsetenv("SECTORIX_DRIVES");
  ::unsetenv("XDG_CONFIG_HOME");
  ::unsetenv("HOME");
  const std::filesystem::path here = std::filesystem::current_path();
  EXPECT_EQ(DrivesConfigPath(), (here / "sectorix" / "drives.conf").string());
  ::setenv("XDG_CONFIG_HOME", "/somewhere/config", 1);
  EXPECT_EQ(DrivesConfigPath(), "/somewhere/config/sectorix/drives.conf");
  ::setenv("SECTORIX_DRIVES", "/named/drives.conf", 1);
  // XDG_CONFIG_HOME is still set here, so this also shows that SECTORIX_DRIVES wins. It names the
  // file itself, with no folder or file name added.
  EXPECT_EQ(DrivesConfigPath(), "/named/drives.conf");
  const auto restore = [](const char* name, const std::optional<std::string>& v) {
    v ? ::setenv(name, v->c_str(), 1) : ::unsetenv(name);
  };
  // Other tests in this process see the same environment. The checks above are EXPECT and not
  // ASSERT, so a failure still reaches these lines.
  restore("SECTORIX_DRIVES", drives);
  restore("XDG_CONFIG_HOME", config);
  restore("HOME", home);
}

TEST(DrivesConfigFile, RelativeMediaAreFoundBesideTheFile) {
  // Relative to the folder of the configuration file, not the current one, so the result does not
  // depend on where the program is started.
  EXPECT_EQ(ResolveMediumPath("/x/y/drives.conf", "disks/a.img"), "/x/y/disks/a.img");
  EXPECT_EQ(ResolveMediumPath("/x/y/drives.conf", "/abs.img"), "/abs.img");
  EXPECT_EQ(ResolveMediumPath("/x/y/drives.conf", ""), "");
}

}  // namespace
}  // namespace sx::emulator
