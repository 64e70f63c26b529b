// The TI file commands as a TI user runs them (ti-get, ti-put, ti-rm,
// ti-rename, ti-protect, ti-new, ti-check), on images and on a floppy in an
// emulated drive, with MAME's imgtool as the peer that reads what they
// write and writes what they read.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "cli/common.h"
#include "emulator/testing.h"
#include "formats/ids.h"
#include "tests/cli/sectorix_run.h"
#include "tests/kestre/ti_disk.h"
#include "tests/support/files.h"
#include "ti99/disk.h"
#include "ti99/files.h"

namespace sx::cli {
namespace {

using Bytes = std::vector<std::uint8_t>;
using Json = nlohmann::ordered_json;
using test::Outcome;

// Checks the TI file commands from both sides: files that imgtool puts on a disk must come out of
// ti-get byte for byte, and files that ti-put stores must be read back the same by imgtool. The
// builders make TIFILES files in memory, the fixture class keeps them and the images in a
// temporary directory, and Shell runs imgtool and hands over what it prints. ImgtoolListing turns
// that print into names, types and free bytes to set against our own catalog. Other cases check
// that a refused command leaves the image untouched, that the bitmap is mended only on request,
// and that a floppy in an emulated drive behaves like an image. Without imgtool the tests are
// skipped.
Outcome Sectorix(const std::vector<std::string>& args) { return test::RunSectorix(args); }

// What a shell command prints; nothing when it fails.
std::optional<std::string> Shell(const std::string& command) {
  FILE* pipe = ::popen((command + " 2>/dev/null").c_str(), "r");
  if (!pipe) return std::nullopt;
  std::string out;
  char buffer[512];
  while (std::fgets(buffer, sizeof buffer, pipe)) out += buffer;
  // The exit status decides, not the output: text printed by a command that then failed is thrown
  // away.
  if (::pclose(pipe) != 0) return std::nullopt;
  return out;
}

// The shell itself reports failure for a command it cannot find, so a missing imgtool and a broken
// one look the same here.
bool HaveImgtool() { return Shell("imgtool listformats").has_value(); }

// Keeps blanks and other special characters of a path from the shell. The text must not contain a
// single quote itself, as that would end the quoting.
std::string Q(const std::string& s) { return "'" + s + "'"; }

// `imgtool get` of a file; empty when imgtool cannot.
Bytes ImgtoolGet(const support::TempDir& dir, const std::string& image, const std::string& name) {
  const std::string out = dir.File("imgtool.out");
  // The same output name is used for each call. Without removing the old file, a get that wrote
  // nothing could pass off the previous file as its result.
  std::remove(out.c_str());
  if (!Shell("imgtool get v9t9 " + Q(image) + " " + Q(name) + " " + Q(out))) return {};
  return support::ReadFileBytes(out);
}

// imgtool's listing: each file's name and type words, and the free bytes.
struct ImgtoolDir {
  std::vector<std::string> files;  // "NAME PGM", "DIR.NAME D/V 80 R/O"
  std::string diskName;
  // Stays at -1 if the listing has no such line, which no real count can equal, so a comparison
  // with it fails.
  long freeBytes = -1;
};

// Splits the listing by its dashed rules: the disk's name comes before the first, the files lie
// between the first and the second, and the totals follow the second. If imgtool fails, the result
// has no files, no name and -1 free bytes.
ImgtoolDir ImgtoolListing(const std::string& image) {
  ImgtoolDir dir;
  const std::optional<std::string> out = Shell("imgtool dir v9t9 " + Q(image));
  if (!out) return dir;
  std::istringstream lines(*out);
  int rules = 0;
  for (std::string line; std::getline(lines, line);) {
    if (line.rfind("------", 0) == 0) {
      ++rules;
      continue;
    }
    std::istringstream words(line);
    // The heading that starts with "Contents of" is passed over, and the last other non-empty line
    // before the first rule is kept as the name.
    if (rules == 0 && line.rfind("Contents of", 0) != 0 && !line.empty()) dir.diskName = line;
    if (rules == 1) {
      std::string name, size, word, rest;
      words >> name >> size;
      while (words >> word) rest += " " + word;
      dir.files.push_back(name + rest);
    }
    if (rules == 2 && line.find("bytes free") != std::string::npos) {
      std::string count, filesWord, bytes, bytesWord;
      // The free count is the fifth word, so four words are read first only to get past them.
      words >> count >> filesWord >> bytes >> bytesWord >> dir.freeBytes;
    }
  }
  return dir;
}

// A TIFILES file: the header fields, then the data padded to whole sectors.
Bytes Tifiles(std::uint8_t flags, std::uint8_t perSector, std::uint8_t eof, std::uint8_t recordLength,
              std::uint16_t level3, Bytes data) {
  // Rounds up to whole sectors: 700 bytes become 3 sectors or 768 bytes, 256 stay 256, and no data
  // stays no data.
  data.resize((data.size() + 255) / 256 * 256, 0);
  const auto sectors = static_cast<std::uint16_t>(data.size() / 256);
  Bytes out(128 + data.size(), 0);
  std::copy_n("\x07TIFILES", 8, out.begin());
  // The sector count is stored high byte first. The 100,000-byte program used below has 391
  // sectors, stored as 1 and 135.
  out[8] = static_cast<std::uint8_t>(sectors >> 8);
  out[9] = static_cast<std::uint8_t>(sectors);
  out[10] = flags;
  out[11] = perSector;
  out[12] = eof;
  out[13] = recordLength;
  out[14] = static_cast<std::uint8_t>(level3 >> 8);
  out[15] = static_cast<std::uint8_t>(level3);
  std::copy(data.begin(), data.end(), out.begin() + 128);
  return out;
}

// The same size and seed give the same bytes on each run. The values repeat after 251 bytes, not
// 256, so neighbouring sectors differ and a swapped or repeated sector shows up in a comparison.
Bytes Pattern(std::size_t size, unsigned seed) {
  Bytes b(size);
  for (std::size_t i = 0; i < size; ++i) b[i] = static_cast<std::uint8_t>((i * 31 + seed * 7) % 251);
  return b;
}

// A program of `size` bytes.
Bytes Program(std::size_t size, unsigned seed) {
  // The end-of-file offset is the number of bytes used in the last sector, with 0 meaning a full
  // one: 700 bytes give 188, and 256 or 25600 give 0.
  return Tifiles(0x01, 0, static_cast<std::uint8_t>(size % 256), 0, 0, Pattern(size, seed));
}

// A DIS/VAR 80 file of these lines, as TI software writes one: records of
// a length byte and the text, 0xFF after the last of each sector.
Bytes DisVar80(const std::vector<std::string>& lines) {
  Bytes data;
  std::size_t inSector = 0;
  for (const std::string& l : lines) {
    // A record needs its length byte and its text, and one more byte must remain for the closing
    // 0xFF. At 234 bytes, a text of 25 characters would need 261, so it starts the next sector.
    if (inSector + 1 + l.size() + 1 > 256) {
      data.push_back(0xFF);
      data.resize((data.size() + 255) / 256 * 256, 0);
      inSector = 0;
    }
    data.push_back(static_cast<std::uint8_t>(l.size()));
    data.insert(data.end(), l.begin(), l.end());
    inSector += 1 + l.size();
  }
  data.push_back(0xFF);
  // The offset of the final 0xFF, which the check above keeps at 255 or less. For "HELLO TI" and
  // "A SECOND LINE" it is 9 + 14 = 23.
  const auto eof = static_cast<std::uint8_t>(inSector);
  data.resize((data.size() + 255) / 256 * 256, 0);
  return Tifiles(0x80, 3, eof, 80, static_cast<std::uint16_t>(data.size() / 256), data);
}

// A DIS/FIX 80 file: three 80-byte records to a sector, blank-padded.
Bytes DisFix80(const std::vector<std::string>& lines) {
  Bytes data;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    // Three records fill 240 bytes, and the last 16 of the sector stay unused because a record
    // does not cross into the next. The fourth record therefore starts at byte 256. The first pass
    // is left out, as there is nothing to pad yet.
    if (i % 3 == 0 && i) data.resize((data.size() + 255) / 256 * 256, 0);
    std::string record = lines[i];
    record.resize(80, ' ');
    data.insert(data.end(), record.begin(), record.end());
  }
  // The last header field holds the number of records here, whereas DisVar80 stores the number of
  // sectors in it.
  return Tifiles(0x00, 3, 0, 80, static_cast<std::uint16_t>(lines.size()), data);
}

class TiFilesTest : public ::testing::Test {
 protected:
  // A skip in SetUp keeps the test body from running, and the parametrized fixtures derived from
  // this class inherit it.
  void SetUp() override {
    if (!HaveImgtool()) GTEST_SKIP() << "imgtool is not installed";
  }
  std::string Write(const std::string& name, const Bytes& bytes) {
    const std::string path = dir_.File(name);
    support::WriteFileBytes(path, bytes);
    return path;
  }
  std::string NewImage(const std::string& name, const char* format = "ti-dssd-40") {
    const std::string path = dir_.File(name);
    // Only EXPECT is possible here, because ASSERT needs a function that returns nothing. The disk
    // is always named WORK, which later tests look for in the listing and in sector 0.
    const Outcome r = Sectorix({"ti-new", path, "--format", format, "--name", "WORK"});
    EXPECT_EQ(r.code, kExitOk) << r.err;
    return path;
  }
  // Goes through the command itself, so a test that uses it for preparation also checks that
  // ti-put succeeds. The name may include a subdirectory, as in GAMES.README.
  void Put(const std::string& image, const std::string& name, const Bytes& tifiles) {
    const Outcome r = Sectorix({"ti-put", image, Write(name + ".tfi", tifiles), name});
    ASSERT_EQ(r.code, kExitOk) << r.err;
  }
  Json Catalog(const std::string& source) {
    const Outcome r = Sectorix({"ti-catalog", source, "--json"});
    EXPECT_EQ(r.code, kExitOk) << r.err;
    return Json::parse(r.out);
  }
  support::TempDir dir_;
};

// ---- what the peer made ----------------------------------------------------

// Disks imgtool made, with files imgtool put on them: the catalog's File
// Length of a program is the length of its data in imgtool's TIFILES file
// (its sectors, the last up to the end-of-file offset), Free is imgtool's
// free bytes, and every file taken out is the file imgtool gives.
struct PeerDisk {
  const char* name;
  // Passed to the shell without quotes, since it has to fall apart into separate options.
  const char* options;
};

// The parameter comes in through WithParamInterface because TiFilesTest already derives from Test;
// TestWithParam would bring in a second copy of that base.
class PeerMadeDisks : public TiFilesTest, public ::testing::WithParamInterface<PeerDisk> {};

TEST_P(PeerMadeDisks, ListAndGiveTheFilesAsImgtoolDoes) {
  const std::string image = dir_.File("peer.dsk");
  ASSERT_TRUE(Shell("imgtool create v9t9 " + Q(image) + " " + GetParam().options));
  // The sizes cover the end-of-file offset: ONE fills its single sector exactly, SHORT ends inside
  // its third, and BIG100 fills 100 sectors. TEXT and CARDS add variable and fixed records.
  const std::vector<std::pair<std::string, Bytes>> files = {
      {"ONE", Program(256, 1)},
      {"SHORT", Program(700, 2)},
      {"BIG100", Program(25600, 3)},
      {"TEXT", DisVar80({"HELLO TI", "A SECOND LINE"})},
      {"CARDS", DisFix80({"ONE", "TWO", "THREE", "FOUR"})},
  };
  for (const auto& [name, bytes] : files)
    ASSERT_TRUE(Shell("imgtool put v9t9 " + Q(image) + " " + Q(Write(name, bytes)) + " " + name))
        << name;

  const ImgtoolDir peer = ImgtoolListing(image);
  const Json catalog = Catalog(image);
  // imgtool counts free allocation units, 256 bytes each: sectors where a
  // unit is one sector.
  const long au = catalog["volume"]["auSectors"];
  // The units matter for the high-density disk. Its 2 x 80 x 36 = 5760 sectors are more than the
  // 1600 bits between byte 56 and the end of sector 0, so one bit has to stand for several
  // sectors.
  EXPECT_EQ(catalog["volume"]["free"].get<long>() / au * 256, peer.freeBytes);
  const Json& listed = catalog["directories"][0]["files"];
  ASSERT_EQ(listed.size(), files.size());
  for (const Json& f : listed) {
    const std::string name = f["name"];
    const Bytes fromPeer = ImgtoolGet(dir_, image, name);
    // Makes sure that the header is there before its bytes 8, 9 and 12 are read below. An empty
    // result from a failed imgtool call stops here.
    ASSERT_GE(fromPeer.size(), 128u) << name;
    const Outcome get = Sectorix({"ti-get", image, name, dir_.File("ours.tfi")});
    ASSERT_EQ(get.code, kExitOk) << get.err;
    EXPECT_EQ(support::ReadFileBytes(dir_.File("ours.tfi")), fromPeer) << name;
    // The length rule below holds for programs; the record files are compared by their bytes
    // alone.
    if (f["type"] != "Program") continue;
    const std::size_t sectors = (fromPeer[8] << 8) | fromPeer[9];
    const std::size_t eof = fromPeer[12];
    // Undoes what Program put in the header: SHORT has 3 sectors and offset 188, so 2 x 256 + 188
    // = 700, and ONE has 1 sector and offset 0, so 256.
    const std::size_t length = sectors == 0 ? 0 : (sectors - 1) * 256 + (eof == 0 ? 256 : eof);
    EXPECT_EQ(f["fileLength"].get<std::size_t>(), length) << name;
  }
  EXPECT_EQ(listed[0]["name"], "BIG100");  // the index in name order
  EXPECT_EQ(listed[2]["fileLength"], 256);  // ONE: one full sector
  EXPECT_EQ(listed[0]["fileLength"], 25600);
}

INSTANTIATE_TEST_SUITE_P(
    Geometries, PeerMadeDisks,
    ::testing::Values(PeerDisk{"DoubleSidedSingleDensity", "--sides=2 --tracks=40 --sectors=9 --density=SD"},
                      PeerDisk{"DoubleSidedDoubleDensity", "--sides=2 --tracks=40 --sectors=18 --density=DD"},
                      PeerDisk{"EightyTrackHighDensity", "--sides=2 --tracks=80 --sectors=36 --density=HD"}),
    [](const auto& info) { return std::string(info.param.name); });

// The fixture's files, subdirectories included, come out as imgtool gives
// them, under the names imgtool lists them by.
TEST_F(TiFilesTest, FilesOfSubdirectoriesComeOutAsImgtoolGivesThem) {
  const std::string image = kestre::test::Fixture("subdirs.dsk");
  const ImgtoolDir peer = ImgtoolListing(image);
  int compared = 0;
  for (const std::string& line : peer.files) {
    const std::string name = line.substr(0, line.find(' '));
    // A subdirectory is listed like a file but has no contents to take out.
    if (line.find(" DIR") != std::string::npos) continue;
    const Outcome get = Sectorix({"ti-get", image, name, dir_.File("ours.tfi")});
    ASSERT_EQ(get.code, kExitOk) << name << ": " << get.err;
    EXPECT_EQ(support::ReadFileBytes(dir_.File("ours.tfi")), ImgtoolGet(dir_, image, name)) << name;
    ++compared;
  }
  // The count shows that the loop did its work, since an empty listing would compare nothing and
  // still pass. The root has 8 files, GAMES 3 and DOCS 2.
  EXPECT_EQ(compared, 13);
}

// ---- what the peer reads back -------------------------------------------------

TEST_F(TiFilesTest, FilesPutInAreReadBackByImgtoolFragmentedOrNot) {
  const std::string image = NewImage("work.dsk");
  const Bytes a = Program(2000, 1), b = Program(1000, 2), c = Program(3000, 3);
  Put(image, "AFILE", a);
  Put(image, "BFILE", b);
  Put(image, "CFILE", c);
  // BFILE has to be put in between the other two, so that removing it leaves a hole with used
  // sectors on both sides. Its data took 4 sectors, while BIG needs 235.
  ASSERT_EQ(Sectorix({"ti-rm", image, "BFILE"}).code, kExitOk);
  // Larger than the hole BFILE left: in two pieces at least.
  const Bytes big = Program(60000, 4);
  Put(image, "BIG", big);

  ti99::ImageFile read;
  ASSERT_EQ(ti99::ReadImageFile(image, read), "");
  ti99::TiFiles files(read.disk);
  const auto entry = files.Find("BIG");
  ASSERT_TRUE(entry);
  // Looks at the descriptor directly, because a file stored in one piece would read back just as
  // well and the test would no longer cover fragments.
  EXPECT_GT(ti99::DataChain(read.disk.Get(entry->descriptorSector)).size(), 1u);  // one sector a unit

  for (const auto& [name, bytes] : {std::pair{"AFILE", a}, {"CFILE", c}, {"BIG", big}})
    EXPECT_EQ(ImgtoolGet(dir_, image, name), bytes) << name;
  const ImgtoolDir peer = ImgtoolListing(image);
  // BIG was put in last but stands between the others, so the index is kept in name order and not
  // in the order of arrival.
  EXPECT_EQ(peer.files, (std::vector<std::string>{"AFILE PGM", "BIG PGM", "CFILE PGM"}));
  EXPECT_EQ(peer.diskName, "WORK");
  EXPECT_EQ(Catalog(image)["volume"]["free"].get<long>() * 256, peer.freeBytes);
  EXPECT_EQ(Sectorix({"ti-check", image}).code, kExitOk);
}

TEST_F(TiFilesTest, AFilePutInASubdirectoryIsListedThereByImgtool) {
  // The test changes the disk, so it works on a copy and leaves the fixture alone.
  const std::string image = Write("subdirs.dsk", support::ReadFileBytes(kestre::test::Fixture("subdirs.dsk")));
  const Bytes text = DisVar80({"IN A SUBDIRECTORY"});
  Put(image, "GAMES.README", text);
  EXPECT_EQ(ImgtoolGet(dir_, image, "GAMES.README"), text);
  const ImgtoolDir peer = ImgtoolListing(image);
  // Takes entries 1 to 4 of the listing, which therefore needs at least five. GAMES had three
  // files, and README sorts behind them as the fourth.
  const std::vector<std::string> games(peer.files.begin() + 1, peer.files.begin() + 5);
  EXPECT_EQ(games, (std::vector<std::string>{"GAMES.CHESS PGM", "GAMES.CHESSDATA I/F 128",
                                             "GAMES.EMPTY D/V 80", "GAMES.README D/V 80"}));
  EXPECT_EQ(Catalog(image)["volume"]["free"].get<long>() * 256, peer.freeBytes);
}

TEST_F(TiFilesTest, RenamedAndProtectedFilesAndARenamedDiskReadSoInImgtool) {
  const std::string image = NewImage("work.dsk");
  Put(image, "ZED", Program(300, 1));
  Put(image, "MID", Program(300, 2));
  ASSERT_EQ(Sectorix({"ti-rename", image, "ZED", "ALPHA"}).code, kExitOk);
  ASSERT_EQ(Sectorix({"ti-protect", image, "MID"}).code, kExitOk);
  ASSERT_EQ(Sectorix({"ti-rename", image, "--disk", "GAMES2"}).code, kExitOk);
  ImgtoolDir peer = ImgtoolListing(image);
  // ZED stood behind MID, so under its new name ALPHA it has to move to the front of the index;
  // changing the name in place would leave the order wrong.
  EXPECT_EQ(peer.files, (std::vector<std::string>{"ALPHA PGM", "MID PGM R/O"}));
  EXPECT_EQ(peer.diskName, "GAMES2");
  ASSERT_EQ(Sectorix({"ti-protect", image, "MID", "--off"}).code, kExitOk);
  EXPECT_EQ(ImgtoolListing(image).files[1], "MID PGM");
}

// ---- refusals ---------------------------------------------------------------

struct Refusal {
  const char* name;
  // The first word is the command, and the test puts the image's path right behind it: "ti-rm",
  // "KEEP" is run as ti-rm, image, KEEP.
  std::vector<std::string> args;  // after the image
  const char* reason;
};

class Refusals : public TiFilesTest, public ::testing::WithParamInterface<Refusal> {};

TEST_P(Refusals, ChangeNothingAndSayWhy) {
  const std::string image = NewImage("work.dsk", "ti-sssd-40");
  Put(image, "KEEP", Program(500, 1));
  ASSERT_EQ(Sectorix({"ti-protect", image, "KEEP"}).code, kExitOk);
  Write("small.tfi", Program(100, 2));
  // Its 391 sectors are more than the 360 of this single-sided disk, so it could not fit even if
  // the disk were empty.
  Write("huge.tfi", Program(100000, 3));
  Bytes cut = Program(1000, 4);
  // The header still promises 4 sectors, but only 600 bytes of data remain, which is less than 3.
  cut.resize(128 + 600);
  Write("cut.tfi", cut);
  // Taken after the preparation, so that the comparison at the end covers the refused command
  // alone.
  const Bytes before = support::ReadFileBytes(image);
  std::vector<std::string> args{GetParam().args[0], image};
  for (std::size_t i = 1; i < GetParam().args.size(); ++i) {
    const std::string& a = GetParam().args[i];
    // Words ending in .tfi or .dsk are files and get the path of the temporary directory; the
    // others are TI names or options and are passed on as they are.
    const bool file = a.size() > 4 && (a.substr(a.size() - 4) == ".tfi" || a.substr(a.size() - 4) == ".dsk");
    args.push_back(file ? dir_.File(a) : a);
  }
  const Outcome r = Sectorix(args);
  EXPECT_EQ(r.code, kExitFailed);
  EXPECT_NE(r.err.find(GetParam().reason), std::string::npos) << r.err;
  EXPECT_EQ(support::ReadFileBytes(image), before);
}

// Each row should break one rule only, so that the reason found is the one meant. "TWO WORDS" has
// 9 characters and is within the length limit, and "ELEVENCHARS" has 11 but no blank. The
// NotTifiles row offers the image itself as the source.
INSTANTIATE_TEST_SUITE_P(
    Cases, Refusals,
    ::testing::Values(
        Refusal{"FullDisk", {"ti-put", "huge.tfi", "HUGE"}, "the disk is full"},
        Refusal{"DuplicateName", {"ti-put", "small.tfi", "KEEP"}, "already has a file 'KEEP'"},
        Refusal{"NameTooLong", {"ti-put", "small.tfi", "ELEVENCHARS"}, "longer than the 10 characters"},
        Refusal{"NameWithABlank", {"ti-put", "small.tfi", "TWO WORDS"}, "a blank"},
        Refusal{"NoSuchSubdirectory", {"ti-put", "small.tfi", "NODIR.FILE"}, "no subdirectory"},
        Refusal{"NotTifiles", {"ti-put", "work.dsk", "COPY"}, "not a TIFILES file"},
        Refusal{"CutTifiles", {"ti-put", "cut.tfi", "CUT"}, "ends before the 4 sectors"},
        Refusal{"ProtectedDelete", {"ti-rm", "KEEP"}, "'KEEP' is protected"},
        Refusal{"ProtectedRename", {"ti-rename", "KEEP", "OTHER"}, "'KEEP' is protected"},
        Refusal{"MissingFile", {"ti-rm", "GONE"}, "no file 'GONE'"},
        Refusal{"DiskNameWithAPeriod", {"ti-rename", "--disk", "A.B"}, "a period"}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- looking inside ---------------------------------------------------------

TEST_F(TiFilesTest, DisplayFilesShowAsTextAndOthersAsHex) {
  const std::string image = NewImage("work.dsk");
  std::vector<std::string> lines;
  for (int i = 0; i < 40; ++i) lines.push_back("LINE " + std::to_string(i) + " OF A TI TEXT FILE");
  Put(image, "NOTES", DisVar80(lines));
  Put(image, "CARDS", DisFix80({"FIRST CARD", "SECOND", "THIRD", "FOURTH CARD"}));
  Put(image, "PROG", Program(20, 5));
  std::string text;
  for (const std::string& l : lines) text += l + "\n";
  EXPECT_EQ(Sectorix({"ti-get", image, "NOTES", "--text"}).out, text);
  // The blanks that filled the cards up to 80 characters are gone from the output.
  EXPECT_EQ(Sectorix({"ti-get", image, "CARDS", "--text"}).out, "FIRST CARD\nSECOND\nTHIRD\nFOURTH CARD\n");
  const std::string hex = Sectorix({"ti-get", image, "PROG", "--text"}).out;
  EXPECT_EQ(hex.substr(0, hex.find('\n')),
            "0000: 23 42 61 80 9F BE DD 01 20 3F 5E 7D 9C BB DA F9  #Ba..... ?^}....");
  // Sector 0 in hex: the name, then the mark at 13.
  const std::string sector = Sectorix({"ti-get", image, "--sector", "0"}).out;
  EXPECT_EQ(sector.substr(0, sector.find('\n')),
            "0000: 57 4F 52 4B 20 20 20 20 20 20 02 D0 09 44 53 4B  WORK      ...DSK");
}

// ---- the bitmap ---------------------------------------------------------------

TEST_F(TiFilesTest, CheckFindsTheBitmapsFaultsAndMendsThemOnlyWhenAsked) {
  const std::string image = NewImage("work.dsk");
  Put(image, "AFILE", Program(1000, 1));
  const Bytes good = support::ReadFileBytes(image);
  Bytes broken = good;
  // The bitmap starts at byte 56 and counts bits from the lowest: sector 34 is bit 2 of byte 60,
  // and sector 600 is bit 0 of byte 131.
  broken[56 + 34 / 8] &= static_cast<std::uint8_t>(~(1u << (34 % 8)));  // AFILE's first data sector
  broken[56 + 600 / 8] |= static_cast<std::uint8_t>(1u << (600 % 8));  // a sector of no file
  support::WriteFileBytes(image, broken);

  const Outcome check = Sectorix({"ti-check", image});
  // Faults in the bitmap give the warnings code, which a script can tell from a command that
  // failed.
  EXPECT_EQ(check.code, kExitWarnings);
  EXPECT_EQ(check.out,
            "in use in the bitmap but by no file: sector 600\n"
            "used by a file but free in the bitmap: sector 34\n");
  EXPECT_EQ(support::ReadFileBytes(image), broken);
  const Outcome mend = Sectorix({"ti-check", image, "--mend"});
  EXPECT_EQ(mend.code, kExitOk) << mend.out << mend.err;
  // Mending must restore the image exactly, so it changes the two wrong bits and nothing else.
  EXPECT_EQ(support::ReadFileBytes(image), good);
  EXPECT_EQ(Sectorix({"ti-check", image}).out, "the bitmap agrees with the files\n");
}

TEST_F(TiFilesTest, ANewImageIsTheFormattersBlankDiskAndReplacesNothingUnasked) {
  const std::string image = NewImage("blank.dsk", "ti-dsdd-40");
  const Bytes made = support::ReadFileBytes(image);
  ASSERT_EQ(made.size(), 1440u * 256);
  // Two of the 1440 sectors are in use on a blank disk, the volume header and the root index.
  EXPECT_EQ(ImgtoolListing(image).freeBytes, 1438 * 256);
  const Outcome again = Sectorix({"ti-new", image, "--format", "ti-dsdd-40"});
  EXPECT_EQ(again.code, kExitFailed);
  EXPECT_NE(again.err.find("exists"), std::string::npos);
  // A format that is not a TI one counts as a mistake in the command line, hence the usage code
  // instead of the failure code above.
  EXPECT_EQ(Sectorix({"ti-new", dir_.File("dos.dsk"), "--format", "2"}).code, kExitUsage);
}

// A header that names a disk of one sector has no root index to list.
TEST_F(TiFilesTest, AVolumeWithoutARootIndexIsRefused) {
  const std::string image = NewImage("tiny.dsk");
  Bytes bytes = support::ReadFileBytes(image);
  // Bytes 10 and 11 hold the number of sectors, high byte first, so 0 and 1 mean a single sector.
  // The root index would be sector 1, outside such a disk.
  bytes[10] = 0;
  bytes[11] = 1;
  support::WriteFileBytes(image, bytes);
  const Outcome r = Sectorix({"ti-get", image, "ANY", dir_.File("any.tfi")});
  EXPECT_EQ(r.code, kExitFailed);
  EXPECT_NE(r.err.find("the volume header of the image is damaged"), std::string::npos) << r.err;
}

// ---- a floppy ---------------------------------------------------------------

TEST_F(TiFilesTest, AFloppyTakesAFileThroughTheDriveAndGivesItBack) {
  emulator::TestDrives drives;
  drives.SetDriveKind('A', emulator::DriveKind::k525DD40);
  // A copy: the drive writes its medium back to the file.
  drives.InsertRaw('A', support::ReadFileBytes(kestre::test::Fixture("subdirs.raw")), formats::kTiDsSd40);
  const Bytes file = Program(5000, 9);
  const Outcome put = Sectorix({"ti-put", "A:", Write("new.tfi", file), "DOCS.NEWPROG"});
  ASSERT_EQ(put.code, kExitOk) << put.err;
  const Outcome get = Sectorix({"ti-get", "A:", "DOCS.NEWPROG", dir_.File("back.tfi")});
  ASSERT_EQ(get.code, kExitOk) << get.err;
  // Data of 5000 bytes covers 20 sectors, the last one in part, so the end-of-file offset has to
  // survive the way through the drive as well.
  EXPECT_EQ(support::ReadFileBytes(dir_.File("back.tfi")), file);
  // The disk read into an image is what imgtool reads the file from.
  const std::string image = dir_.File("floppy.dsk");
  ASSERT_EQ(Sectorix({"read", "A:", image, "--layout", "v9t9"}).code, kExitOk);
  // ti-put and ti-get could agree on a wrong place for the file. Reading the whole floppy into an
  // image and asking imgtool rules that out.
  EXPECT_EQ(ImgtoolGet(dir_, image, "DOCS.NEWPROG"), file);
  EXPECT_EQ(Sectorix({"ti-check", "A:"}).code, kExitOk);
}

}  // namespace
}  // namespace sx::cli
