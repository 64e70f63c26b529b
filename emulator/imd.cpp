#include "emulator/imd.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <set>
#include <utility>

#include "emulator/media_file.h"

namespace sx::emulator {
namespace {

constexpr std::uint8_t kEndOfComment = 0x1A;
constexpr std::uint8_t kCylinderMapFlag = 0x80;
constexpr std::uint8_t kHeadMapFlag = 0x40;
constexpr std::uint8_t kSizeTable = 0xFF;

std::string Describe(const std::string& file, std::size_t offset, const std::string& what) {
  if (offset == std::string::npos) return file + ": " + what;
  return file + ", byte " + std::to_string(offset) + ": " + what;
}

std::string Place(unsigned cylinder, unsigned head) {
  return "cylinder " + std::to_string(cylinder) + " head " + std::to_string(head);
}

// Reads the file front to back; every shortfall names where it happened.
class Reader {
 public:
  Reader(std::span<const std::uint8_t> bytes, const std::string& name)
      : bytes_(bytes), name_(name) {}

  std::size_t Pos() const { return pos_; }
  bool AtEnd() const { return pos_ >= bytes_.size(); }
  void Seek(std::size_t pos) { pos_ = pos; }

  std::span<const std::uint8_t> Take(std::size_t n, const char* what) {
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

bool Uniform(const std::vector<std::uint8_t>& data) {
  return !data.empty() &&
         std::all_of(data.begin(), data.end(), [&](std::uint8_t b) { return b == data[0]; });
}

void Put16(std::vector<std::uint8_t>& out, std::uint16_t v) {
  out.push_back(static_cast<std::uint8_t>(v & 0xFF));
  out.push_back(static_cast<std::uint8_t>(v >> 8));
}

}  // namespace

ImdError::ImdError(const std::string& file, std::size_t offset, const std::string& what)
    : std::runtime_error(Describe(file, offset, what)), file_(file), offset_(offset) {}

ImdError::ImdError(const std::string& file, const std::string& what)
    : ImdError(file, std::string::npos, what) {}

bool ImdRecordHasData(ImdRecord r) { return r != ImdRecord::Unavailable; }
bool ImdRecordCompressed(ImdRecord r) {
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
  unsigned base = 1;  // normal
  if (deleted && dataError) base = 7;
  else if (dataError) base = 5;
  else if (deleted) base = 3;
  return static_cast<ImdRecord>(base + (compressed ? 1 : 0));
}

ImdFile ParseImd(std::span<const std::uint8_t> bytes, const std::string& name) {
  ImdFile file;
  Reader in(bytes, name);

  static constexpr char kMagic[] = {'I', 'M', 'D', ' '};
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
  if (commentStart < headerEnd && bytes[commentStart] == '\r') ++commentStart;
  if (commentStart < headerEnd && bytes[commentStart] == '\n') ++commentStart;
  file.comment.assign(bytes.begin() + static_cast<std::ptrdiff_t>(commentStart),
                      bytes.begin() + static_cast<std::ptrdiff_t>(headerEnd));
  in.Seek(headerEnd + 1);

  std::set<std::pair<unsigned, unsigned>> seen;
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
    t.head = headByte & 0x3F;
    t.cylinderMap = (headByte & kCylinderMapFlag) != 0;
    t.headMap = (headByte & kHeadMapFlag) != 0;
    if (t.head > 1) in.Fail(at + 2, "head " + std::to_string(t.head) + " is not 0 or 1");
    if (t.sizeCode > 6 && t.sizeCode != kSizeTable)
      in.Fail(at + 4, "sector size code " + std::to_string(t.sizeCode) + " is not 0 to 6 or 0xFF");
    if (!seen.insert({t.cylinder, t.head}).second)
      in.Fail(at, "second track record for " + Place(t.cylinder, t.head));

    const auto numbers = in.Take(count, "sector numbering map");
    std::span<const std::uint8_t> cylinders, heads;
    if (t.cylinderMap) cylinders = in.Take(count, "sector cylinder map");
    if (t.headMap) heads = in.Take(count, "sector head map");
    std::vector<std::uint16_t> sizes(count, static_cast<std::uint16_t>(128u << (t.sizeCode & 7)));
    if (t.sizeCode == kSizeTable) {
      const std::size_t tableAt = in.Pos();
      const auto table = in.Take(2u * count, "sector size table");
      for (unsigned i = 0; i < count; ++i) {
        sizes[i] = static_cast<std::uint16_t>(table[2 * i] | (table[2 * i + 1] << 8));
        if (sizes[i] == 0) in.Fail(tableAt + 2 * i, "sector size 0 in the size table");
      }
    }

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
      if (!ImdRecordHasData(s.type)) continue;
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

std::vector<std::uint8_t> SerializeImd(const ImdFile& file, const std::string& name) {
  auto holdsBreak = [](const std::string& s) {
    return s.find(static_cast<char>(kEndOfComment)) != std::string::npos;
  };
  if (holdsBreak(file.signature) || file.signature.find_first_of("\r\n") != std::string::npos)
    throw ImdError(name, "the signature line holds a line break or 0x1A");
  if (holdsBreak(file.comment)) throw ImdError(name, "the comment holds the byte 0x1A");

  std::vector<std::uint8_t> out(file.signature.begin(), file.signature.end());
  out.push_back('\r');
  out.push_back('\n');
  out.insert(out.end(), file.comment.begin(), file.comment.end());
  out.push_back(kEndOfComment);

  for (const ImdTrack& t : file.tracks) {
    const std::string where = Place(t.cylinder, t.head);
    if (t.mode > 5) throw ImdError(name, where + ": mode " + std::to_string(t.mode) + " is not 0 to 5");
    if (t.head > 1) throw ImdError(name, where + ": head is not 0 or 1");
    if (t.sectors.size() > 255) throw ImdError(name, where + ": more than 255 sectors");
    if (t.sizeCode > 6 && t.sizeCode != kSizeTable)
      throw ImdError(name, where + ": size code " + std::to_string(t.sizeCode) + " is not 0 to 6 or 0xFF");
    const std::uint16_t uniformSize = static_cast<std::uint16_t>(128u << (t.sizeCode & 7));
    for (const ImdSector& s : t.sectors) {
      const std::string sector = where + " sector " + std::to_string(s.record);
      if (static_cast<unsigned>(s.type) > 8) throw ImdError(name, sector + ": bad record type");
      const std::size_t size = t.sizeCode == kSizeTable ? s.size : uniformSize;
      if (t.sizeCode == kSizeTable && s.size == 0) throw ImdError(name, sector + ": size 0");
      if (ImdRecordHasData(s.type) && s.data.size() != size)
        throw ImdError(name, sector + ": " + std::to_string(s.data.size()) + " data bytes for a " +
                                 std::to_string(size) + "-byte sector");
      if (ImdRecordCompressed(s.type) && !Uniform(s.data))
        throw ImdError(name, sector + ": a compressed record needs data of one byte value");
      if (!t.cylinderMap && s.cylinder != t.cylinder)
        throw ImdError(name, sector + ": cylinder ID differs from the track but no cylinder map");
      if (!t.headMap && s.head != t.head)
        throw ImdError(name, sector + ": head ID differs from the track but no head map");
    }

    out.push_back(t.mode);
    out.push_back(t.cylinder);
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
  }
  return out;
}

std::string ImdSignature(std::time_t when) {
  std::tm tm{};
  localtime_r(&when, &tm);
  char text[64];
  std::snprintf(text, sizeof text, "IMD 1.18: %02d/%02d/%04d %02d:%02d:%02d", tm.tm_mday,
                tm.tm_mon + 1, tm.tm_year + 1900, tm.tm_hour, tm.tm_min, tm.tm_sec);
  return text;
}

Medium MediumFromImd(const ImdFile& file) {
  Medium m;
  m.comment = file.comment;
  for (const ImdTrack& it : file.tracks) {
    Track t;
    t.cylinder = it.cylinder;
    t.head = it.head;
    t.encoding = it.mode >= 3 ? Encoding::MFM : Encoding::FM;
    switch (it.mode % 3) {
      case 0: t.rate = DataRate::k500; break;
      case 1: t.rate = DataRate::k300; break;
      default: t.rate = DataRate::k250; break;
    }
    for (const ImdSector& is : it.sectors) {
      Sector s;
      s.cylinder = is.cylinder;
      s.head = is.head;
      s.record = is.record;
      if (it.sizeCode != kSizeTable) {
        s.sizeCode = it.sizeCode;
      } else {
        // The file keeps sizes, not N: take the code of that size, or the
        // largest one it holds.
        std::uint8_t n = 0;
        while (n < 7 && (128u << (n + 1)) <= is.size) ++n;
        s.sizeCode = n;
      }
      s.data = is.data;
      s.deleted = ImdRecordDeleted(is.type);
      if (!ImdRecordHasData(is.type)) s.fault = SectorFault::Missing;
      else if (ImdRecordDataError(is.type)) s.fault = SectorFault::DataError;
      t.sectors.push_back(std::move(s));
    }
    m.tracks.push_back(std::move(t));
  }
  // ImageDisk records logical cylinders; a disk of 40-odd is one a 48 tpi
  // drive wrote, which an 80-track drive reads double-stepped.
  const std::uint16_t cylinders = m.Cylinders();
  m.wideTracks = cylinders > 0 && cylinders <= 42;
  return m;
}

ImdFile ImdFromMedium(const Medium& medium, const std::string& signature, const std::string& name) {
  ImdFile file;
  file.signature = signature;
  file.comment = medium.comment;

  std::vector<const Track*> tracks;
  for (const Track& t : medium.tracks)
    if (!t.Blank()) tracks.push_back(&t);
  std::stable_sort(tracks.begin(), tracks.end(), [](const Track* a, const Track* b) {
    return std::pair(a->cylinder, a->head) < std::pair(b->cylinder, b->head);
  });

  for (const Track* t : tracks) {
    const std::string where = Place(t->cylinder, t->head);
    if (t->cylinder > 255) throw ImdError(name, where + ": cylinder beyond 255");
    if (t->head > 1) throw ImdError(name, where + ": head is not 0 or 1");
    if (t->sectors.size() > 255) throw ImdError(name, where + ": more than 255 sectors");
    ImdTrack it;
    it.cylinder = static_cast<std::uint8_t>(t->cylinder);
    it.head = t->head;
    unsigned rateIndex = 0;
    switch (t->rate) {
      case DataRate::k500: rateIndex = 0; break;
      case DataRate::k300: rateIndex = 1; break;
      case DataRate::k250: rateIndex = 2; break;
      default: throw ImdError(name, where + ": ImageDisk cannot record 1 Mbit/s tracks");
    }
    if (t->encoding == Encoding::GCR) throw ImdError(name, where + ": ImageDisk cannot record GCR");
    it.mode = static_cast<std::uint8_t>(rateIndex + (t->encoding == Encoding::MFM ? 3 : 0));

    // One size code for the track when every sector has it and no data
    // field is longer; otherwise a size per sector.
    const std::uint8_t n0 = t->sectors.front().sizeCode;
    const bool uniform = n0 <= 6 && std::all_of(t->sectors.begin(), t->sectors.end(), [&](const Sector& s) {
      return s.sizeCode == n0 && s.data.size() <= s.SizeFromCode();
    });
    it.sizeCode = uniform ? n0 : kSizeTable;

    for (const Sector& s : t->sectors) {
      ImdSector is;
      is.record = s.record;
      is.cylinder = s.cylinder;
      is.head = s.head;
      const std::size_t size = std::max(s.SizeFromCode(), s.data.size());
      if (size > 0xFFFF) throw ImdError(name, where + ": sector longer than 65535 bytes");
      is.size = static_cast<std::uint16_t>(size);
      if (s.fault == SectorFault::Missing) {
        is.type = ImdRecord::Unavailable;
      } else {
        // A short data field reads back padded with zero bytes; store it
        // that way.
        is.data = s.data;
        is.data.resize(size, 0);
        is.type = ImdRecordFor(s.deleted, s.fault == SectorFault::DataError, Uniform(is.data));
      }
      it.cylinderMap |= is.cylinder != it.cylinder;
      it.headMap |= is.head != it.head;
      it.sectors.push_back(std::move(is));
    }
    file.tracks.push_back(std::move(it));
  }
  return file;
}

Medium LoadImd(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw ImdError(path, std::strerror(errno));
  std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) throw ImdError(path, "read failed");
  return MediumFromImd(ParseImd(bytes, path));
}

void SaveImd(const Medium& medium, const std::string& path) {
  const std::vector<std::uint8_t> bytes =
      SerializeImd(ImdFromMedium(medium, ImdSignature(std::time(nullptr)), path), path);
  std::string error;
  if (!WriteFileAtomically(path, bytes.data(), bytes.size(), &error)) {
    // The helper's text already begins with the path.
    const std::string prefix = path + ": ";
    if (error.rfind(prefix, 0) == 0) error.erase(0, prefix.size());
    throw ImdError(path, error.empty() ? "write failed" : error);
  }
}

}  // namespace sx::emulator
