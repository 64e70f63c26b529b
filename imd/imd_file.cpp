/*
 * Turns the bytes of an ImageDisk file into an ImdFile and back, refusing with an ImdError
 * whatever breaks the format's limits. ParseImd walks the bytes once through a Reader, whose
 * position carries the offset named in errors, and hands back tracks in file order. On the way out
 * an ImdWriter needs Header first and then Track for each track, appending to the caller's buffer;
 * SerializeImd does this for a file held whole. Both directions count sector data through a
 * DataBudget and apply the same limits.
 */
#include "imd/imd_file.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <set>
#include <utility>


namespace sx::imd {
namespace {

constexpr std::uint8_t kEndOfComment = 0x1A;
constexpr std::uint8_t kCylinderMapFlag = 0x80;
constexpr std::uint8_t kHeadMapFlag = 0x40;
constexpr std::uint8_t kSizeTable = kImdSizeTable;

// An offset of npos means that no place in the file is known: "a.imd: what" instead of "a.imd,
// byte 12: what".
std::string Describe(const std::string& file, std::size_t offset, const std::string& what) {
  if (offset == std::string::npos) return file + ": " + what;
  return file + ", byte " + std::to_string(offset) + ": " + what;
}

// Reads the file front to back; every shortfall names where it happened.
class Reader {
 public:
  // The name is kept by reference and the bytes as a view, so both must outlive the reader.
  Reader(std::span<const std::uint8_t> bytes, const std::string& name)
      : bytes_(bytes), name_(name) {}

  std::size_t Pos() const { return pos_; }
  bool AtEnd() const { return pos_ >= bytes_.size(); }
  // Does not check its argument: pos must not exceed the file's length, because Take subtracts it
  // from that length without a sign.
  void Seek(std::size_t pos) { pos_ = pos; }

  std::span<const std::uint8_t> Take(std::size_t n, const char* what) {
    // Comparing with what is left, rather than adding n to pos_, cannot overflow, and it relies on
    // pos_ never passing the end. Nothing is consumed when this throws, so the error names the
    // start of the item that was cut short.
    if (bytes_.size() - pos_ < n) {
      throw ImdError(name_, pos_,
                     std::string("file ends inside the ") + what + " (" + std::to_string(n) +
                         " bytes needed, " + std::to_string(bytes_.size() - pos_) + " left)");
    }
    auto out = bytes_.subspan(pos_, n);
    pos_ += n;
    return out;
  }
  std::uint8_t Byte(const char* what) { return Take(1, what)[0]; }

  [[noreturn]] void Fail(std::size_t at, const std::string& what) const {
    throw ImdError(name_, at, what);
  }

 private:
  std::span<const std::uint8_t> bytes_;
  const std::string& name_;
  std::size_t pos_ = 0;
};

// Sector data counted per track and in all, so that compressed records
// cannot claim more than a disk holds.
class DataBudget {
 public:
  DataBudget() = default;
  // Starts from the bytes that earlier tracks used, so that a budget made anew for each track
  // still limits the whole medium.
  explicit DataBudget(std::size_t medium) : medium_(medium) {}
  std::size_t Medium() const { return medium_; }
  void StartTrack() { track_ = 0; }
  // Why `size` more bytes at `where` are too many; empty when they fit.
  std::string Take(std::size_t size, const std::string& where) {
    // Both totals rise before the test, so a refused size stays counted; callers give up at the
    // first non-empty answer.
    track_ += size;
    medium_ += size;
    if (track_ > kImdMaxTrackBytes)
      return where + " holds more than " + std::to_string(kImdMaxTrackBytes) +
             " bytes of sector data, more than a track can";
    if (medium_ > kImdMaxMediumBytes)
      return "the sectors hold more than " + std::to_string(kImdMaxMediumBytes) +
             " bytes of data, more than a floppy disk can";
    return {};
  }

 private:
  std::size_t track_ = 0;
  std::size_t medium_ = 0;
};

std::string SectorTooLarge(std::size_t size) {
  return "sector size " + std::to_string(size) + " is larger than the " +
         std::to_string(kImdMaxSectorBytes) + " bytes a controller writes";
}

void Put16(std::vector<std::uint8_t>& out, std::uint16_t v) {
  out.push_back(static_cast<std::uint8_t>(v & 0xFF));
  out.push_back(static_cast<std::uint8_t>(v >> 8));
}

}  // namespace

std::string ImdPlace(unsigned cylinder, unsigned head) {
  return "cylinder " + std::to_string(cylinder) + " head " + std::to_string(head);
}

// Every byte the same as the one before it; one memcmp, since the writer
// asks this of every sector of a disk.
bool ImdCompressible(std::span<const std::uint8_t> data) {
  // The test for empty must come first, since size() - 1 would wrap round to a huge length. A
  // single byte compares nothing and so counts as compressible.
  return !data.empty() && std::memcmp(data.data(), data.data() + 1, data.size() - 1) == 0;
}

ImdError::ImdError(const std::string& file, std::size_t offset, const std::string& what)
    : std::runtime_error(Describe(file, offset, what)), file_(file), offset_(offset) {}

ImdError::ImdError(const std::string& file, const std::string& what)
    : ImdError(file, std::string::npos, what) {}

bool ImdRecordHasData(ImdRecord r) { return r != ImdRecord::Unavailable; }
bool ImdRecordCompressed(ImdRecord r) {
  // The compressed types are the even ones, 2, 4, 6 and 8, each one above its plain form; 0 is
  // even too but carries no data.
  const auto v = static_cast<unsigned>(r);
  return v != 0 && v % 2 == 0;
}
bool ImdRecordDeleted(ImdRecord r) {
  switch (r) {
    case ImdRecord::Deleted:
    case ImdRecord::DeletedCompressed:
    case ImdRecord::DeletedError:
    case ImdRecord::DeletedErrorCompressed: return true;
    default: return false;
  }
}
bool ImdRecordDataError(ImdRecord r) { return static_cast<unsigned>(r) >= 5; }

ImdRecord ImdRecordFor(bool deleted, bool dataError, bool compressed) {
  // The result is always 1 to 8: a deleted sector with a data error, compressed, gives 7 + 1 = 8.
  // The record type for no data must be chosen by the caller.
  unsigned base = 1;  // normal
  if (deleted && dataError) base = 7;
  else if (dataError) base = 5;
  else if (deleted) base = 3;
  return static_cast<ImdRecord>(base + (compressed ? 1 : 0));
}

std::uint8_t ImdModeOf(std::uint8_t rateCode, bool mfm) {
  // MFM modes follow the three others, so rate code 2 with MFM gives 5. The rate code must be 0 to
  // 2 for the result to be a mode that ParseImd accepts.
  return static_cast<std::uint8_t>(rateCode + (mfm ? 3 : 0));
}

ImdFile ParseImd(std::span<const std::uint8_t> bytes, const std::string& name) {
  ImdFile file;
  Reader in(bytes, name);

  static constexpr char kMagic[] = {'I', 'M', 'D', ' '};
  // The length is tested first because std::equal would otherwise read past the end of a shorter
  // file.
  if (bytes.size() < sizeof kMagic || !std::equal(std::begin(kMagic), std::end(kMagic), bytes.begin()))
    in.Fail(0, "not an ImageDisk file (it does not begin with \"IMD \")");
  const auto eoc = std::find(bytes.begin(), bytes.end(), kEndOfComment);
  if (eoc == bytes.end())
    in.Fail(bytes.size(), "file ends inside the header (no 0x1A after the comment)");
  const std::size_t headerEnd = static_cast<std::size_t>(eoc - bytes.begin());

  // The signature line ends at CR or LF; the comment is what follows the
  // line break, up to the 0x1A.
  std::size_t lineEnd = 0;
  while (lineEnd < headerEnd && bytes[lineEnd] != '\r' && bytes[lineEnd] != '\n') ++lineEnd;
  file.signature.assign(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(lineEnd));
  std::size_t commentStart = lineEnd;
  // At most one CR and one LF are skipped, so a blank line that opens the comment stays part of
  // it: after the signature, CR LF CR LF "abc" leaves CR LF "abc".
  if (commentStart < headerEnd && bytes[commentStart] == '\r') ++commentStart;
  if (commentStart < headerEnd && bytes[commentStart] == '\n') ++commentStart;
  file.comment.assign(bytes.begin() + static_cast<std::ptrdiff_t>(commentStart),
                      bytes.begin() + static_cast<std::ptrdiff_t>(headerEnd));
  // The 0x1A was found inside the file, so this is at most the file's length, as Reader requires.
  // A file that ends here has no tracks and is accepted.
  in.Seek(headerEnd + 1);

  std::set<std::pair<unsigned, unsigned>> seen;
  DataBudget budget;
  while (!in.AtEnd()) {
    const std::size_t at = in.Pos();
    const auto head5 = in.Take(5, "track header");
    ImdTrack t;
    t.mode = head5[0];
    t.cylinder = head5[1];
    const std::uint8_t headByte = head5[2];
    const std::uint8_t count = head5[3];
    t.sizeCode = head5[4];
    if (t.mode > 5) in.Fail(at, "track mode " + std::to_string(t.mode) + " is not 0 to 5");
    // One byte holds the head in its low six bits and two flags above: 0x81 is head 1 with a
    // cylinder map and no head map.
    t.head = headByte & 0x3F;
    t.cylinderMap = (headByte & kCylinderMapFlag) != 0;
    t.headMap = (headByte & kHeadMapFlag) != 0;
    if (t.head > 1) in.Fail(at + 2, "head " + std::to_string(t.head) + " is not 0 or 1");
    if (t.sizeCode > 6 && t.sizeCode != kSizeTable)
      in.Fail(at + 4, "sector size code " + std::to_string(t.sizeCode) + " is not 0 to 6 or 0xFF");
    // Tracks are told apart by the cylinder and head of their header, not by the IDs in the sector
    // maps.
    if (!seen.insert({t.cylinder, t.head}).second)
      in.Fail(at, "second track record for " + ImdPlace(t.cylinder, t.head));

    // The maps and the size table follow the header in this fixed order, and each Take moves the
    // position on, so these reads cannot be reordered.
    const auto numbers = in.Take(count, "sector numbering map");
    std::span<const std::uint8_t> cylinders, heads;
    if (t.cylinderMap) cylinders = in.Take(count, "sector cylinder map");
    if (t.headMap) heads = in.Take(count, "sector head map");
    // Code 2 gives 128 << 2 = 512 bytes. For the size table code, the mask keeps the shift within
    // range and the value is a placeholder that the table replaces below.
    std::vector<std::uint16_t> sizes(count, static_cast<std::uint16_t>(128u << (t.sizeCode & 7)));
    if (t.sizeCode == kSizeTable) {
      const std::size_t tableAt = in.Pos();
      const auto table = in.Take(2u * count, "sector size table");
      for (unsigned i = 0; i < count; ++i) {
        // Low byte first: the bytes 0x00 0x02 make 512.
        sizes[i] = static_cast<std::uint16_t>(table[2 * i] | (table[2 * i + 1] << 8));
        if (sizes[i] == 0) in.Fail(tableAt + 2 * i, "sector size 0 in the size table");
        if (sizes[i] > kImdMaxSectorBytes) in.Fail(tableAt + 2 * i, SectorTooLarge(sizes[i]));
      }
    }

    budget.StartTrack();
    t.sectors.resize(count);
    for (unsigned i = 0; i < count; ++i) {
      ImdSector& s = t.sectors[i];
      s.record = numbers[i];
      s.cylinder = t.cylinderMap ? cylinders[i] : t.cylinder;
      s.head = t.headMap ? heads[i] : t.head;
      s.size = sizes[i];
      const std::size_t recordAt = in.Pos();
      const std::uint8_t type = in.Byte("sector data record");
      if (type > 8)
        in.Fail(recordAt, "sector data record type " + std::to_string(type) + " is not 0 to 8");
      s.type = static_cast<ImdRecord>(type);
      // An unavailable sector is its type byte alone; it keeps its IDs and size, while its data
      // stays empty.
      if (!ImdRecordHasData(s.type)) continue;
      // Charged before any data is stored and at full size, since a compressed record of one byte
      // can expand to a whole sector.
      if (auto why = budget.Take(s.size, ImdPlace(t.cylinder, t.head)); !why.empty())
        in.Fail(recordAt, why);
      if (ImdRecordCompressed(s.type)) {
        s.data.assign(s.size, in.Byte("compressed sector data"));
      } else {
        const auto data = in.Take(s.size, "sector data");
        s.data.assign(data.begin(), data.end());
      }
    }
    file.tracks.push_back(std::move(t));
  }
  return file;
}

ImdWriter::ImdWriter(std::string name) : name_(std::move(name)) {}

void ImdWriter::Header(const ImdFile& file, std::vector<std::uint8_t>& out) const {
  auto holdsBreak = [](const std::string& s) {
    return s.find(static_cast<char>(kEndOfComment)) != std::string::npos;
  };
  if (holdsBreak(file.signature) || file.signature.find_first_of("\r\n") != std::string::npos)
    throw ImdError(name_, "the signature line holds a line break or 0x1A");
  if (holdsBreak(file.comment)) throw ImdError(name_, "the comment holds the byte 0x1A");

  out.insert(out.end(), file.signature.begin(), file.signature.end());
  // Both characters are needed: the reader skips one CR and one LF, so after a lone CR it would
  // swallow an LF that opens the comment.
  out.push_back('\r');
  out.push_back('\n');
  out.insert(out.end(), file.comment.begin(), file.comment.end());
  out.push_back(kEndOfComment);
}

// Checks the whole track before appending its first byte, so a track refused here leaves both the
// buffer and the running total as they were.
void ImdWriter::Track(const ImdTrack& t, std::vector<std::uint8_t>& out) {
  const std::string& name = name_;
  DataBudget budget(mediumBytes_);
  const std::string where = ImdPlace(t.cylinder, t.head);
  budget.StartTrack();
  if (t.mode > 5) throw ImdError(name, where + ": mode " + std::to_string(t.mode) + " is not 0 to 5");
  if (t.head > 1) throw ImdError(name, where + ": head is not 0 or 1");
  // The sector count is stored in one byte.
  if (t.sectors.size() > 255) throw ImdError(name, where + ": more than 255 sectors");
  if (t.sizeCode > 6 && t.sizeCode != kSizeTable)
    throw ImdError(name, where + ": size code " + std::to_string(t.sizeCode) + " is not 0 to 6 or 0xFF");
  const std::uint16_t uniformSize = static_cast<std::uint16_t>(128u << (t.sizeCode & 7));
  for (const ImdSector& s : t.sectors) {
    const std::string sector = where + " sector " + std::to_string(s.record);
    if (static_cast<unsigned>(s.type) > 8) throw ImdError(name, sector + ": bad record type");
    // Without a size table the track's code alone decides the size, and the sector's own size
    // field is not consulted.
    const std::size_t size = t.sizeCode == kSizeTable ? s.size : uniformSize;
    if (t.sizeCode == kSizeTable && s.size == 0) throw ImdError(name, sector + ": size 0");
    if (size > kImdMaxSectorBytes) throw ImdError(name, sector + ": " + SectorTooLarge(size));
    // A record stores no length, so data of another length would shift everything the reader takes
    // after it.
    if (ImdRecordHasData(s.type) && s.data.size() != size)
      throw ImdError(name, sector + ": " + std::to_string(s.data.size()) + " data bytes for a " +
                               std::to_string(size) + "-byte sector");
    if (ImdRecordHasData(s.type))
      if (auto why = budget.Take(size, where); !why.empty()) throw ImdError(name, why);
    // Just the first byte of a compressed record is written; differing bytes would be lost.
    if (ImdRecordCompressed(s.type) && !ImdCompressible(s.data))
      throw ImdError(name, sector + ": a compressed record needs data of one byte value");
    // Without a map the reader gives each sector the track's own cylinder, so a different ID could
    // not be read back.
    if (!t.cylinderMap && s.cylinder != t.cylinder)
      throw ImdError(name, sector + ": cylinder ID differs from the track but no cylinder map");
    if (!t.headMap && s.head != t.head)
      throw ImdError(name, sector + ": head ID differs from the track but no head map");
  }

  out.push_back(t.mode);
  out.push_back(t.cylinder);
  // The head was checked to be 0 or 1, so it cannot touch the flag bits; head 1 with both maps
  // gives 0xC1.
  out.push_back(static_cast<std::uint8_t>(t.head | (t.cylinderMap ? kCylinderMapFlag : 0) |
                                          (t.headMap ? kHeadMapFlag : 0)));
  out.push_back(static_cast<std::uint8_t>(t.sectors.size()));
  out.push_back(t.sizeCode);
  for (const ImdSector& s : t.sectors) out.push_back(s.record);
  if (t.cylinderMap)
    for (const ImdSector& s : t.sectors) out.push_back(s.cylinder);
  if (t.headMap)
    for (const ImdSector& s : t.sectors) out.push_back(s.head);
  if (t.sizeCode == kSizeTable)
    for (const ImdSector& s : t.sectors) Put16(out, s.size);
  for (const ImdSector& s : t.sectors) {
    out.push_back(static_cast<std::uint8_t>(s.type));
    if (!ImdRecordHasData(s.type)) continue;
    if (ImdRecordCompressed(s.type)) out.push_back(s.data[0]);
    else out.insert(out.end(), s.data.begin(), s.data.end());
  }
  // Kept for the next track, and reached when this one has been written whole.
  mediumBytes_ = budget.Medium();
}

// One writer serves all tracks, so the medium limit applies to their sum. A refusal throws, and no
// partial file is returned.
std::vector<std::uint8_t> SerializeImd(const ImdFile& file, const std::string& name) {
  ImdWriter writer(name);
  std::vector<std::uint8_t> out;
  writer.Header(file, out);
  for (const ImdTrack& t : file.tracks) writer.Track(t, out);
  return out;
}

std::string ImdDateText(std::time_t when) {
  std::tm tm{};
#ifdef _WIN32
  localtime_s(&tm, &when);
#else
  localtime_r(&when, &tm);
#endif
  char text[48];
  // Local time, day before month. The month counts from 0 and the year from 1900, so day 5, month
  // 0, year 100 begins "05/01/2000".
  std::snprintf(text, sizeof text, "%02d/%02d/%04d %02d:%02d:%02d", tm.tm_mday, tm.tm_mon + 1,
                tm.tm_year + 1900, tm.tm_hour, tm.tm_min, tm.tm_sec);
  return text;
}

// Begins with the "IMD " that ParseImd looks for and holds no line break, so Header accepts it.
std::string ImdSignature(std::time_t when) { return "IMD 1.18: " + ImdDateText(when); }

bool IsImdPath(std::string_view path) {
  if (path.size() < 4) return false;
  std::string ext(path.substr(path.size() - 4));
  // Folds ASCII letters without the locale: 'I' is 73, and 73 + 32 is 'i'.
  for (char& c : ext) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
  return ext == ".imd";
}

}  // namespace sx::imd
