/*
 * Builds the rows and texts of a format list from the geometries a drive reports, and decides
 * which formats need a notice before use. QueryDriveFormats fetches the geometries,
 * AddDriveEntries pairs each with its catalog names, and NameFilter then picks rows by searching
 * their finished text. The size functions build on one another, from track to cylinder to total,
 * and feed the descriptions. Apart from the drive query, everything works on its arguments and
 * constant tables.
 */
#include "formats/catalog.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstring>
#include <new>

#include "driver/client.h"
#include "formats/ids.h"

namespace sx::formats {
namespace {

// The TI-99/4A high-density formats need deleted data marks that only the
// Corvane controller driver writes.
constexpr std::array<std::uint32_t, 6> kTiHighDensity = {
    kTiSsHd40, kTiSsHd40Dbl, kTiDsHd40, kTiDsHd40Dbl, kTiSsHd80, kTiDsHd80,
};

constexpr FormatNotice kTrsdosNotice = {
    "Format Requires Corvane",
    "To use this format you MUST HAVE THE Corvane DRIVER INSTALLED.\n\n"
    "The Corvane driver replaces the \"Floppy disk controller\" on your system.\n\n"
    "THE PC HARDWARE CANNOT WRITE AN IDENTICAL COPY OF THIS FORMAT.\n\n"
    "• Original equipment may not be able to read this format without modification.\n"
    "• The PC will use a DDAM of 0xF8 on track 17.\n"
    "• The PC will use a DAM of 0xFB on all other tracks.\n"
    "• The original format used a DDAM of 0xFA.\n",
};

constexpr FormatNotice kDdamNotice = {
    "Format Requires Corvane",
    "To use this format you MUST HAVE THE Corvane DRIVER INSTALLED.\n\n"
    "The Corvane driver replaces the \"Floppy disk controller\" on your system.\n\n"
    "YOUR PC HARDWARE MUST SUPPORT DDAMs FOR THIS FORMAT TO WORK.\n",
};

// The text after the first blank is searched for in the row text as it stands, so an item's
// spelling and case must match the catalog names. Keep the array size in step with the list: a
// missing entry would be an empty item, which filters nothing.
constexpr std::array<std::string_view, 29> kFilterItems = {
    "all",
    "only TI-99/4A",
    "only Ensoniq",
    "only E-mu",
    "only Tandy",
    "only Atari",
    "only COMX",
    "only DOS",
    "only FLEX",
    "only Acorn",
    "only BBC",
    "only Osbourne",
    "only HP",
    "only Balzer",
    "only Sinclair",
    "only Amstrad",
    "only Spectrum",
    "only RadioShack",
    "only CoCo",
    "only Tatung",
    "only Gravograph",
    "only ABB/Asea",
    "only Didaktik",
    "only OS-9",
    "only Apple",
    "only Roland",
    "only AKAI",
    "only Korg",
    "only Robot",
};

bool Contains(std::span<const std::uint32_t> ids, std::uint32_t id) {
  return std::find(ids.begin(), ids.end(), id) != ids.end();
}

}  // namespace

bool HasExplicitSectorOrder(std::uint32_t identifier) { return identifier == driver::kSectorListFormat; }


// The result points at a constant that lives as long as the program, so callers need not copy or
// free it.
const FormatNotice* FormatNoticeFor(std::uint32_t identifier) {
  if (identifier == kTrsdos23) return &kTrsdosNotice;
  if (Contains(kTiHighDensity, identifier)) return &kDdamNotice;
  return nullptr;
}

std::uint32_t BytesPerTrack(const DISK_GEOMETRY& g) { return g.SectorsPerTrack * g.BytesPerSector; }

std::uint32_t TrackCount(const DISK_GEOMETRY& g) {
  // Multiplied in 64 bits and then cut to 32; 80 cylinders with 2 heads give 160 tracks.
  return static_cast<std::uint32_t>(static_cast<std::uint64_t>(g.Cylinders.QuadPart) *
                                    g.TracksPerCylinder);
}

std::uint64_t BytesPerCylinder(const DISK_GEOMETRY& g) {
  // Widened before the heads are multiplied in, though the track size itself is already a 32-bit
  // product. For 80/2/18x512 a track is 9216 bytes, a cylinder 18432 and the disk 1474560.
  return std::uint64_t{BytesPerTrack(g)} * g.TracksPerCylinder;
}

std::uint64_t TotalBytes(const DISK_GEOMETRY& g) {
  return BytesPerCylinder(g) * static_cast<std::uint64_t>(g.Cylinders.QuadPart);
}

std::string GeometryText(const DISK_GEOMETRY& g) {
  return std::to_string(static_cast<std::uint64_t>(g.Cylinders.QuadPart)) + "/" +
         std::to_string(g.TracksPerCylinder) + "/" + std::to_string(g.SectorsPerTrack) + "x" +
         std::to_string(g.BytesPerSector);
}

namespace {

// A number that is the whole of `text`: decimal, or hexadecimal after "0x".
std::optional<std::uint32_t> GeometryNumber(std::string_view text) {
  int base = 10;
  // from_chars does not accept a "0x" prefix, so it is removed here. A bare "0x" is too short for
  // this branch and fails below, where decimal parsing stops at the x.
  if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
    text.remove_prefix(2);
    base = 16;
  }
  std::uint32_t value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value, base);
  // Checking the end pointer rejects trailing characters such as "18k". A minus sign or a value
  // beyond 32 bits is refused through the error code.
  if (text.empty() || ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

}  // namespace

std::optional<DISK_GEOMETRY> ParseGeometryText(std::string_view text) {
  const auto slash1 = text.find('/');
  // A missing separator is passed along as npos, so one test below catches them all. Searching
  // from npos + 1 would wrap to 0 and start again at the front. In "80/2/18x512" the separators
  // are found at 2, 4 and 7.
  const auto slash2 = slash1 == std::string_view::npos ? slash1 : text.find('/', slash1 + 1);
  const auto x = slash2 == std::string_view::npos ? slash2 : text.find('x', slash2 + 1);
  if (x == std::string_view::npos) return std::nullopt;
  const auto c = GeometryNumber(text.substr(0, slash1));
  const auto h = GeometryNumber(text.substr(slash1 + 1, slash2 - slash1 - 1));
  const auto s = GeometryNumber(text.substr(slash2 + 1, x - slash2 - 1));
  const auto b = GeometryNumber(text.substr(x + 1));
  // The four presence checks come first, since the range checks dereference the optionals. At the
  // upper limits a track is 255 * 16384 = 4177920 bytes, well within 32 bits.
  if (!c || !h || !s || !b || *c == 0 || *c > 255 || *h == 0 || *h > 2 || *s == 0 || *s > 255 ||
      *b == 0 || *b > 16384)
    return std::nullopt;
  DISK_GEOMETRY g{};
  g.Cylinders.QuadPart = *c;
  g.TracksPerCylinder = *h;
  g.SectorsPerTrack = *s;
  g.BytesPerSector = *b;
  return g;
}

std::string SizeText(std::uint64_t bytes) {
  constexpr std::uint64_t kKilo = 1024;
  constexpr std::uint64_t kGiga = std::uint64_t{1} << 30;
  constexpr std::uint64_t kTera = std::uint64_t{1} << 40;
  if (bytes < kKilo) return std::to_string(bytes) + " bytes";

  double value = 0;
  const char* unit = "";
  // Each unit runs up to 1024 times the next one, which keeps floppy sizes in kB: 1474560 bytes
  // read "1440kB", not "1.40625MB". Exactly 2^30 bytes become "1024MB" and 2^40 become "1024GB".
  if (bytes < kGiga) {
    value = static_cast<double>(bytes) / 1024.0;
    unit = "kB";
  } else if (bytes < kTera) {
    value = static_cast<double>(bytes) / 1048576.0;
    unit = "MB";
  } else {
    value = static_cast<double>(bytes) / 1073741824.0;
    unit = "GB";
  }
  // Shortest general form with six significant digits, as %g prints it, but
  // independent of the locale.
  char digits[32];
  const auto result =
      std::to_chars(digits, digits + sizeof digits, value, std::chars_format::general, 6);
  // to_chars writes no terminating zero, so the string is built from the two pointers. Six
  // significant digits, even with an exponent, fit easily in the 32 bytes.
  return std::string(digits, result.ptr) + unit;
}

std::string FormatDescription(const DISK_GEOMETRY& g, std::string_view name) {
  if (name.empty()) return {};
  std::string text = GeometryText(g);
  text += " (";
  text += name;
  text += ")";
  // The total is 0 as soon as one of the four geometry numbers is 0, as in a record that carries
  // no real shape.
  const std::uint64_t total = TotalBytes(g);
  if (total != 0) {
    text += " ";
    text += SizeText(total);
  } else {
    text += " (Unknown size)";
  }
  return text;
}

std::string FormatDescriptionAt(const DISK_GEOMETRY& g, std::size_t nameIndex) {
  const auto names = FormatNames(g.MediaType);
  // The index may come from a stored selection, so it is checked against the names the identifier
  // has now.
  if (nameIndex >= names.size()) return {};
  return FormatDescription(g, names[nameIndex]);
}

std::vector<DISK_GEOMETRY> QueryDriveFormats(const std::string& devicePath,
                                             std::uint32_t clientTag) {
  // The driver lists its extended formats only to a client holding extended access.
  driver::Client drive(devicePath);
  // This object must stay alive until MediaTypes() has returned. Locals are destroyed in reverse
  // order, so the query client goes first, then the extended access, then the client it was taken
  // on.
  driver::ExtendedAccess extended(drive, clientTag);
  driver::Client query(devicePath);
  if (!query.Open(driver::OpenMode::Query)) return {};
  return query.MediaTypes();
}

// Appends without clearing, so several sources can share one list. A geometry with an identifier
// the catalog does not know still gets a row, named "Unknown".
std::size_t AddDriveEntries(FormatList& list, std::span<const DISK_GEOMETRY> geometries) {
  std::size_t added = 0;
  for (const DISK_GEOMETRY& g : geometries) {
    const auto names = FormatNames(g.MediaType);
    for (std::size_t i = 0; i < names.size(); ++i) {
      // The row owns its text and a copy of the geometry, so the caller's span may go away
      // afterwards. The index i is what leads back to this name among several for the same
      // identifier.
      list.push_back({FormatDescription(g, names[i]), g.MediaType, static_cast<std::uint32_t>(i), g});
      ++added;
    }
  }
  return added;
}

std::size_t AddNameOnlyEntries(FormatList& list, std::uint32_t identifier) {
  const auto names = FormatNames(identifier);
  for (std::size_t i = 0; i < names.size(); ++i) {
    list.push_back({std::string(names[i]), identifier, static_cast<std::uint32_t>(i), std::nullopt});
  }
  return names.size();
}

std::span<const std::string_view> NameFilter::Items() { return kFilterItems; }

NameFilter::NameFilter(std::string_view item) {
  const auto blank = item.find(' ');
  // "only DOS" leaves "DOS", and any later blanks remain part of the word. Without a blank word_
  // stays empty, which Keeps() treats as a match for everything.
  if (blank != std::string_view::npos) word_ = item.substr(blank + 1);
}

bool NameFilter::Keeps(std::string_view rowText) const {
  // The whole row is searched, geometry and size included, and the word may sit inside a longer
  // one.
  return word_.empty() || rowText.find(word_) != std::string_view::npos;
}

// A const pointer at namespace scope is local to its source file by default; the extern
// declaration in the header is what lets other files link to it.
const char* const kFormatConfirmText =
    "This will physically format the disk to the selected format.\n"
    "This will NOT write the filing system to this disk, i.e. catalogues,\n"
    "FAT tables, boot sectors etc.\n"
    "\n"
    "After formatting, you must use Sectorix to write a disk image of the\n"
    "correct format to this disk to use it with a filing system such as DOS,\n"
    "Acorn DFS/ADFS, Atari ST, CP/M, Amstrad DOS, or Spectrum MGT.\n"
    "Use the Internet if you have problems finding images.\n"
    "\n"
    "WARNING: Formatting will erase ALL data on this disk.\n"
    "To format the disk, click OK. To quit, click CANCEL.";

}  // namespace sx::formats
