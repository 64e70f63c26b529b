// ImageDisk archives of real disks, written byte by byte as the format lays
// them out: put in a drive with sectorix-drive, identified by the driver as
// their catalog format, read back whole through a drive session, and saved
// back after a write with every record type where it was.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "cli/drive/drive_tool.h"
#include "driver/session.h"
#include "emulator/drives.h"
#include "emulator/imd.h"
#include "emulator/media_file.h"
#include "emulator/testing.h"
#include "formats/ids.h"
#include "tests/emulator/device.h"
#include "tests/support/client_tag.h"
#include "tests/support/files.h"
#include "platform/whole_file.h"

namespace sx::emulator {
namespace {

using Bytes = std::vector<std::uint8_t>;
using test::Device;
using support::kClientTag;
using test::kReadWrite;

const std::string kA = "\\\\.\\A:";

struct Shape {
  const char* name;
  const char* driveKind;  // as sectorix-drive takes it
  std::uint8_t mode;      // ImageDisk track mode: rate and FM or MFM
  std::uint8_t cylinders, heads, sectors, sizeCode, firstSector;
  std::uint8_t interleave;  // sector numbers this many positions apart
  std::uint32_t expected;   // the catalog identifier the driver must name
};

// Cylinder 1, head 0 holds one sector of every record type, in this order;
// elsewhere normal and compressed records take turns.
constexpr std::uint8_t kEveryType[] = {0, 1, 2, 3, 4, 5, 6, 7, 8};
constexpr std::uint8_t kMixedCylinder = 1;

bool Compressed(std::uint8_t type) { return type == 2 || type == 4 || type == 6 || type == 8; }
bool Readable(std::uint8_t type) { return type >= 1 && type <= 4; }

struct Archive {
  Bytes file;
  // The sectors as a session reads them: data where readable, else 0xFF.
  Bytes expectedRead;
  unsigned unreadable = 0;
};

std::uint8_t TypeAt(unsigned c, unsigned h, unsigned position) {
  if (c == kMixedCylinder && h == 0 && position < std::size(kEveryType)) return kEveryType[position];
  return (c + h + position) % 3 == 0 ? 2 : 1;
}

// Data of a sector: compressed records hold one byte value, the others
// bytes that tell sectors apart.
Bytes DataOf(std::uint8_t type, unsigned c, unsigned h, unsigned r, std::size_t size) {
  Bytes d(size);
  for (std::size_t i = 0; i < size; ++i) {
    d[i] = Compressed(type) ? static_cast<std::uint8_t>(c * 3 + h * 5 + r + 1)
                            : static_cast<std::uint8_t>(c * 31 + h * 17 + r * 7 + i);
  }
  return d;
}

Archive Build(const Shape& s) {
  Archive a;
  const std::string header = "IMD 1.18: 04/05/1996 10:20:30\r\narchived by hand\r\n";
  a.file.assign(header.begin(), header.end());
  a.file.push_back(0x1A);
  const std::size_t size = std::size_t{128} << s.sizeCode;
  for (unsigned c = 0; c < s.cylinders; ++c) {
    for (unsigned h = 0; h < s.heads; ++h) {
      // Rotation order: numbers `interleave` positions apart.
      std::vector<std::uint8_t> numbers(s.sectors);
      for (unsigned k = 0; k < s.sectors; ++k)
        numbers[(k * s.interleave) % s.sectors] = static_cast<std::uint8_t>(s.firstSector + k);
      a.file.insert(a.file.end(), {s.mode, static_cast<std::uint8_t>(c), static_cast<std::uint8_t>(h),
                                   s.sectors, s.sizeCode});
      a.file.insert(a.file.end(), numbers.begin(), numbers.end());
      std::vector<Bytes> logical(s.sectors, Bytes(size, 0xFF));
      for (unsigned p = 0; p < s.sectors; ++p) {
        const std::uint8_t type = TypeAt(c, h, p);
        a.file.push_back(type);
        if (type == 0) {
          ++a.unreadable;
          continue;
        }
        const Bytes data = DataOf(type, c, h, numbers[p], size);
        if (Compressed(type)) a.file.push_back(data[0]);
        else a.file.insert(a.file.end(), data.begin(), data.end());
        if (Readable(type)) logical[numbers[p] - s.firstSector] = data;
        else ++a.unreadable;
      }
      for (const Bytes& d : logical) a.expectedRead.insert(a.expectedRead.end(), d.begin(), d.end());
    }
  }
  return a;
}

class ImdArchive : public ::testing::TestWithParam<Shape> {
 protected:
  int Tool(std::vector<std::string> args) {
    std::ostringstream out, err;
    const int code = cli::RunDriveTool(args, out, err);
    EXPECT_EQ(code, 0) << err.str();
    TheEmulatedDrives().Forget();  // the drives read the file afresh
    return code;
  }
  std::string File(const std::string& name) const { return drives.Folder() + "/" + name; }

  TestDrives drives;
};

TEST_P(ImdArchive, IsIdentifiedReadBackAndSavedWithEveryRecordType) {
  const Shape& s = GetParam();
  const Archive archive = Build(s);
  const std::string imd = File("archive.imd");
  ASSERT_TRUE(platform::ReplaceWholeFile(imd, archive.file).ok());
  ASSERT_EQ(Tool({"drive", "A:", "--kind", s.driveKind}), 0);
  // In place: the drive saves its changes into this very file.
  ASSERT_EQ(Tool({"insert", "A:", imd, "--in-place"}), 0);

  // Read whole through a session, unreadable sectors marked.
  const std::string copy = File("copy.img");
  {
    driver::DriveSession session(kA, {.extendedAccessTag = kClientTag});
    ASSERT_TRUE(session.QueryGeometry());
    EXPECT_EQ(session.Geometry().MediaType, s.expected) << std::hex << session.Geometry().MediaType;
    ASSERT_EQ(session.Tracks(), unsigned{s.cylinders} * s.heads);
    ASSERT_TRUE(session.PrepareTransfer(copy, false));
    while (session.TracksDone() < session.Tracks()) ASSERT_TRUE(session.ReadTrackToFile(0, true, true));
    session.CloseSession();
    EXPECT_EQ(session.UnreadableSectors(), archive.unreadable);
  }
  EXPECT_TRUE(support::ReadFileBytes(copy) == archive.expectedRead);

  // One sector written: the medium goes back into the archive when the
  // handle closes.
  const std::size_t size = std::size_t{128} << s.sizeCode;
  const unsigned track = (kMixedCylinder + 1) * s.heads;  // head 0 of the next cylinder
  Bytes fresh(size);
  for (std::size_t i = 0; i < size; ++i) fresh[i] = static_cast<std::uint8_t>(0xA0 ^ i);
  {
    Device d('A', kReadWrite);
    DWORD done = 0;
    ASSERT_TRUE(d.WriteAt(std::uint64_t{track} * s.sectors * size, fresh, done)) << d.error;
  }
  TheEmulatedDrives().Forget();

  const ImdFile before = ParseImd(archive.file, "archive");
  const ImdFile after = ParseImd(support::ReadFileBytes(imd), imd);
  EXPECT_EQ(after.comment, before.comment);
  ASSERT_EQ(after.tracks.size(), before.tracks.size());
  for (std::size_t t = 0; t < before.tracks.size(); ++t) {
    const ImdTrack& x = before.tracks[t];
    const ImdTrack& y = after.tracks[t];
    SCOPED_TRACE(::testing::Message() << "track " << int{x.cylinder} << "/" << int{x.head});
    EXPECT_EQ(y.mode, x.mode);
    EXPECT_EQ(y.cylinder, x.cylinder);
    EXPECT_EQ(y.head, x.head);
    EXPECT_EQ(y.sizeCode, x.sizeCode);
    ASSERT_EQ(y.sectors.size(), x.sectors.size());
    for (std::size_t k = 0; k < x.sectors.size(); ++k) {
      SCOPED_TRACE(::testing::Message() << "sector " << int{x.sectors[k].record});
      EXPECT_EQ(y.sectors[k].record, x.sectors[k].record);
      const bool written = t == track && x.sectors[k].record == s.firstSector;
      EXPECT_EQ(y.sectors[k].type, written ? ImdRecord::Normal : x.sectors[k].type);
      EXPECT_TRUE(y.sectors[k].data == (written ? fresh : x.sectors[k].data));
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Disks, ImdArchive,
    ::testing::Values(Shape{"TiDsDd40Track", "5.25dd", 5, 40, 2, 18, 1, 0, 5, formats::kTiDsDd40},
                      Shape{"TiSsSd40Track", "5.25dd", 2, 40, 1, 9, 1, 0, 4, formats::kTiSsSd40},
                      Shape{"Dos144", "3.5hd", 3, 80, 2, 18, 2, 1, 1, 2}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace sx::emulator
