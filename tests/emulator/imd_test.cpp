/*
 * Checks reading and writing of ImageDisk files and their conversion to and from a Medium. Most
 * tests lay out a file byte by byte, parse it with ParseImd, convert it with MediumFromImd, and
 * return through ImdFromMedium and SerializeImd. A file that was only parsed must serialize to the
 * same bytes; one rebuilt from a medium need only hold the same sectors, because record types and
 * maps are chosen anew. The ImdFiles tests work on real files in a temporary folder, where
 * failures must name the file and leave nothing behind.
 */
#include "emulator/imd.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <iterator>
#include <regex>
#include <string>
#include <vector>

#include "emulator/physical_formats.h"
#include "emulator/testing.h"
#include "formats/ids.h"
#include "tests/emulator/device.h"
#include "tests/support/imd_bytes.h"
#include "tests/support/files.h"

namespace sx::emulator {
namespace {

namespace fs = std::filesystem;
using support::Bytes;
using support::Claim;
using support::CompressedClaim;
using support::ImdBytes;
using support::ReadFileBytes;
using support::WriteFileBytes;

// Bytes counting up from the seed, wrapping after 255. Neighbours differ, so a field of two or
// more bytes is never uniform and the writer cannot store it compressed.
Bytes Counting(std::size_t size, std::uint8_t seed) {
  Bytes d(size);
  for (std::size_t i = 0; i < size; ++i) d[i] = static_cast<std::uint8_t>(seed + i);
  return d;
}

// Compares tracks and sectors by position, so both media must be in the same order; a caller whose
// order may differ sorts first. The comment is not compared. Unequal counts end the helper early,
// since the loops index b by the sizes of a.
void ExpectSameMedium(const Medium& a, const Medium& b) {
  ASSERT_EQ(a.tracks.size(), b.tracks.size());
  for (std::size_t t = 0; t < a.tracks.size(); ++t) {
    const Track& x = a.tracks[t];
    const Track& y = b.tracks[t];
    SCOPED_TRACE(testing::Message() << "track " << x.cylinder << "/" << int{x.head});
    EXPECT_EQ(x.cylinder, y.cylinder);
    EXPECT_EQ(x.head, y.head);
    EXPECT_EQ(x.rate, y.rate);
    EXPECT_EQ(x.encoding, y.encoding);
    ASSERT_EQ(x.sectors.size(), y.sectors.size());
    for (std::size_t s = 0; s < x.sectors.size(); ++s) {
      const Sector& p = x.sectors[s];
      const Sector& q = y.sectors[s];
      SCOPED_TRACE(testing::Message() << "sector " << s);
      EXPECT_EQ(p.cylinder, q.cylinder);
      EXPECT_EQ(p.head, q.head);
      EXPECT_EQ(p.record, q.record);
      EXPECT_EQ(p.sizeCode, q.sizeCode);
      EXPECT_EQ(p.data, q.data);
      EXPECT_EQ(p.fault, q.fault);
      EXPECT_EQ(p.deleted, q.deleted);
    }
  }
}

class ImdFiles : public testing::Test {
 protected:
  std::string Path(const std::string& name) const { return dir_.File(name); }
  // Counts what lies in the folder. A result of 1 after a save or load shows that no temporary
  // file stayed beside the one under test.
  std::size_t Entries() const {
    return static_cast<std::size_t>(
        std::distance(fs::directory_iterator(dir_.Path()), fs::directory_iterator()));
  }

  support::TempDir dir_{"sx-imd"};
};

// The flags are spelled out per type, so the test does not lean on the parser's own rule. They
// follow 1 + compressed + 2 * deleted + 4 * dataError: type 7 is 1 + 2 + 4, deleted with a data
// error. Type 0 has no data at all.
struct RecordCase {
  std::uint8_t type;
  bool compressed, deleted, dataError, missing;
};

// Every record type: how it is parsed, what the medium makes of it, and that
// writing the parsed file gives back the same bytes.
TEST(ImdRecords, EveryTypeParsesIntoTheMediumAndWritesBackUnchanged) {
  const RecordCase cases[] = {
      {0, false, false, false, true}, {1, false, false, false, false},
      {2, true, false, false, false}, {3, false, true, false, false},
      {4, true, true, false, false},  {5, false, false, true, false},
      {6, true, false, true, false},  {7, false, true, true, false},
      {8, true, true, true, false},
  };
  for (const RecordCase& c : cases) {
    SCOPED_TRACE(testing::Message() << "record type " << int{c.type});
    ImdBytes f;
    f.Track(5, 3, 0, {7, 8}, 0);  // 128-byte sectors
    // A missing sector is its type byte alone. Were the parser to skip any data after it, the
    // neighbour below would come out wrong.
    if (c.missing) f.Raw({0});
    else if (c.compressed) f.Packed(c.type, 0x5A);
    else f.Data(c.type, 128, 0x10);
    f.Data(1, 128, 0x80);  // a normal neighbour after it stays in step

    const ImdFile parsed = ParseImd(f.b, "t.imd");
    ASSERT_EQ(parsed.tracks.size(), 1u);
    const ImdSector& s = parsed.tracks[0].sectors[0];
    EXPECT_EQ(static_cast<unsigned>(s.type), c.type);
    // Parsing already expands a compressed record: the single byte 0x5A becomes 128 of them, so
    // users of ImdSector see full data either way.
    const Bytes expected = c.missing ? Bytes{} : c.compressed ? Bytes(128, 0x5A) : Counting(128, 0x10);
    EXPECT_EQ(s.data, expected);
    EXPECT_EQ(parsed.tracks[0].sectors[1].data, Counting(128, 0x80));

    const Medium m = MediumFromImd(parsed);
    const Sector& ms = m.tracks.at(0).sectors.at(0);
    EXPECT_EQ(ms.record, 7);
    EXPECT_EQ(ms.sizeCode, 0);
    EXPECT_EQ(ms.deleted, c.deleted);
    EXPECT_EQ(ms.fault, c.missing     ? SectorFault::Missing
                        : c.dataError ? SectorFault::DataError
                                      : SectorFault::None);
    EXPECT_EQ(ms.data, expected);

    // The type is kept beside the expanded data, which is how a compressed record goes back to one
    // byte here.
    EXPECT_EQ(SerializeImd(parsed), f.b);
  }
}

// From the medium, uniform data is stored compressed and every flag kept.
TEST(ImdRecords, MediumToImdChoosesTheRecordTypeFromFlagsAndData) {
  struct Case {
    bool deleted;
    SectorFault fault;
    bool uniform;
    ImdRecord expect;
  };
  // Deleted, fault and uniform data are combined freely, except that Missing wins over the rest:
  // the last two cases differ in both other flags and still give Unavailable.
  const Case cases[] = {
      {false, SectorFault::None, false, ImdRecord::Normal},
      {false, SectorFault::None, true, ImdRecord::Compressed},
      {true, SectorFault::None, false, ImdRecord::Deleted},
      {true, SectorFault::None, true, ImdRecord::DeletedCompressed},
      {false, SectorFault::DataError, false, ImdRecord::Error},
      {false, SectorFault::DataError, true, ImdRecord::ErrorCompressed},
      {true, SectorFault::DataError, false, ImdRecord::DeletedError},
      {true, SectorFault::DataError, true, ImdRecord::DeletedErrorCompressed},
      {false, SectorFault::Missing, false, ImdRecord::Unavailable},
      {true, SectorFault::Missing, true, ImdRecord::Unavailable},
  };
  Medium m;
  Track& t = m.TrackAt(0, 0);
  t.rate = DataRate::k250;
  t.encoding = Encoding::MFM;
  std::uint8_t r = 1;
  for (const Case& c : cases) {
    Sector s;
    s.record = r++;
    s.sizeCode = 1;
    // r has already moved on, so record 1 counts from 2. The seed only serves to make the sectors
    // differ.
    s.data = c.uniform ? Bytes(256, 0xE5) : Counting(256, r);
    s.deleted = c.deleted;
    s.fault = c.fault;
    // An unavailable record reads back with no data, so the medium must hold none for the
    // comparison at the end.
    if (c.fault == SectorFault::Missing) s.data.clear();
    t.sectors.push_back(s);
  }
  // The signature is passed in, which keeps the result free of the clock.
  const ImdFile f = ImdFromMedium(m, "IMD 1.18: 01/01/2020 00:00:00");
  ASSERT_EQ(f.tracks.size(), 1u);
  ASSERT_EQ(f.tracks[0].sectors.size(), std::size(cases));
  for (std::size_t i = 0; i < std::size(cases); ++i)
    EXPECT_EQ(f.tracks[0].sectors[i].type, cases[i].expect) << "case " << i;

  // An unavailable record has no data field, so no mark either.
  const ImdFile again = ParseImd(SerializeImd(f), "again.imd");
  // Changes the expected medium only after f was built from it: the last case was both deleted and
  // missing, and its mark cannot survive the file.
  t.sectors.back().deleted = false;
  ExpectSameMedium(MediumFromImd(again), m);
}

// A data field shorter than its size says reads back padded with zero
// bytes; kept in an ImageDisk file (as TestDrives keeps any medium), it
// still reads so, not padded with the format's fill byte.
TEST(ImdRecords, ShortDataFieldReadsTheSameAfterItsFile) {
  const PhysicalFormat* dos = FindPhysicalFormat(2);  // fill 0xF6
  ASSERT_NE(dos, nullptr);
  Medium m = FormattedMedium(*dos);
  // Only the data is cut to 100 bytes; the size code still says 512. Record 1 of cylinder 0, head
  // 0 is what a read at offset 0 returns.
  m.FindTrack(0, 0)->FindRecord(1)->data = Counting(100, 1);
  TestDrives drives;
  drives.InsertMedium('A', m);
  test::Device d('A', GENERIC_READ);
  Bytes back;
  DWORD done = 0;
  ASSERT_TRUE(d.ReadAt(0, back, 512, done)) << d.error;
  Bytes expected = Counting(100, 1);
  // Bytes 0 to 99 count from 1 to 100 and the other 412 must be zero. Padding with the fill byte
  // on the way through the file would leave 0xF6 there.
  expected.resize(512, 0);
  EXPECT_EQ(back, expected);
}

TEST(ImdTracks, ModesMapToRateAndEncodingBothWays) {
  struct Case {
    std::uint8_t mode;
    DataRate rate;
    Encoding encoding;
  };
  const Case cases[] = {{0, DataRate::k500, Encoding::FM},  {1, DataRate::k300, Encoding::FM},
                        {2, DataRate::k250, Encoding::FM},  {3, DataRate::k500, Encoding::MFM},
                        {4, DataRate::k300, Encoding::MFM}, {5, DataRate::k250, Encoding::MFM}};
  ImdBytes f;
  // Each mode gets the cylinder of the same number, so the index of a track is also the index of
  // its case, in the medium and in the file written from it.
  for (const Case& c : cases) f.Track(c.mode, c.mode, 0, {1}, 0).Packed(2, c.mode);
  const Medium m = MediumFromImd(ParseImd(f.b, "modes.imd"));
  ASSERT_EQ(m.tracks.size(), std::size(cases));
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    EXPECT_EQ(m.tracks[i].rate, cases[i].rate) << i;
    EXPECT_EQ(m.tracks[i].encoding, cases[i].encoding) << i;
  }
  const ImdFile back = ImdFromMedium(m, "IMD 1.18: 01/01/2020 00:00:00");
  for (std::size_t i = 0; i < std::size(cases); ++i) EXPECT_EQ(back.tracks[i].mode, cases[i].mode);

  Medium fast;
  // None of the six modes stands for this rate, so the conversion itself has to refuse the medium;
  // there is no nearest mode to fall back on.
  fast.TrackAt(0, 0).rate = DataRate::k1000;
  fast.TrackAt(0, 0).sectors.push_back(Sector{});
  EXPECT_THROW(ImdFromMedium(fast, "IMD 1.18: 01/01/2020 00:00:00"), ImdError);
}

// Sector IDs that differ from the track's place need the cylinder and head
// maps; the flags sit in the head byte.
TEST(ImdTracks, CylinderAndHeadMapsCarryIdsThatDifferFromThePlace) {
  ImdBytes f;
  // The head byte is 0xC1: 0x80 announces a cylinder map, 0x40 a head map, and the low bit is the
  // head. The maps follow the sector numbers in that order, with one byte per sector.
  f.Track(3, 2, 0x80 | 0x40 | 1, {1, 2, 3}, 1)
      .Raw({2, 40, 2})   // cylinder map: the middle sector claims cylinder 40
      .Raw({0, 0, 1})    // head map: side 1 written with head 0 in two IDs
      .Data(1, 256, 1)
      .Data(1, 256, 2)
      .Data(1, 256, 3);
  f.Track(3, 2, 0x40, {1}, 1).Raw({1}).Packed(2, 0);  // head-map flag on head 0
  const ImdFile parsed = ParseImd(f.b, "maps.imd");
  ASSERT_EQ(parsed.tracks.size(), 2u);
  EXPECT_TRUE(parsed.tracks[0].cylinderMap);
  EXPECT_TRUE(parsed.tracks[0].headMap);
  // The parser strips the flags, so head is 1 and not 0xC1; the two booleans carry them instead.
  EXPECT_EQ(parsed.tracks[0].head, 1);
  EXPECT_FALSE(parsed.tracks[1].cylinderMap);
  EXPECT_TRUE(parsed.tracks[1].headMap);
  EXPECT_EQ(parsed.tracks[1].head, 0);
  EXPECT_EQ(SerializeImd(parsed), f.b);

  const Medium m = MediumFromImd(parsed);
  const Track& t = m.tracks.at(0);
  EXPECT_EQ(t.cylinder, 2);
  EXPECT_EQ(t.head, 1);
  EXPECT_EQ(t.sectors[1].cylinder, 40);
  EXPECT_EQ(t.sectors[0].head, 0);
  EXPECT_EQ(t.sectors[2].head, 1);
  // The medium keeps the order of the file, so index 1 is the side 0 track although it sorts
  // first. Its one ID claims head 1.
  EXPECT_EQ(m.tracks.at(1).sectors[0].head, 1);

  // Written from the medium (tracks in cylinder and head order), maps
  // appear exactly where an ID differs.
  const ImdFile back = ImdFromMedium(m, "IMD 1.18: 01/01/2020 00:00:00");
  ASSERT_EQ(back.tracks.size(), 2u);
  // Order has changed: index 0 is now side 0. Its ID differs from its place only in the head, so
  // it gets a head map and no cylinder map.
  EXPECT_EQ(back.tracks[0].head, 0);
  EXPECT_FALSE(back.tracks[0].cylinderMap);
  EXPECT_TRUE(back.tracks[0].headMap);
  EXPECT_TRUE(back.tracks[1].cylinderMap);
  EXPECT_TRUE(back.tracks[1].headMap);
  Medium sorted = m;
  // m still has side 1 first, as in the file, while back was written in sorted order. Without this
  // step the comparison would pair the wrong tracks.
  sorted.Normalise();
  ExpectSameMedium(MediumFromImd(ParseImd(SerializeImd(back), "b.imd")), sorted);

  Medium plain;
  Track& p = plain.TrackAt(5, 1);
  Sector s;
  s.cylinder = 5;
  s.head = 1;
  s.data.assign(512, 1);
  p.sectors.push_back(s);
  // The one ID says cylinder 5, head 1, which is where the track lies, so neither map is needed.
  const ImdFile noMaps = ImdFromMedium(plain, "IMD 1.18: 01/01/2020 00:00:00");
  EXPECT_FALSE(noMaps.tracks[0].cylinderMap);
  EXPECT_FALSE(noMaps.tracks[0].headMap);
}

// A track of mixed sizes (such as five 1024-byte sectors and one of 512)
// keeps a size per sector.
TEST(ImdTracks, SizeTableHoldsMixedSectorSizes) {
  ImdBytes f;
  // Size code 0xFF is no size but announces a table after the sector numbers, with a 16-bit byte
  // count for each sector.
  f.Track(5, 0, 0, {0, 1, 2}, 0xFF).Size16(1024).Size16(1024).Size16(512);
  f.Data(1, 1024, 0).Packed(2, 0xAA).Data(5, 512, 9);
  const ImdFile parsed = ParseImd(f.b, "mixed.imd");
  EXPECT_EQ(parsed.tracks[0].sizeCode, 0xFF);
  EXPECT_EQ(parsed.tracks[0].sectors[1].data, Bytes(1024, 0xAA));
  EXPECT_EQ(SerializeImd(parsed), f.b);

  const Medium m = MediumFromImd(parsed);
  const auto& sectors = m.tracks.at(0).sectors;
  // The table's byte counts become size codes in the medium: 128 << 3 = 1024 and 128 << 2 = 512.
  EXPECT_EQ(sectors[0].sizeCode, 3);
  EXPECT_EQ(sectors[2].sizeCode, 2);
  EXPECT_EQ(sectors[2].fault, SectorFault::DataError);

  const ImdFile back = ImdFromMedium(m, "IMD 1.18: 01/01/2020 00:00:00");
  // The writer has to choose the table again from the sectors themselves, because the medium holds
  // only a code per sector.
  EXPECT_EQ(back.tracks[0].sizeCode, 0xFF);
  ExpectSameMedium(MediumFromImd(ParseImd(SerializeImd(back), "b.imd")), m);
}

struct ClaimCase {
  const char* what;
  Claim claim;
  // A part of the error text, looked for anywhere in it; the claim carries the offset the error
  // must report.
  const char* message;
};

// Sizes, tracks and media larger than any disk are refused where they are
// claimed, before the reader allocates for them.
TEST(ImdBounds, ClaimsBeyondWhatADiskHoldsAreRefusedWhereTheyStand) {
  // Header, five bytes of track header, then 255 sector numbers. With a single sector the table
  // starts 254 bytes earlier, hence sizeTable - 254 below.
  const std::size_t sizeTable = ImdBytes().b.size() + 5 + 255;  // the first track's size table
  // The first case claims 41 * 255 * 65535 bytes, about 685 MB. The last two stay within the
  // sector limit but pass another: 5 * 16384 = 81920 on a track, and 65 * 65536 = 4259840 on the
  // medium.
  const ClaimCase refused[] = {
      {"255 sectors of 65535 bytes on 41 tracks, in 25 KB",
       {CompressedClaim(41, 255, 65535, 0).bytes, sizeTable}, "sector size 65535 is larger than the 16384"},
      {"a sector of 16385 bytes", {CompressedClaim(1, 1, 16385, 0).bytes, sizeTable - 254},
       "larger than the 16384 bytes a controller writes"},
      {"a track of five 16 KB sectors", CompressedClaim(1, 5, 16384, kImdMaxTrackBytes),
       "cylinder 0 head 0 holds more than 65536 bytes"},
      {"65 tracks of 64 KB", CompressedClaim(65, 4, 16384, kImdMaxMediumBytes),
       "more than 4194304 bytes of data"},
  };
  for (const ClaimCase& c : refused) {
    SCOPED_TRACE(c.what);
    try {
      ParseImd(c.claim.bytes, "claim.imd");
      ADD_FAILURE() << "parsed";
    } catch (const ImdError& e) {
      EXPECT_EQ(e.Offset(), c.claim.offset);
      EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
    }
  }
  // Right at the bounds a file still loads, and writes back the same.
  const ImdFile full = ParseImd(CompressedClaim(64, 4, 16384, 0).bytes, "full.imd");
  // 64 tracks of four 16384-byte sectors make exactly 65536 bytes a track and 4194304 in total, so
  // both limits are inclusive.
  EXPECT_EQ(full.tracks.size(), 64u);
  EXPECT_EQ(full.tracks[63].sectors[3].data, Bytes(16384, 0xE5));
  EXPECT_EQ(SerializeImd(full), CompressedClaim(64, 4, 16384, 0).bytes);
}

TEST(ImdBounds, TheWriterRefusesWhatTheReaderWould) {
  ImdFile big = ParseImd(CompressedClaim(1, 4, 16384, 0).bytes, "big.imd");
  // The four sectors already fill the 65536 bytes a track may hold, and the copy takes it to
  // 81920.
  big.tracks[0].sectors.push_back(big.tracks[0].sectors[0]);
  EXPECT_THROW(SerializeImd(big), ImdError) << "a fifth 16 KB sector on the track";

  Medium m;
  Sector huge;
  huge.sizeCode = 7;
  // Size code 7 stands for 128 << 7 = 16384 bytes, so the data is one byte too long. Either of the
  // two calls below may be the one that throws.
  huge.data = Bytes(16385, 1);
  m.TrackAt(0, 0).sectors.push_back(huge);
  EXPECT_THROW(SerializeImd(ImdFromMedium(m, "IMD 1.18: 01/01/2020 00:00:00")), ImdError);
}

TEST(ImdHeader, SignatureAndCommentAreKeptApart) {
  struct Case {
    std::string header, signature, comment;
  };
  // The signature runs to the first line end, CR LF or a bare LF, and that line end belongs to
  // neither part. With no line end the whole header is signature and the comment is empty.
  const Case cases[] = {
      {"IMD 1.18: 02/03/2004 05:06:07\r\nTwo\r\nlines\r\n", "IMD 1.18: 02/03/2004 05:06:07",
       "Two\r\nlines\r\n"},
      {"IMD 1.17: 31/12/1999 23:59:59\r\n", "IMD 1.17: 31/12/1999 23:59:59", ""},
      {"IMD 1.18: 01/01/2001 00:00:00", "IMD 1.18: 01/01/2001 00:00:00", ""},
      {"IMD 1.18: 01/01/2001 00:00:00\nunix line end", "IMD 1.18: 01/01/2001 00:00:00",
       "unix line end"},
  };
  for (const Case& c : cases) {
    ImdBytes f(c.header);
    f.Track(5, 0, 0, {1}, 2).Packed(2, 0);
    const ImdFile parsed = ParseImd(f.b, "h.imd");
    EXPECT_EQ(parsed.signature, c.signature);
    EXPECT_EQ(parsed.comment, c.comment);
    EXPECT_EQ(MediumFromImd(parsed).comment, c.comment);
    const ImdFile again = ParseImd(SerializeImd(parsed), "h2.imd");
    EXPECT_EQ(again.signature, c.signature);
    EXPECT_EQ(again.comment, c.comment);
  }
  // 0x1A ends the header, so a comment holding one would be cut there when read back; the writer
  // refuses it. The literal is split because the escape would otherwise take in the b as a further
  // hex digit.
  EXPECT_THROW(SerializeImd(ImdFile{.signature = "IMD 1.18", .comment = "a\x1A" "b", .tracks = {}}),
               ImdError);
}

TEST(ImdHeader, SignatureIsTheImageDiskDateLine) {
  std::tm tm{};
  tm.tm_year = 2004 - 1900;
  // Months count from zero, so 2 is March, and the expected text puts the day first: 09/03.
  tm.tm_mon = 2;
  tm.tm_mday = 9;
  tm.tm_hour = 7;
  tm.tm_min = 5;
  tm.tm_sec = 3;
  // Leaves it to mktime to decide on summer time, so that the clock time asked for is the one
  // printed, whatever the local time zone.
  tm.tm_isdst = -1;
  EXPECT_EQ(ImdSignature(std::mktime(&tm)), "IMD 1.18: 09/03/2004 07:05:03");
}

TEST_F(ImdFiles, SaveThenLoadKeepsTheMediumAndItsComment) {
  const PhysicalFormat* dos = FindPhysicalFormat(5);
  ASSERT_NE(dos, nullptr);
  Medium m = FormattedMedium(*dos);
  m.comment = "archived\r\n";
  Track* t = m.FindTrack(3, 1);
  ASSERT_NE(t, nullptr);
  // Each of the five sectors differs in one respect: data, deleted mark, data error, missing,
  // foreign cylinder ID. A loss of any one shows up separately in the comparison below.
  t->sectors[0].data = Counting(512, 3);
  t->sectors[1].deleted = true;
  t->sectors[2].fault = SectorFault::DataError;
  t->sectors[3].fault = SectorFault::Missing;
  t->sectors[3].data.clear();
  t->sectors[4].cylinder = 9;

  const std::string path = Path("disk.imd");
  SaveImd(m, path);
  const Bytes bytes = ReadFileBytes(path);
  const std::string text(bytes.begin(), bytes.end());
  // The date is the time of saving, so it is matched as a pattern. The expression also fixes that
  // the comment follows it directly and that 0x1A comes right after the comment.
  EXPECT_TRUE(std::regex_search(
      text, std::regex("^IMD 1\\.18: \\d\\d/\\d\\d/\\d{4} \\d\\d:\\d\\d:\\d\\d\r\narchived\r\n\x1A")));
  // 160 tracks of nine compressed 512-byte sectors are far below a raw image.
  EXPECT_LT(bytes.size(), 80u * 2u * 9u * 512u / 10u);

  const Medium back = LoadImd(path);
  EXPECT_EQ(back.comment, "archived\r\n");
  ExpectSameMedium(back, m);
  EXPECT_EQ(Entries(), 1u);
}

struct BadFile {
  const char* what;
  Bytes bytes;
  // Where the field at fault begins, not where the bytes run out: a track header cut after three
  // bytes is reported at its first byte.
  std::size_t offset;
};

// From h, the end of the header, the bytes are: five of track header, sector numbers at h + 5,
// record type at h + 7, 256 data bytes from h + 8, then a type and one byte at h + 264. The
// offsets in the cases below rest on this layout.
Bytes Good() {
  ImdBytes f;
  f.Track(5, 0, 0, {1, 2}, 1).Data(1, 256, 0).Packed(2, 7);
  return f.b;
}

TEST_F(ImdFiles, BadAndTruncatedFilesNameTheFileAndOffsetAndStayUntouched) {
  const std::size_t h = ImdBytes().b.size();  // first byte after the 0x1A
  const Bytes good = Good();
  auto cut = [&](std::size_t n) { return Bytes(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(n)); };
  auto with = [&](std::size_t at, std::uint8_t v) {
    Bytes b = good;
    b[at] = v;
    return b;
  };
  const BadFile cases[] = {
      {"not ImageDisk", Bytes{'M', 'Z', 0, 0, 0x1A}, 0},
      {"empty", Bytes{}, 0},
      {"no end of comment", Bytes{'I', 'M', 'D', ' ', '1'}, 5},
      {"track header cut", cut(h + 3), h},
      {"mode 6", with(h, 6), h},
      {"head 2", with(h + 2, 2), h + 2},
      {"size code 7", with(h + 4, 7), h + 4},
      {"numbering map cut", cut(h + 6), h + 5},
      {"no record type", cut(h + 7), h + 7},
      {"data cut", cut(h + 8 + 100), h + 8},
      {"compressed byte missing", cut(good.size() - 1), good.size() - 1},
      {"record type 9", with(h + 7, 9), h + 7},
      {"second record for a track", [&] {
         // Appends the whole track again, so cylinder 0, head 0 comes twice. Each copy is valid by
         // itself; the error belongs to the start of the second, at the old end of the file.
         Bytes b = good;
         b.insert(b.end(), good.begin() + static_cast<std::ptrdiff_t>(h), good.end());
         return b;
       }(), good.size()},
  };
  for (const BadFile& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string path = Path("bad.imd");
    WriteFileBytes(path, c.bytes);
    try {
      LoadImd(path);
      ADD_FAILURE() << "loaded";
    } catch (const ImdError& e) {
      EXPECT_EQ(e.Offset(), c.offset);
      EXPECT_EQ(e.File(), path);
      const std::string msg = e.what();
      EXPECT_NE(msg.find(path), std::string::npos) << msg;
      EXPECT_NE(msg.find("byte " + std::to_string(c.offset)), std::string::npos) << msg;
    }
    // A load that fails must not have written to the file.
    EXPECT_EQ(ReadFileBytes(path), c.bytes);
  }
  EXPECT_EQ(Entries(), 1u);
}

// Cut anywhere, a file either ends cleanly between tracks or is refused.
TEST_F(ImdFiles, EveryPrefixOfAFileLoadsOrFailsCleanly) {
  ImdBytes f;
  // Uses each optional part at once, both maps and the size table, so that the cuts also fall
  // inside those.
  f.Track(3, 0, 0xC0, {1, 2}, 0xFF).Raw({0, 0}).Raw({0, 0}).Size16(128).Size16(256);
  f.Data(3, 128, 1).Packed(8, 2);
  f.Track(5, 1, 1, {4}, 0).Raw({0});
  const std::size_t h = ImdBytes().b.size();
  // The second track is seven bytes: five of header, one sector number and the type byte of a
  // missing sector.
  const std::size_t secondTrack = f.b.size() - 7;
  for (std::size_t n = 0; n < f.b.size(); ++n) {
    const Bytes prefix(f.b.begin(), f.b.begin() + static_cast<std::ptrdiff_t>(n));
    // A cut right after the header is a valid file with no tracks, and one before the second track
    // a valid file with one. The full length is left out of the loop and checked after it.
    const bool boundary = n == h || n == secondTrack;
    try {
      const ImdFile parsed = ParseImd(prefix, "p.imd");
      EXPECT_TRUE(boundary) << n;
    } catch (const ImdError& e) {
      EXPECT_FALSE(boundary) << n;
      // An error may point at the end of the prefix, but not past it.
      EXPECT_LE(e.Offset(), n);
    }
  }
  EXPECT_EQ(ParseImd(f.b, "p.imd").tracks.size(), 2u);
}

TEST_F(ImdFiles, AFailedSaveLeavesTheOldFileAsItWas) {
  const std::string path = Path("keep.imd");
  const Bytes old = Good();
  WriteFileBytes(path, old);

  Medium unstorable;
  unstorable.TrackAt(0, 0).rate = DataRate::k1000;
  unstorable.TrackAt(0, 0).sectors.push_back(Sector{});
  // The rate has no ImageDisk mode, so the save fails over the medium itself while a good file
  // stands at the path.
  EXPECT_THROW(SaveImd(unstorable, path), ImdError);
  EXPECT_EQ(ReadFileBytes(path), old);

  Medium fine = MediumFromImd(ParseImd(old, "old.imd"));
  // Here the medium can be stored and the path is at fault, so the error has to carry the path.
  const std::string nowhere = Path("no-such-folder/disk.imd");
  try {
    SaveImd(fine, nowhere);
    ADD_FAILURE() << "saved into a missing folder";
  } catch (const ImdError& e) {
    EXPECT_NE(std::string(e.what()).find(nowhere), std::string::npos);
  }
  EXPECT_EQ(Entries(), 1u);  // no temporary file left behind
}

// A file larger than any ImageDisk file of a floppy is refused before it
// is read: here 3 GB that take no room on the disk.
TEST_F(ImdFiles, AnOversizeFileIsRefusedUnread) {
  const std::string path = Path("huge.imd");
  WriteFileBytes(path, Good());
  // Starting from a good file means the signature cannot be the reason for the refusal. Growing it
  // fills with zeros to 3221225472 bytes, against a limit of 8388608. The wide type is needed
  // because 3 << 30 does not fit a 32-bit int.
  fs::resize_file(path, std::uintmax_t{3} << 30);
  try {
    LoadImd(path);
    ADD_FAILURE() << "loaded";
  } catch (const ImdError& e) {
    EXPECT_EQ(e.File(), path);
    EXPECT_NE(std::string(e.what()).find("too large for an ImageDisk file (more than 8388608 bytes)"),
              std::string::npos)
        << e.what();
  }
}

TEST_F(ImdFiles, MissingFileIsAnErrorNamingIt) {
  const std::string path = Path("absent.imd");
  try {
    LoadImd(path);
    ADD_FAILURE() << "loaded";
  } catch (const ImdError& e) {
    EXPECT_NE(std::string(e.what()).find(path), std::string::npos);
  }
}

// Asks the shell, whose command -v exits with 0 when it finds the name.
bool HaveTool(const std::string& name) {
  return std::system(("command -v " + name + " >/dev/null 2>&1").c_str()) == 0;
}

std::string Replace(std::string text, const std::string& key, const std::string& value) {
  // Each search starts again from the front, so the value must not contain the key or the loop
  // would not end.
  for (std::size_t at; (at = text.find(key)) != std::string::npos;) text.replace(at, key.size(), value);
  return text;
}

struct OracleCase {
  const char* tool;
  std::uint32_t format;
  const char* command;  // {imd} and {out} stand for the files
};

// Other tools read the files written here into the same sectors: MAME's
// floptool and LibDsk's dsktrans, each converting to a plain sector image.
TEST_F(ImdFiles, OtherToolsReadTheSameSectors) {
  // The format number and the tool's own format name in the command must describe the same disk,
  // such as 5 with ibm720, since the output is compared byte for byte.
  const OracleCase cases[] = {
      {"floptool", 2, "floptool flopconvert imd pc '{imd}' '{out}'"},
      {"floptool", 5, "floptool flopconvert imd pc '{imd}' '{out}'"},
      {"floptool", 6, "floptool flopconvert imd pc '{imd}' '{out}'"},
      {"dsktrans", 5, "dsktrans -itype imd '{imd}' -otype raw -format ibm720 '{out}'"},
      {"dsktrans", 6, "dsktrans -itype imd '{imd}' -otype raw -format ibm360 '{out}'"},
      {"dsktrans", formats::kAmsdosDataSs, "dsktrans -itype imd '{imd}' -otype raw -format cpcdata '{out}'"},
  };
  bool ran = false;
  for (const OracleCase& c : cases) {
    if (!HaveTool(c.tool)) continue;
    ran = true;
    SCOPED_TRACE(testing::Message() << c.tool << " " << std::hex << c.format);
    const PhysicalFormat* f = FindPhysicalFormat(c.format);
    ASSERT_NE(f, nullptr);
    Medium m = FormattedMedium(*f);
    for (Track& t : m.tracks) {
      for (Sector& s : t.sectors) {
        // Dividing by 3 gives runs of equal bytes without making the sector uniform, so it is
        // stored in full. The factors for cylinder, head and record make swapped sectors show up.
        for (std::size_t i = 0; i < s.data.size(); ++i)
          s.data[i] = static_cast<std::uint8_t>(t.cylinder * 7 + t.head * 3 + s.record * 11 + i / 3);
      }
    }
    m.tracks[3].sectors[2].data.assign(512, 0x42);  // stored compressed
    // The deleted mark must not cost the data: the tool still has to put this sector's bytes into
    // the plain image.
    m.tracks[5].sectors[4].deleted = true;

    const std::string imd = Path("oracle.imd"), out = Path("oracle.out");
    SaveImd(m, imd);
    const std::string command =
        Replace(Replace(c.command, "{imd}", imd), "{out}", out) + " >/dev/null 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    EXPECT_EQ(ReadFileBytes(out), RawFromMedium(m, *f));
    // Both files go before the next case, so that a tool which writes nothing cannot pass on the
    // output of the one before.
    fs::remove(imd);
    fs::remove(out);
  }
  // Skipped only when no case ran; with one of the tools present the test counts with that tool's
  // cases.
  if (!ran) GTEST_SKIP() << "neither floptool nor dsktrans is installed";
}

}  // namespace
}  // namespace sx::emulator
