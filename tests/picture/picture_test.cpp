// Pictures of disks as a user makes them: a rescue of an emulated disk with
// bad sectors drawn from its map, an ImageDisk read of an interleaved disk,
// a disk's sector IDs; each cell checked in the decoded PNG and in the SVG
// against what the test did to the disk.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "diagnostics/disk_map.h"
#include "emulator/testing.h"
#include "formats/ids.h"
#include "imd/imd_file.h"
#include "picture/png_file.h"
#include "picture/sources.h"
#include "rescue/rescue_map.h"
#include "tests/cli/sectorix_run.h"
#include "tests/support/files.h"

namespace sx::picture {
namespace {

namespace fs = std::filesystem;
using cli::test::Outcome;
using cli::test::RunSectorix;

// cylinder, head, index in the track
using Place = std::tuple<unsigned, unsigned, std::size_t>;

Raster DecodedPng(const std::string& path) {
  const auto bytes = support::ReadFileBytes(path);
  std::string error;
  auto raster = DecodePng(bytes, error);
  EXPECT_TRUE(raster) << path << ": " << error;
  return raster ? *raster : Raster{};
}

// The fill of every sector cell of an SVG picture, by place, with the
// sector number each carries.
struct SvgCell {
  std::string fill;
  int sector = -1;
};
std::map<Place, SvgCell> SvgCells(const std::string& path) {
  const std::string svg = support::ReadFileString(path);
  static const std::regex kCell(
      R"re(<rect [^>]*fill="(#[0-9a-f]{6})" data-cylinder="(\d+)" data-head="(\d+)" data-index="(\d+)" data-sector="(-?\d+)">)re");
  std::map<Place, SvgCell> cells;
  for (auto it = std::sregex_iterator(svg.begin(), svg.end(), kCell); it != std::sregex_iterator();
       ++it) {
    const auto& m = *it;
    cells[{std::stoul(m[2]), std::stoul(m[3]), std::stoul(m[4])}] = {m[1], std::stoi(m[5])};
  }
  return cells;
}

std::string Hex(Rgb c) {
  char text[8];
  std::snprintf(text, sizeof text, "#%02x%02x%02x", c.r, c.g, c.b);
  return text;
}

Rgb CentreOf(const Raster& raster, const Rect& r) {
  return raster.At(r.x + r.width / 2, r.y + r.height / 2);
}

const std::vector<CellState> kBadStates = {CellState::DataError, CellState::Missing,
                                           CellState::Unreadable};

class Pictures : public ::testing::Test {
 protected:
  std::string Path(const std::string& name) const { return drives.Folder() + "/" + name; }
  void Insert(std::uint32_t formatId) {
    format = &emulator::TestDrives::Format(formatId);
    if (format->media == emulator::MediaSize::k525)
      drives.SetDriveKind('A', emulator::DriveKind::k525DD40);
    drives.InsertRaw('A', emulator::TestDrives::PatternImage(*format, 3), formatId);
  }
  Outcome Rescue(const std::vector<std::string>& extra) {
    std::vector<std::string> args{"rescue", "A:", Path("disk.img"), "--map", Path("disk.map")};
    args.insert(args.end(), extra.begin(), extra.end());
    return RunSectorix(args);
  }

  emulator::TestDrives drives;
  const emulator::PhysicalFormat* format = nullptr;
};

struct Disk {
  const char* name;
  std::uint32_t formatId;
  const char* formatName;
  const char* layout;
};

class RescuedDisk : public Pictures, public ::testing::WithParamInterface<Disk> {};

// Bad sectors on two tracks and a sector that reads only at its third try:
// in the picture of the map, exactly those cells are unreadable and read
// after retries, every other cell good, in the PNG and in the SVG alike.
TEST_P(RescuedDisk, ThePictureOfItsMapShowsEachSectorAsTheRescueFoundIt) {
  const Disk& disk = GetParam();
  Insert(disk.formatId);
  const std::uint8_t first = format->firstSector;
  const std::set<Place> bad = {{3, 0, 4}, {3, 0, 5}, {format->cylinders - 1u, format->heads - 1u, 7}};
  for (const auto& [c, h, i] : bad)
    drives.AddBadSector('A', static_cast<std::uint16_t>(c), static_cast<std::uint8_t>(h),
                        static_cast<std::uint8_t>(first + i));
  const Place retried{10, 0, 2};
  drives.AddWeakSector('A', 10, 0, static_cast<std::uint8_t>(first + 2), 2);

  const Outcome r = Rescue({"--format", disk.formatName, "--layout", disk.layout, "--passes", "2"});
  ASSERT_EQ(r.code, 3) << r.err;
  for (const char* out : {"disk.png", "disk.svg"}) {
    const Outcome p = RunSectorix({"picture", Path("disk.map"), Path(out)});
    ASSERT_EQ(p.code, 0) << p.err;
    EXPECT_NE(p.out.find(disk.formatName), std::string::npos) << p.out;
  }

  rescue::RescueMap map;
  std::string error;
  ASSERT_TRUE(rescue::LoadRescueMap(Path("disk.map"), map, error)) << error;
  const DiskPicture drawn = PictureOfRescueMap(map, "disk.map");
  const PictureLayout layout(drawn);
  const Raster png = DecodedPng(Path("disk.png"));
  ASSERT_EQ(png.width, layout.Width());
  const auto svg = SvgCells(Path("disk.svg"));
  ASSERT_EQ(svg.size(), std::size_t{format->cylinders} * format->heads * format->sectors);
  for (unsigned c = 0; c < format->cylinders; ++c)
    for (unsigned h = 0; h < format->heads; ++h)
      for (std::size_t i = 0; i < format->sectors; ++i) {
        const Place place{c, h, i};
        const CellState expected = bad.count(place)    ? CellState::Unreadable
                                   : place == retried ? CellState::Retried
                                                      : CellState::Good;
        SCOPED_TRACE(testing::Message() << "cylinder " << c << " head " << h << " sector " << i);
        EXPECT_EQ(CentreOf(png, layout.CellRect(c, h, i)), StateColour(expected));
        EXPECT_EQ(svg.at(place).fill, Hex(StateColour(expected)));
      }
}

INSTANTIATE_TEST_SUITE_P(
    Formats, RescuedDisk,
    ::testing::Values(Disk{"Dos144", formats::kDos144, "dos-35-1440", "img"},
                      Disk{"TiDsDd40", formats::kTiDsDd40, "ti-dsdd-40", "v9t9"}),
    [](const auto& info) { return std::string(info.param.name); });

// A clean disk, rescued with the picture following it, then drawn again
// from its map: no pixel and no cell has any of the bad colours.
TEST_F(Pictures, AMapWithoutBadSectorsHasNoneOfTheBadColours) {
  Insert(formats::kDos144);
  const Outcome r = Rescue({"--format", "dos-35-1440", "--picture", Path("follow.png")});
  ASSERT_EQ(r.code, 0) << r.err;
  ASSERT_EQ(RunSectorix({"picture", Path("disk.map"), Path("again.svg")}).code, 0);
  const Raster png = DecodedPng(Path("follow.png"));
  ASSERT_GT(png.width, 0);
  std::size_t good = 0;
  for (int y = 0; y < png.height; ++y)
    for (int x = 0; x < png.width; ++x) {
      const Rgb p = png.At(x, y);
      good += p == StateColour(CellState::Good);
      for (const CellState bad : kBadStates) ASSERT_NE(p, StateColour(bad)) << x << "," << y;
    }
  EXPECT_GT(good, 2880u * 4);  // every cell drawn, with some area
  const std::string svg = support::ReadFileString(Path("again.svg"));
  for (const CellState bad : kBadStates)
    EXPECT_EQ(svg.find("fill=\"" + Hex(StateColour(bad)) + "\" data-"), std::string::npos);
}

// rescue --picture draws after every pass of every run: after a first run
// the sector that needs its third read is unreadable, after the second run
// it is read after retries.
TEST_F(Pictures, ARescuesPictureFollowsItFromRunToRun) {
  Insert(formats::kDos144);
  drives.AddWeakSector('A', 20, 1, 9, 2);
  const Place weak{20, 1, 8};
  const std::vector<std::string> args = {"--format", "dos-35-1440", "--picture", Path("r.svg")};
  ASSERT_EQ(Rescue(args).code, 3);
  EXPECT_EQ(SvgCells(Path("r.svg")).at(weak).fill, Hex(StateColour(CellState::Unreadable)));
  ASSERT_EQ(Rescue(args).code, 0);
  EXPECT_EQ(SvgCells(Path("r.svg")).at(weak).fill, Hex(StateColour(CellState::Retried)));
}

// A damaged map is refused with the map's own words, and no picture is
// made; an earlier picture of that name stays as it was.
TEST_F(Pictures, ADamagedMapGivesItsOwnErrorAndNoPicture) {
  Insert(formats::kDos144);
  ASSERT_EQ(Rescue({"--format", "dos-35-1440"}).code, 0);
  std::string text = support::ReadFileString(Path("disk.map"));
  const auto line = text.find("\n3/0 ");
  ASSERT_NE(line, std::string::npos);
  text.replace(line + 5, 2, "*1");
  support::WriteFileBytes(Path("bad.map"), text);
  std::string expected;
  ASSERT_FALSE(rescue::ParseRescueMap(text, expected));
  support::WriteFileBytes(Path("kept.png"), "earlier");

  for (const char* out : {"new.png", "kept.png"}) {
    const Outcome r = RunSectorix({"picture", Path("bad.map"), Path(out)});
    EXPECT_EQ(r.code, 1);
    EXPECT_NE(r.err.find(expected), std::string::npos) << r.err;
  }
  EXPECT_FALSE(fs::exists(Path("new.png")));
  EXPECT_EQ(support::ReadFileString(Path("kept.png")), "earlier");
  const Outcome neither = RunSectorix({"picture", Path("disk.img"), Path("x.svg")});
  EXPECT_EQ(neither.code, 1);
  EXPECT_NE(neither.err.find("neither a rescue map, an ImageDisk image nor a sector-ID map"),
            std::string::npos)
      << neither.err;
  EXPECT_EQ(RunSectorix({"picture", Path("disk.map"), Path("x.jpg")}).code, 2);
}

// An ImageDisk read of an interleaved TI-99/4A disk keeps its sectors in
// the order they pass the head, and so does the picture: the bad sector's
// cell is where the file has it, not where its number would put it.
TEST_F(Pictures, AnImageDiskImageIsDrawnInTheOrderItsTracksWereRead) {
  Insert(formats::kTiDsSd40);
  drives.AddBadSector('A', 5, 1, 4);
  const Outcome r = RunSectorix({"read", "A:", Path("disk.imd"), "--format", "ti-dssd-40",
                                 "--skip-bad", "--yes"});
  ASSERT_EQ(r.code, 3) << r.err;
  ASSERT_EQ(RunSectorix({"picture", Path("disk.imd"), Path("disk.svg")}).code, 0);

  const auto bytes = support::ReadFileBytes(Path("disk.imd"));
  const imd::ImdFile file = imd::ParseImd(bytes, "disk.imd");
  const auto cells = SvgCells(Path("disk.svg"));
  std::size_t checked = 0;
  for (const imd::ImdTrack& t : file.tracks)
    for (std::size_t i = 0; i < t.sectors.size(); ++i) {
      const SvgCell& cell = cells.at({t.cylinder, t.head, i});
      EXPECT_EQ(cell.sector, t.sectors[i].record);
      const bool bad = t.cylinder == 5 && t.head == 1 && t.sectors[i].record == 4;
      EXPECT_EQ(cell.fill, Hex(StateColour(bad ? CellState::Unreadable : CellState::Good)));
      if (bad) {
        EXPECT_NE(i, 4u) << "the TI interleave puts sector 4 elsewhere";
      }
      ++checked;
    }
  EXPECT_EQ(checked, 40u * 2 * 9);
}

// The sector IDs of a disk, from `map --picture` and from a drive named as
// the source; and a hand-made scan with a sector gone from one track.
TEST_F(Pictures, SectorIdsAreDrawnFromADriveAndFromAMap) {
  Insert(formats::kDos144);
  const Outcome map = RunSectorix({"map", "A:", Path("d.sxm"), "--picture", Path("map.svg")});
  ASSERT_EQ(map.code, 0) << map.err;
  const Outcome drive = RunSectorix({"picture", "A:", Path("drive.svg")});
  ASSERT_EQ(drive.code, 0) << drive.err;
  for (const char* out : {"map.svg", "drive.svg"}) {
    const auto cells = SvgCells(Path(out));
    EXPECT_EQ(cells.size(), 2880u) << out;
    for (const auto& [place, cell] : cells)
      ASSERT_EQ(cell.fill, Hex(StateColour(CellState::Good))) << out;
  }

  std::string text = "Sectorix Wizard v2.2c\n" + diagnostics::DriverVersionLine(std::nullopt) +
                     "\n" + diagnostics::ScanHeaderLine(1, 4, 3, 1) + "\n";
  for (unsigned c = 0; c < 3; ++c) {
    std::vector<driver::SectorId> ids;
    for (std::uint8_t r = 1; r <= 9; ++r)
      if (!(c == 1 && r == 6)) {
        driver::SectorId id{};
        id.cylinder = static_cast<std::uint8_t>(c);
        id.sector = r;
        id.sizeCode = 2;
        ids.push_back(id);
      }
    text += diagnostics::TrackLinePrefix(c, 0, 2, driver::Encoding::MFM) +
            diagnostics::IdItems(ids) + "\n";
  }
  text += diagnostics::NothingFoundLine(3, 0) + "\n";
  std::string error;
  const auto drawn = PictureOfSectorIdMap(text, "hand.sxm", error);
  ASSERT_TRUE(drawn) << error;
  EXPECT_EQ(drawn->cylinders, 3u);  // the scan past the disk's end is left out
  ASSERT_EQ(drawn->tracks.size(), 3u);
  const Track& gap = drawn->tracks[1];
  ASSERT_EQ(gap.cells.size(), 9u);
  EXPECT_EQ(gap.cells.back().state, CellState::Missing);
  EXPECT_EQ(gap.cells.back().sector, 6);
  EXPECT_EQ(drawn->Counts()[static_cast<std::size_t>(CellState::Missing)], 1u);
}

}  // namespace
}  // namespace sx::picture
