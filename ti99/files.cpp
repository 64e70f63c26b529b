/*
 * Reads and changes the files of a TI disk held as a set of sectors. A lookup runs from sector 0
 * and the directory indexes through List to a descriptor, whose packed chain DataChain turns into
 * sector runs. The changing methods make their checks first and touch disk_ only afterwards, so a
 * refused call leaves the disk as it was. Put takes space by the bitmap in sector 0, which Check
 * compares with what directories and files own and MendBitmap rewrites from it. The free functions
 * at the end build a blank disk and turn file content into lines.
 */
#include "ti99/files.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <map>

#include "ti99/volume.h"

namespace sx::ti99 {
namespace {

// Descriptor fields beyond those the catalog reads.
constexpr std::size_t kFlagsAt = 12;
constexpr std::size_t kRecordsPerSectorAt = 13;
constexpr std::size_t kSectorsAt = 14;
constexpr std::size_t kEndOfFileAt = 16;
constexpr std::size_t kRecordLengthAt = 17;
constexpr std::size_t kLevel3At = 18;  // two bytes, low byte first
constexpr std::size_t kChainAt = 28;
// TI's disk controller keeps sectors 2 to 33 for descriptors.
constexpr std::uint32_t kFirstDataSector = 34;

// Copied and compared as 8 bytes, without the terminating zero. The hex escape ends before the T,
// which is no hex digit.
constexpr char kTifilesMagic[] = "\x07TIFILES";

std::string Upper(std::string_view s) {
  std::string out(s);
  // The cast to unsigned char matters: toupper is undefined for the negative values a plain char
  // can have.
  for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return out;
}

bool SameName(std::string_view a, std::string_view b) { return Upper(a) == Upper(b); }

void PutBigEndian16(Sector& s, std::size_t at, std::uint32_t value) {
  s[at] = static_cast<std::uint8_t>(value >> 8);
  s[at + 1] = static_cast<std::uint8_t>(value);
}

std::string Quoted(std::string_view s) { return "'" + std::string(s) + "'"; }

// Sectors as runs of consecutive numbers.
std::vector<Cluster> Runs(const std::vector<std::uint32_t>& sectors) {
  std::vector<Cluster> out;
  for (std::uint32_t s : sectors) {
    // Only a number that directly follows the last run extends it, so the input has to be
    // ascending to give the fewest runs: 34, 35, 36, 40 become 34 with count 3 and 40 with count
    // 1.
    if (!out.empty() && out.back().first + out.back().count == s) {
      ++out.back().count;
    } else {
      out.push_back({static_cast<std::uint16_t>(s), 1});
    }
  }
  return out;
}

// Packs each run into three bytes: 12 bits of first unit, then 12 bits of the file-relative number
// of the run's last sector. The second field is cumulative, not a length. With one sector a unit,
// runs of 3 from 34 and 2 from 50 have the offsets 2 and 4 and are stored as 22 20 00 and 32 40 00
// in hex. DataChain is the inverse.
void WriteChain(Sector& descriptor, const std::vector<Cluster>& clusters, std::uint32_t au) {
  std::fill(descriptor.begin() + kChainAt, descriptor.end(), 0);
  std::uint32_t end = 0;
  for (std::size_t i = 0; i < clusters.size(); ++i) {
    end += clusters[i].count;
    const std::uint32_t offset = end - 1;  // the file's last sector in this run
    const std::size_t at = kChainAt + 3 * i;
    // The chain counts in allocation units, so a run must begin on a unit boundary or the
    // remainder is lost. Put's runs do, since it fills each unit from its first sector.
    const std::uint32_t first = clusters[i].first / au;
    descriptor[at] = static_cast<std::uint8_t>(first);
    descriptor[at + 1] = static_cast<std::uint8_t>(((first >> 8) & 0x0F) | ((offset & 0x0F) << 4));
    descriptor[at + 2] = static_cast<std::uint8_t>(offset >> 4);
  }
}

char Shown(std::uint8_t c) { return c >= 0x20 && c < 0x7F ? static_cast<char>(c) : '.'; }

std::string TextOf(std::span<const std::uint8_t> bytes) {
  std::string out;
  for (std::uint8_t c : bytes) out += Shown(c);
  return out;
}

// Internal and program files drop out here even with a record length of 80, because their type
// bits are set.
bool IsDisplay80(const FileDescriptor& f) {
  const std::uint8_t type = f.flags & kTypeMask;
  return (type == 0x00 || type == kFlagVariable) && f.recordLength == 80;
}

}  // namespace

// The result is the reason for a refusal, and an empty string means the name can be used. Blanks
// are refused because StoredName pads with them and ShownName strips them.
std::string NameProblem(std::string_view name) {
  const std::string shown = Quoted(name);
  if (name.empty()) return "a TI file name cannot be empty";
  if (name.size() > kNameBytes) return shown + " is longer than the 10 characters a TI name holds";
  for (unsigned char c : name) {
    if (c == '.') return shown + " holds a period, which TI keeps for subdirectories";
    if (c <= 0x20 || c >= 0x7F) return shown + " holds a blank or a character TI cannot hold";
  }
  return {};
}

// Names on the disk are compared in this padded form, so "LOAD" has to become "LOAD" and six
// blanks before it can equal a stored name.
std::string StoredName(std::string_view name) {
  std::string out(name.substr(0, kNameBytes));
  out.resize(kNameBytes, ' ');
  return out;
}

std::string ShownName(std::string_view stored) {
  std::string out(stored);
  // For a name of blanks only the search gives npos, and npos + 1 wraps to 0, so the whole string
  // is erased.
  out.erase(out.find_last_not_of(' ') + 1);
  return out;
}

// Unpacks the chain into sector runs, turning units into sectors and cumulative offsets into
// counts. Offsets 2 and 4 give counts of 3 and 2. It stops once the runs cover the descriptor's
// sector count, so a file without data has no runs; a damaged chain may cover fewer, which
// ReadData checks.
std::vector<Cluster> DataChain(const Sector& d, std::int32_t auSectors) {
  std::vector<Cluster> out;
  const std::uint32_t sectors = BigEndian16(d, kSectorsAt);
  std::uint32_t have = 0;
  for (std::size_t i = 0; i < kMaxClusters && have < sectors; ++i) {
    const std::size_t at = kChainAt + 3 * i;
    const std::uint32_t first = d[at] | ((d[at + 1] & 0x0Fu) << 8);
    const std::uint32_t offset = (d[at + 1] >> 4) | (std::uint32_t{d[at + 2]} << 4);
    if (offset + 1 <= have) break;  // an entry that ends before the last: the chain's end
    out.push_back({static_cast<std::uint16_t>(first * static_cast<std::uint32_t>(auSectors)),
                   static_cast<std::uint16_t>(offset + 1 - have)});
    have = offset + 1;
  }
  return out;
}

std::vector<TiFiles::Directory> TiFiles::Directories() const {
  // The root directory is the entry with the empty name, its index in sector 1. The other methods
  // tell it from a subdirectory by that name.
  std::vector<Directory> out{{"", 1}};
  for (const SubdirectoryEntry& d : Subdirectories(disk_.Get(0)))
    if (d.indexSector < disk_.Count()) out.push_back({ShownName(d.name), d.indexSector});
  return out;
}

std::vector<FileEntry> TiFiles::List() const {
  std::vector<FileEntry> out;
  for (const Directory& dir : Directories()) {
    // Guards the root entry too, which Directories adds without looking at the disk's size.
    if (dir.index >= disk_.Count()) continue;
    for (std::uint16_t sector : DirectoryEntries(disk_.Get(dir.index))) {
      // An index entry that points past the disk is passed over, so such a file is not listed and
      // cannot be found by path.
      if (sector >= disk_.Count()) continue;
      FileEntry e;
      e.indexSector = dir.index;
      e.descriptorSector = sector;
      e.descriptor = DecodeFileDescriptor(disk_.Get(sector));
      // A root file shows as "FILE", one in a subdirectory as "SUB.FILE", the form that
      // DirectoryOf splits again.
      e.path = (dir.name.empty() ? "" : dir.name + ".") + ShownName(e.descriptor.name);
      out.push_back(std::move(e));
    }
  }
  return out;
}

std::optional<TiFiles::Directory> TiFiles::DirectoryOf(std::string_view path,
                                                       std::string& name) const {
  // Splits at the first period only. In "A.B.C" the name becomes "B.C", which NameProblem then
  // refuses, so paths go one level deep.
  const auto dot = path.find('.');
  if (dot == std::string_view::npos) {
    name = std::string(path);
    return Directory{"", 1};
  }
  name = std::string(path.substr(dot + 1));
  const std::string_view dirName = path.substr(0, dot);
  // The root's empty name is skipped, or a path such as ".X" would match it.
  for (const Directory& d : Directories())
    if (!d.name.empty() && SameName(d.name, dirName)) return d;
  return std::nullopt;
}

std::optional<FileEntry> TiFiles::Find(std::string_view path) const {
  const std::vector<FileEntry> files = List();
  for (const FileEntry& f : files)
    if (f.path == path) return f;
  // A name as typed in another case, when only one file has it.
  std::optional<FileEntry> found;
  for (const FileEntry& f : files) {
    if (!SameName(f.path, path)) continue;
    // A second match makes the name ambiguous: with "Abc" and "abc" on the disk, "ABC" finds
    // neither.
    if (found) return std::nullopt;
    found = f;
  }
  return found;
}

FileResult TiFiles::Located(std::string_view path, FileEntry& file) const {
  std::optional<FileEntry> f = Find(path);
  if (!f) return FileResult::Refused("the disk has no file " + Quoted(path));
  file = *f;
  return {};
}

// The gate for Remove and Rename. Protect goes through Located instead, since otherwise a
// protected file could never be unprotected.
FileResult TiFiles::Writable(std::string_view path, FileEntry& file) const {
  if (FileResult r = Located(path, file); !r) return r;
  if (file.descriptor.flags & kFlagProtected)
    return FileResult::Refused(Quoted(file.path) + " is protected; unprotect it first");
  return {};
}

// Gathers whole sectors in file order, without cutting the last one at the end-of-file offset.
// After a refusal the buffer may hold part of the file, so callers must look at the result first.
FileResult TiFiles::ReadData(const FileEntry& file, std::vector<std::uint8_t>& data) const {
  data.clear();
  const Sector& d = disk_.Get(file.descriptorSector);
  for (const Cluster& c : DataChain(d, UnitSectors())) {
    for (std::uint32_t s = c.first; s < std::uint32_t{c.first} + c.count; ++s) {
      if (s >= disk_.Count())
        return FileResult::Refused(Quoted(file.path) + " names sector " + std::to_string(s) +
                                   ", past the disk's end");
      const Sector& sector = disk_.Get(s);
      data.insert(data.end(), sector.begin(), sector.end());
    }
  }
  if (data.size() != std::size_t{file.descriptor.allocatedSectors} * kSectorBytes)
    return FileResult::Refused("the sector chain of " + Quoted(file.path) +
                               " is shorter than its descriptor says");
  return {};
}

FileResult TiFiles::Get(std::string_view path, std::vector<std::uint8_t>& tifiles) const {
  FileEntry file;
  if (FileResult r = Located(path, file); !r) return r;
  std::vector<std::uint8_t> data;
  if (FileResult r = ReadData(file, data); !r) return r;
  const Sector& d = disk_.Get(file.descriptorSector);
  // The header starts as zeros, so the bytes from 16 on stay zero; the data follows as whole
  // sectors.
  tifiles.assign(kTifilesHeaderBytes, 0);
  std::memcpy(tifiles.data(), kTifilesMagic, 8);
  tifiles[8] = d[kSectorsAt];
  tifiles[9] = d[kSectorsAt + 1];
  tifiles[10] = d[kFlagsAt];
  tifiles[11] = d[kRecordsPerSectorAt];
  tifiles[12] = d[kEndOfFileAt];
  tifiles[13] = d[kRecordLengthAt];
  // The descriptor keeps the count low byte first, TIFILES high byte first.
  tifiles[14] = d[kLevel3At + 1];
  tifiles[15] = d[kLevel3At];
  tifiles.insert(tifiles.end(), data.begin(), data.end());
  return {};
}

std::int32_t TiFiles::UnitSectors() const {
  return AllocationUnitSectors(static_cast<std::int32_t>(disk_.Count()));
}

// The number of units rounds up, so a last unit that is only partly on the disk counts: 721
// sectors at 2 a unit make 361. The bitmap's number of bits is the upper limit, which keeps
// UnitUsed and MarkUnit inside it when their callers stay below Units.
std::uint32_t TiFiles::Units() const {
  const auto au = static_cast<std::uint32_t>(UnitSectors());
  const auto bitmap = static_cast<std::uint32_t>(
      BitmapBytes(static_cast<std::int32_t>(disk_.Count()), UnitSectors()));
  return std::min((disk_.Count() + au - 1) / au, 8 * bitmap);
}

// Eight units share a byte, the lowest unit in the lowest bit: unit 34 is bit 2 of the bitmap's
// byte 4. A set bit means used.
bool TiFiles::UnitUsed(std::uint32_t unit) const {
  return disk_.Get(0)[kBitmapAt + unit / 8] & (1u << (unit % 8));
}

void TiFiles::MarkUnit(std::uint32_t unit, bool used) {
  std::uint8_t& byte = disk_.Change(0)[kBitmapAt + unit / 8];
  const auto bit = static_cast<std::uint8_t>(1u << (unit % 8));
  byte = used ? (byte | bit) : (byte & ~bit);
}

// Marks the whole unit around each sector, and several sectors of one unit just repeat the same
// bit. Sectors past the disk or the bitmap are skipped, so a damaged chain cannot write outside
// the bitmap.
void TiFiles::MarkSectors(const std::vector<std::uint32_t>& sectors, bool used) {
  const auto au = static_cast<std::uint32_t>(UnitSectors());
  for (std::uint32_t s : sectors)
    if (s < disk_.Count() && s / au < Units()) MarkUnit(s / au, used);
}

// The descriptor comes first, then the data in file order. Numbers past the disk's end are kept,
// because Check reports them; other callers have to filter.
std::vector<std::uint32_t> TiFiles::SectorsOf(const FileEntry& file) const {
  std::vector<std::uint32_t> out{file.descriptorSector};
  for (const Cluster& c : DataChain(disk_.Get(file.descriptorSector), UnitSectors()))
    for (std::uint32_t s = c.first; s < std::uint32_t{c.first} + c.count; ++s) out.push_back(s);
  return out;
}

// Free units from sector 34 up, then those from sector 2 up.
std::vector<std::uint32_t> TiFiles::FreeUnits() const {
  const auto au = static_cast<std::uint32_t>(UnitSectors());
  std::vector<std::uint32_t> high, low;
  for (std::uint32_t u = 0; u < Units(); ++u) {
    // Sectors 0 and 1 hold the volume header and the root index, so their units are left out even
    // if the bitmap shows them free: units 0 and 1 at one sector a unit, unit 0 alone at larger
    // units.
    if (UnitUsed(u) || u * au < 2) continue;
    (u * au >= kFirstDataSector ? high : low).push_back(u);
  }
  high.insert(high.end(), low.begin(), low.end());
  return high;
}

void TiFiles::WriteIndex(std::uint16_t index, const std::vector<std::uint16_t>& entries) {
  Sector& s = disk_.Change(index);
  // Clearing first leaves zeros after the last entry, so a shorter list leaves no old entries
  // behind.
  s.fill(0);
  for (std::size_t i = 0; i < entries.size(); ++i) PutBigEndian16(s, 2 * i, entries[i]);
}

// Sorts by the stored names, comparing bytes, so capitals come before small letters. It reads both
// the index and the names from the disk, so a caller has to write its changes there first. Entries
// past the disk count as an empty name and move to the front.
std::vector<std::uint16_t> TiFiles::SortedIndex(std::uint16_t index) const {
  std::vector<std::uint16_t> entries = DirectoryEntries(disk_.Get(index));
  std::stable_sort(entries.begin(), entries.end(), [&](std::uint16_t a, std::uint16_t b) {
    const auto name = [&](std::uint16_t s) {
      return s < disk_.Count() ? DecodeFileDescriptor(disk_.Get(s)).name : std::string();
    };
    return name(a) < name(b);
  });
  return entries;
}

// Adds a TIFILES file in two stages: everything that can refuse comes first, then the descriptor,
// data, bitmap and index are written. An existing file is never replaced; the caller has to remove
// it before.
FileResult TiFiles::Put(std::string_view path, std::span<const std::uint8_t> tifiles) {
  if (tifiles.size() < kTifilesHeaderBytes || std::memcmp(tifiles.data(), kTifilesMagic, 8) != 0)
    return FileResult::Refused("the file is not a TIFILES file (no TIFILES header)");
  std::string name;
  const std::optional<Directory> dir = DirectoryOf(path, name);
  if (!dir) return FileResult::Refused("the disk has no subdirectory for " + Quoted(path));
  if (std::string why = NameProblem(name); !why.empty()) return FileResult::Refused(why);
  for (std::uint16_t s : DirectoryEntries(disk_.Get(dir->index)))
    if (s < disk_.Count() && DecodeFileDescriptor(disk_.Get(s)).name == StoredName(name))
      return FileResult::Refused("the disk already has a file " + Quoted(path));
  const std::vector<std::uint16_t> entries = DirectoryEntries(disk_.Get(dir->index));
  if (entries.size() >= kMaxDirectoryFiles)
    return FileResult::Refused("the directory already holds the 127 files it can");

  // The count is high byte first. For 3 sectors the data must be longer than 512 bytes; a shorter
  // last sector is filled up with zeros when it is written.
  const std::uint32_t sectors = (std::uint32_t{tifiles[8]} << 8) | tifiles[9];
  // Some tools leave the last sector short; less than that is a cut file.
  if (sectors > 0 && tifiles.size() - kTifilesHeaderBytes <= (sectors - 1) * kSectorBytes)
    return FileResult::Refused("the TIFILES file ends before the " + std::to_string(sectors) +
                               " sectors its header names");
  const auto au = static_cast<std::uint32_t>(UnitSectors());
  // One unit for the descriptor and the data rounded up to whole units: 5 sectors at 2 a unit need
  // 1 + 3 = 4 units.
  const std::uint32_t unitsNeeded = 1 + (sectors + au - 1) / au;
  std::vector<std::uint32_t> free = FreeUnits();
  if (free.size() < unitsNeeded)
    return FileResult::Refused("the disk is full: " + Quoted(path) + " needs " +
                               std::to_string(unitsNeeded * au) + " sectors, " +
                               std::to_string(free.size() * au) + " are free");
  // The descriptor in the first free unit below the data, else the first free.
  auto fdrUnit = std::find_if(free.begin(), free.end(),
                              [&](std::uint32_t u) { return u * au < kFirstDataSector; });
  if (fdrUnit == free.end()) fdrUnit = free.begin();
  // Read the unit before the erase, which invalidates the iterator. Taking it off the list keeps
  // the data from being laid over the descriptor.
  const std::uint32_t descriptor = *fdrUnit * au;
  free.erase(fdrUnit);
  std::vector<std::uint32_t> data;
  for (std::size_t i = 0; data.size() < sectors; ++i)
    for (std::uint32_t s = free[i] * au; s < (free[i] + 1) * au && s < disk_.Count() && data.size() < sectors; ++s)
      data.push_back(s);
  if (data.size() < sectors)
    return FileResult::Refused("the disk is full: " + Quoted(path) + " does not fit");
  // Ascending order lets Runs join neighbours, even where low units were taken after high ones.
  // The sort has to come before the data is written, as the file's sector i goes to data[i] and
  // the chain must name the same order.
  std::sort(data.begin(), data.end());
  const std::vector<Cluster> chain = Runs(data);
  if (chain.size() > kMaxClusters)
    return FileResult::Refused("the free sectors are too scattered for " + Quoted(path) +
                               ": it would need " + std::to_string(chain.size()) +
                               " pieces, a descriptor holds " + std::to_string(kMaxClusters));

  // From here on nothing refuses. The descriptor is cleared first so that no bytes of an earlier
  // use remain in the fields not set below.
  Sector& d = disk_.Change(descriptor);
  d.fill(0);
  const std::string stored = StoredName(name);
  std::copy(stored.begin(), stored.end(), d.begin());
  d[kFlagsAt] = tifiles[10];
  d[kRecordsPerSectorAt] = tifiles[11];
  PutBigEndian16(d, kSectorsAt, sectors);
  d[kEndOfFileAt] = tifiles[12];
  d[kRecordLengthAt] = tifiles[13];
  // The two count bytes change places, the reverse of what Get does.
  d[kLevel3At] = tifiles[15];
  d[kLevel3At + 1] = tifiles[14];
  WriteChain(d, chain, au);
  for (std::size_t i = 0; i < data.size(); ++i) {
    Sector& s = disk_.Change(data[i]);
    s.fill(0);
    const std::size_t at = kTifilesHeaderBytes + i * kSectorBytes;
    if (at < tifiles.size())
      std::copy_n(tifiles.begin() + static_cast<std::ptrdiff_t>(at),
                  std::min(kSectorBytes, tifiles.size() - at), s.begin());
  }
  std::vector<std::uint32_t> used{descriptor};
  used.insert(used.end(), data.begin(), data.end());
  MarkSectors(used, true);
  std::vector<std::uint16_t> index = entries;
  index.push_back(static_cast<std::uint16_t>(descriptor));
  // SortedIndex reads the index back from the disk, so the new entry has to be written unsorted
  // before it can be sorted in. The descriptor already holds its name by now.
  WriteIndex(dir->index, index);
  WriteIndex(dir->index, SortedIndex(dir->index));
  return {};
}

// Frees the file's units and takes its entry out of the index. The bytes of the descriptor and
// data sectors stay until something else uses them, and the remaining entries keep their order, so
// no sort is needed.
FileResult TiFiles::Remove(std::string_view path) {
  FileEntry file;
  if (FileResult r = Writable(path, file); !r) return r;
  MarkSectors(SectorsOf(file), false);
  std::vector<std::uint16_t> entries = DirectoryEntries(disk_.Get(file.indexSector));
  std::erase(entries, file.descriptorSector);
  WriteIndex(file.indexSector, entries);
  return {};
}

// The new name is a bare name without a directory, since NameProblem refuses periods; the file
// stays where it is. Its own entry is left out of the search for duplicates, so renaming a file to
// its present name succeeds.
FileResult TiFiles::Rename(std::string_view path, std::string_view newName) {
  FileEntry file;
  if (FileResult r = Writable(path, file); !r) return r;
  if (std::string why = NameProblem(newName); !why.empty()) return FileResult::Refused(why);
  for (std::uint16_t s : DirectoryEntries(disk_.Get(file.indexSector)))
    if (s != file.descriptorSector && s < disk_.Count() &&
        DecodeFileDescriptor(disk_.Get(s)).name == StoredName(newName))
      return FileResult::Refused("the disk already has a file " + Quoted(newName) + " there");
  const std::string stored = StoredName(newName);
  std::copy(stored.begin(), stored.end(), disk_.Change(file.descriptorSector).begin());
  // The index is kept in name order, so it is sorted again, after the new name is in the
  // descriptor.
  WriteIndex(file.indexSector, SortedIndex(file.indexSector));
  return {};
}

FileResult TiFiles::Protect(std::string_view path, bool on) {
  FileEntry file;
  if (FileResult r = Located(path, file); !r) return r;
  std::uint8_t& flags = disk_.Change(file.descriptorSector)[kFlagsAt];
  // Only the protection bit changes; the type bits share this byte and must survive.
  flags = on ? (flags | kFlagProtected) : (flags & ~kFlagProtected);
  return {};
}

FileResult TiFiles::RenameDisk(std::string_view newName) {
  if (std::string why = NameProblem(newName); !why.empty()) return FileResult::Refused(why);
  // The disk's name fills the first 10 bytes of sector 0, padded like a file name; the rest of the
  // header is left alone.
  const std::string stored = StoredName(newName);
  std::copy(stored.begin(), stored.end(), disk_.Change(0).begin());
  return {};
}

// Counts the owners of each sector, then compares the owned units with the bitmap. The comparison
// is by unit, and a unit is reported by its first sector: unit 20 at 2 sectors a unit appears as
// 40. Nothing on the disk is changed.
CheckReport TiFiles::Check() const {
  CheckReport report;
  const auto au = static_cast<std::uint32_t>(UnitSectors());
  // Sectors 0 and 1 start with one owner each, so a file that claims one of them shows up as
  // sharing it.
  std::map<std::uint32_t, int> owners{{0, 1}, {1, 1}};
  for (const Directory& d : Directories())
    if (d.index != 1) ++owners[d.index];
  for (const FileEntry& f : List()) {
    bool beyond = false;
    for (std::uint32_t s : SectorsOf(f)) {
      if (s >= disk_.Count()) {
        beyond = true;
        continue;
      }
      // Testing for exactly 2 reports a sector once, however many more files claim it.
      if (++owners[s] == 2) report.sharedTwice.push_back(s);
    }
    if (beyond) report.beyondDisk.push_back(f.path);
  }
  std::vector<bool> ownedUnit(Units(), false);
  for (const auto& [sector, count] : owners)
    if (sector / au < Units()) ownedUnit[sector / au] = true;
  for (std::uint32_t u = 0; u < Units(); ++u) {
    if (UnitUsed(u) && !ownedUnit[u]) report.unowned.push_back(u * au);
    if (!UnitUsed(u) && ownedUnit[u]) report.unmarked.push_back(u * au);
  }
  // Sectors were found in the order of the files, so the list has to be put in number order.
  std::sort(report.sharedTwice.begin(), report.sharedTwice.end());
  return report;
}

// Works out ownership as Check does, but without counting, then sets or clears the bits that
// differ. Units that nothing owns become free, so space marked as used for any other reason is
// given back.
void TiFiles::MendBitmap() {
  const auto au = static_cast<std::uint32_t>(UnitSectors());
  std::vector<bool> owned(Units(), false);
  const auto own = [&](std::uint32_t s) {
    if (s < disk_.Count() && s / au < Units()) owned[s / au] = true;
  };
  own(0);
  own(1);
  for (const Directory& d : Directories()) own(d.index);
  for (const FileEntry& f : List())
    for (std::uint32_t s : SectorsOf(f)) own(s);
  for (std::uint32_t u = 0; u < Units(); ++u)
    if (UnitUsed(u) != owned[u]) MarkUnit(u, owned[u]);
}

Disk BlankDisk(const std::string& name, std::int32_t tracks, std::int32_t sides,
               std::int32_t sectorsPerTrack, std::int32_t density) {
  // 40 tracks, 2 sides and 9 sectors make 720 sectors. The product must be at least 2, since
  // sectors 0 and 1 are written without a check.
  const auto total = static_cast<std::size_t>(tracks * sides * sectorsPerTrack);
  Sector fill;
  fill.fill(0xE5);
  std::vector<Sector> sectors(total, fill);
  sectors[0] = BuildVolumeHeader(name, tracks, sides, sectorsPerTrack, density);
  // An index of zeros is a directory without files; the fill byte would read as entries.
  sectors[1].fill(0);
  return Disk(std::move(sectors));
}

std::vector<std::string> HexLines(std::span<const std::uint8_t> bytes, std::uint32_t firstOffset) {
  std::vector<std::string> out;
  for (std::size_t at = 0; at < bytes.size(); at += 16) {
    const std::span<const std::uint8_t> row = bytes.subspan(at, std::min<std::size_t>(16, bytes.size() - at));
    char head[16];
    std::snprintf(head, sizeof head, "%04X:", static_cast<unsigned>(firstOffset + at));
    std::string line = head;
    for (std::size_t i = 0; i < 16; ++i) {
      char hex[4];
      // Past the end of a short row blanks take the place of the digits, so the text column stays
      // aligned: a row of 4 bytes gets 12 blank cells.
      std::snprintf(hex, sizeof hex, " %02X", i < row.size() ? row[i] : 0);
      line += i < row.size() ? hex : "   ";
    }
    out.push_back(line + "  " + TextOf(row));
  }
  return out;
}

std::vector<std::string> TextLines(const FileDescriptor& file, const Sector& descriptor,
                                   std::span<const std::uint8_t> data) {
  std::vector<std::string> out;
  if (file.flags & kFlagVariable) {
    // Each sector: records of a length byte and the text, 0xFF after the last.
    for (std::size_t s = 0; s + kSectorBytes <= data.size(); s += kSectorBytes) {
      std::size_t at = s;
      while (at < s + kSectorBytes && data[at] != 0xFF) {
        // The length is cut at the sector's end, so a damaged length byte cannot run into the next
        // sector. The bytes 5, HELLO, 3, ABC, 0xFF give two lines, with the position going from 0
        // to 6 to 10.
        const std::size_t length = std::min<std::size_t>(data[at], s + kSectorBytes - at - 1);
        out.push_back(TextOf(data.subspan(at + 1, length)));
        at += 1 + length;
      }
    }
    return out;
  }
  const std::size_t length = file.recordLength;
  // Fixed records do not cross sectors: a length of 80 gives 3 a sector and leaves 16 bytes over.
  // A length of 0 gives 0 here, which keeps the loop below from dividing by it.
  const std::size_t perSector = length ? kSectorBytes / length : 0;
  // Fixed records: the record count is kept low byte first.
  std::size_t records = descriptor[kLevel3At] | (std::size_t{descriptor[kLevel3At + 1]} << 8);
  // Without a stored count, every record place in the data is shown.
  if (records == 0) records = perSector * (data.size() / kSectorBytes);
  for (std::size_t r = 0; r < records && perSector; ++r) {
    // At 3 records of 80 bytes a sector, record 4 lies at 1 * 256 + 1 * 80 = 336.
    const std::size_t at = (r / perSector) * kSectorBytes + (r % perSector) * length;
    if (at + length > data.size()) break;
    std::string line = TextOf(data.subspan(at, length));
    line.erase(line.find_last_not_of(' ') + 1);
    out.push_back(line);
  }
  return out;
}

std::vector<std::string> ContentLines(const FileDescriptor& file, const Sector& descriptor,
                                      std::span<const std::uint8_t> data) {
  // Display files with 80-byte records are shown as text, all others as a hex dump, whose offsets
  // count from the start of the data.
  if (IsDisplay80(file)) return TextLines(file, descriptor, data);
  return HexLines(data);
}

}  // namespace sx::ti99
