// Extended DSK files, written by the suite: LibDsk writes them too, but
// through calls that cannot mark a sector's data error or missing data
// field, which the controller's status bytes of the format keep.
#include <algorithm>
#include <cstring>

#include "archives/archives.h"

namespace sx::archives {
namespace {

constexpr std::size_t kBlock = 256;
// Sector entries that fit a track's information block after its header.
constexpr std::size_t kMaxSectors = (kBlock - 0x18) / 8;

// The controller's status bytes: ST1 bit 5 and ST2 bit 5 a data CRC error,
// ST2 bit 6 the deleted-data (control) mark, ST1 and ST2 bit 0 a missing
// address mark (no data field).
constexpr std::uint8_t kSt1DataError = 0x20, kSt2DataError = 0x20, kSt2Deleted = 0x40;
constexpr std::uint8_t kSt1NoData = 0x01, kSt2NoData = 0x01;

void Put(std::vector<std::uint8_t>& out, std::size_t at, std::string_view text) {
  std::memcpy(out.data() + at, text.data(), text.size());
}

std::vector<std::uint8_t> TrackBlock(const imd::ImdTrack& t) {
  const std::string place = imd::ImdPlace(t.cylinder, t.head);
  if (t.sectors.size() > kMaxSectors)
    throw ArchiveError(place + " has " + std::to_string(t.sectors.size()) +
                       " sectors; an extended DSK track holds at most " +
                       std::to_string(kMaxSectors));
  std::vector<std::uint8_t> block(kBlock, 0);
  Put(block, 0, "Track-Info\r\n");
  block[0x10] = t.cylinder;
  block[0x11] = t.head;
  // The rate and encoding bytes that later writers of the format add.
  const std::uint8_t rate = imd::ImdModeRateCode(t.mode);
  block[0x12] = rate == 0 ? 2 : 1;
  block[0x13] = imd::ImdModeMfm(t.mode) ? 2 : 1;
  block[0x14] = t.sizeCode == imd::kImdSizeTable ? 2 : t.sizeCode;
  block[0x15] = static_cast<std::uint8_t>(t.sectors.size());
  block[0x16] = 0x4E;
  block[0x17] = 0xE5;
  for (std::size_t i = 0; i < t.sectors.size(); ++i) {
    const imd::ImdSector& s = t.sectors[i];
    std::uint8_t* e = block.data() + 0x18 + 8 * i;
    std::uint8_t n = 0;
    while (n < 7 && (128u << (n + 1)) <= s.size) ++n;
    const bool data = imd::ImdRecordHasData(s.type);
    e[0] = s.cylinder;
    e[1] = s.head;
    e[2] = s.record;
    e[3] = n;
    e[4] = !data ? kSt1NoData : imd::ImdRecordDataError(s.type) ? kSt1DataError : 0;
    e[5] = static_cast<std::uint8_t>((!data ? kSt2NoData : 0) |
                                     (data && imd::ImdRecordDataError(s.type) ? kSt2DataError : 0) |
                                     (imd::ImdRecordDeleted(s.type) ? kSt2Deleted : 0));
    const std::size_t length = data ? s.data.size() : 0;
    e[6] = static_cast<std::uint8_t>(length & 0xFF);
    e[7] = static_cast<std::uint8_t>(length >> 8);
    block.insert(block.end(), s.data.begin(), s.data.begin() + static_cast<long>(length));
  }
  block.resize((block.size() + kBlock - 1) / kBlock * kBlock, 0);
  // Each track's size is kept in one byte of 256-byte units.
  if (block.size() / kBlock > 255)
    throw ArchiveError(place + " holds more data than an extended DSK track can");
  return block;
}

}  // namespace

std::vector<std::uint8_t> SerializeEdsk(const imd::ImdFile& disk, const std::string& creator) {
  unsigned cylinders = 0, heads = 0;
  for (const imd::ImdTrack& t : disk.tracks) {
    cylinders = std::max(cylinders, unsigned{t.cylinder} + 1);
    heads = std::max(heads, unsigned{t.head} + 1);
  }
  if (cylinders == 0) throw ArchiveError("the disk has no sectors to write");
  if (cylinders * heads > kBlock - 0x34)
    throw ArchiveError("the disk has more tracks than an extended DSK file holds");
  std::vector<std::vector<std::uint8_t>> blocks(std::size_t{cylinders} * heads);
  for (const imd::ImdTrack& t : disk.tracks) {
    std::vector<std::uint8_t>& b = blocks[std::size_t{t.cylinder} * heads + t.head];
    if (!b.empty()) throw ArchiveError(imd::ImdPlace(t.cylinder, t.head) + " is there twice");
    b = TrackBlock(t);
  }
  std::vector<std::uint8_t> out(kBlock, 0);
  Put(out, 0, "EXTENDED CPC DSK File\r\nDisk-Info\r\n");
  Put(out, 0x22, std::string_view(creator).substr(0, 14));
  out[0x30] = static_cast<std::uint8_t>(cylinders);
  out[0x31] = static_cast<std::uint8_t>(heads);
  for (std::size_t i = 0; i < blocks.size(); ++i) {
    out[0x34 + i] = static_cast<std::uint8_t>(blocks[i].size() / kBlock);
    out.insert(out.end(), blocks[i].begin(), blocks[i].end());
  }
  return out;
}

}  // namespace sx::archives
