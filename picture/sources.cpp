/*
 * Builds a DiskPicture from a rescue map, an ImageDisk image or a sector-ID map, and writes a
 * picture to a PNG or SVG file. PictureOfFile reads the bytes up to a limit and chooses the parser
 * by what they hold, not by the file's name. The function for that source then fills in the
 * tracks, the title and a legend of the states the source can tell apart. WritePicture chooses its
 * format by the extension. Failures come back as an empty result or false, with a message in
 * `error`.
 */
#include "picture/sources.h"

#include <algorithm>
#include <charconv>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

#include "formats/catalog.h"
#include "picture/png_file.h"
#include "platform/file_names.h"
#include "platform/replacing_file.h"
#include "platform/whole_file.h"

namespace sx::picture {
namespace {

constexpr std::string_view kRescueMagic = "sectorix-rescue-map";
constexpr std::string_view kImdMagic = "IMD ";

// Pictures name the file without its folders.
std::string BaseName(const std::string& path) {
  return platform::PathText(platform::FsPath(path).filename());
}

std::string MapTitle(const rescue::RescueMap& map) {
  const std::string_view key = formats::FormatKey(map.formatId);
  const auto names = formats::FormatNames(map.formatId);
  // An index past the end takes the last name. The list must hold at least one, or the subtraction
  // would wrap.
  const std::string_view name = names[std::min<std::size_t>(map.nameIndex, names.size() - 1)];
  // Gives "key (name)", or the name alone for a format without a key.
  std::string title = key.empty() ? std::string(name) : std::string(key) + " (" + std::string(name) + ")";
  return title + ", " + formats::GeometryText(map.geometry);
}

CellState StateOf(const rescue::SectorEntry& e) {
  switch (e.state) {
    // A sector of a track whose whole read failed has that read and its
    // own; more than those two took retries.
    case rescue::SectorState::Good: return e.reads > 2 ? CellState::Retried : CellState::Good;
    case rescue::SectorState::Unreadable: return CellState::Unreadable;
    case rescue::SectorState::NotKept: return CellState::NotKept;
    case rescue::SectorState::NotTried: break;
  }
  // NotTried ends here, and so would a value outside the enum.
  return CellState::NotTried;
}

CellState StateOf(const imd::ImdSector& s) {
  // The test for data comes first: a record without data is Unreadable whatever its error flag
  // says.
  if (!imd::ImdRecordHasData(s.type)) return CellState::Unreadable;
  return imd::ImdRecordDataError(s.type) ? CellState::DataError : CellState::Good;
}

// The file's bytes within the most an ImageDisk file may hold (the largest
// of the three sources): a larger file or a device is not read whole.
std::optional<std::string> ReadSource(const std::string& path, std::string& error) {
  platform::Result<std::string> bytes = platform::ReadWholeFile(path, imd::kImdMaxFileBytes);
  if (bytes) return std::move(*bytes);
  error = path + (bytes.code() == platform::kFileTooLarge
                      ? ": larger than any map or ImageDisk image (over " +
                            std::to_string(imd::kImdMaxFileBytes) + " bytes)"
                      : ": cannot be read");
  return std::nullopt;
}

// ---- Sector-ID maps ---------------------------------------------------------

std::optional<unsigned> Hex(std::string_view text) {
  // Accepts upper and lower case digits but no "0x", sign or space. The whole text must be used
  // up, so "0C" gives 12, while "0G", an empty text and a number too large for unsigned give
  // nothing.
  unsigned value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value, 16);
  if (text.empty() || ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

// Empty `records` are a valid result, a position where nothing was found; a line that cannot be
// parsed gives no ScannedTrack at all.
struct ScannedTrack {
  unsigned cylinder = 0, head = 0;
  std::vector<int> records;  // in the order the head passed them
};

// "c05h01x00MFM C05 H01 R{01 02 03} N02 C05 H01 R04 N03 " or
// "c05h01 - Nothing found": the position and the sector numbers found.
std::optional<ScannedTrack> ParseScanLine(std::string_view line) {
  // The position has a fixed width and is hexadecimal: "c4Fh01" is cylinder 79, head 1. The length
  // is tested first because the fixed places are read right after it.
  if (line.size() < 6 || line[0] != 'c' || line[3] != 'h') return std::nullopt;
  const auto c = Hex(line.substr(1, 2));
  const auto h = Hex(line.substr(4, 2));
  // A floppy has two sides at the most.
  if (!c || !h || *h > 1) return std::nullopt;
  ScannedTrack t{*c, *h, {}};
  line.remove_prefix(6);
  if (line == " - Nothing found") return t;
  if (line.size() < 3 || line[0] != 'x') return std::nullopt;
  // Skips "x" and the two characters after it, which are not checked, so that the first word is
  // the encoding.
  std::istringstream in{std::string(line.substr(3))};
  std::string word;
  in >> word;  // FM or MFM
  if (word != "FM" && word != "MFM") return std::nullopt;
  bool inBraces = false;
  // Splits at spaces, so a group in braces arrives in pieces. "R{01 02 03}" comes as "R{01", "02"
  // and "03}": the first sets inBraces, the second is taken because of it, the third clears it.
  // With "R04" after that, the records are 1, 2, 3, 4.
  while (in >> word) {
    if (word.front() == 'R') {
      word.erase(0, 1);
      if (!word.empty() && word.front() == '{') {
        inBraces = true;
        word.erase(0, 1);
      }
    } else if (!inBraces) {
      continue;  // C, H and N of an item
    }
    // The word can be empty here, after a lone "R" or "R{"; Hex then refuses it and with it the
    // line.
    if (!word.empty() && word.back() == '}') {
      inBraces = false;
      word.pop_back();
    }
    const auto r = Hex(word);
    // Sector numbers are bytes, and no track holds more of them than that.
    if (!r || *r > 0xFF || t.records.size() == 0xFF) return std::nullopt;
    t.records.push_back(static_cast<int>(*r));
  }
  return t;
}

}  // namespace

DiskPicture PictureOfRescueMap(const rescue::RescueMap& map, const std::string& source) {
  DiskPicture p;
  p.title = MapTitle(map);
  p.source = "rescue map " + source;
  p.cylinders = static_cast<unsigned>(map.geometry.Cylinders.QuadPart);
  // Never 0, since the loop below divides by it.
  p.heads = std::max<unsigned>(map.geometry.TracksPerCylinder, 1);
  for (std::size_t t = 0; t < map.tracks.size(); ++t) {
    // The map lists tracks by cylinder and then by head: with two heads, track 5 is cylinder 2,
    // head 1.
    Track track{static_cast<unsigned>(t / p.heads), static_cast<unsigned>(t % p.heads), {}};
    for (const rescue::SectorEntry& e : map.tracks[t])
      track.cells.push_back({StateOf(e), -1, e.reads});
    p.tracks.push_back(std::move(track));
  }
  // The map gives no sector numbers, hence the -1 above. NotKept joins the legend only when some
  // sector is in that state.
  p.legend = {CellState::Good, CellState::Retried, CellState::Unreadable, CellState::NotTried};
  if (p.Counts()[static_cast<std::size_t>(CellState::NotKept)])
    p.legend.push_back(CellState::NotKept);
  return p;
}

DiskPicture PictureOfImd(const imd::ImdFile& file, const std::string& source) {
  DiskPicture p;
  p.source = "ImageDisk image " + source;
  std::map<std::pair<std::uint8_t, bool>, int> modes;  // rate code and MFM, by tracks
  std::set<std::uint16_t> sizes;
  std::size_t most = 0;
  for (const imd::ImdTrack& t : file.tracks) {
    // The size is the highest number seen plus one, so tracks may be absent or out of order.
    p.cylinders = std::max(p.cylinders, unsigned{t.cylinder} + 1);
    p.heads = std::max(p.heads, unsigned{t.head} + 1);
    most = std::max(most, t.sectors.size());
    ++modes[{imd::ImdModeRateCode(t.mode), imd::ImdModeMfm(t.mode)}];
    Track track{t.cylinder, t.head, {}};
    for (const imd::ImdSector& s : t.sectors) {
      // The reads stay 0, for not known.
      track.cells.push_back({StateOf(s), s.record, 0});
      sizes.insert(s.size);
    }
    p.tracks.push_back(std::move(track));
  }
  static constexpr const char* kRates[] = {"500", "300", "250"};
  // Cylinders, sides, the most sectors on a track and their size, such as "80/2/18x512"; "mixed"
  // stands in unless exactly one size occurs.
  std::string shape = std::to_string(p.cylinders) + "/" + std::to_string(p.heads) + "/" +
                      std::to_string(most) + "x" +
                      (sizes.size() == 1 ? std::to_string(*sizes.begin()) : std::string("mixed"));
  if (!modes.empty()) {
    // The mode most tracks use. On a tie max_element keeps the first, which is the lower rate
    // code, and FM before MFM at the same rate.
    const auto mode = std::max_element(modes.begin(), modes.end(), [](auto& a, auto& b) {
                        return a.second < b.second;
                      })->first;
    // The remainder keeps the index inside the three rates.
    shape += std::string(mode.second ? " MFM " : " FM ") + kRates[mode.first % 3] + " kbit/s";
  }
  p.title = "ImageDisk " + shape;
  p.legend = {CellState::Good, CellState::DataError, CellState::Unreadable};
  return p;
}

std::optional<DiskPicture> PictureOfSectorIdMap(std::string_view text, const std::string& source,
                                                std::string& error) {
  std::istringstream in{std::string(text)};
  std::string line;
  std::getline(in, line);  // the program that wrote it
  std::string driverLine;
  // The only check of the file's kind. PictureOfFile compares this message word for word to tell a
  // foreign file from a damaged map, so change both texts together.
  if (!std::getline(in, driverLine) || driverLine.rfind("Sectorix Driver", 0) != 0) {
    error = "not a sector-ID map";
    return std::nullopt;
  }
  std::getline(in, line);  // architecture, BIOS type, cylinders, heads
  // The line of each position that found the most.
  std::map<std::pair<unsigned, unsigned>, std::vector<int>> found;
  unsigned lines = 2;
  while (std::getline(in, line)) {
    ++lines;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty() || line.rfind("ERROR:", 0) == 0) continue;
    const auto t = ParseScanLine(line);
    if (!t) {
      error = "line " + std::to_string(lines + 1) + " is no track of a sector-ID map";
      return std::nullopt;
    }
    // A position may be scanned more than once. Only a longer result replaces the one kept, so of
    // two equal ones the earlier stays, and "Nothing found" never wipes out sector numbers.
    auto& records = found[{t->cylinder, t->head}];
    if (t->records.size() > records.size()) records = t->records;
  }
  DiskPicture p;
  p.source = "sector-ID map " + source;
  // The disk ends where the IDs do: the scan goes a few cylinders past it.
  for (const auto& [place, records] : found)
    if (!records.empty()) {
      // A track without IDs inside this range is still drawn, its expected sectors as missing;
      // those beyond the last cylinder with an ID are left out.
      p.cylinders = std::max(p.cylinders, place.first + 1);
      p.heads = std::max(p.heads, place.second + 1);
    }
  if (p.cylinders == 0) {
    error = "no track of the map holds a sector ID";
    return std::nullopt;
  }
  // What a track of each side should hold: the sector numbers most of its
  // tracks have.
  std::map<unsigned, std::map<std::set<int>, int>> votes;
  // Each track votes with its numbers as a set, so their order and repeats do not matter. If 78
  // tracks of a side hold 1 to 18 and two hold 1 to 17, 1 to 18 wins and those two tracks each get
  // sector 18 as missing.
  for (const auto& [place, records] : found)
    if (!records.empty() && place.first < p.cylinders)
      ++votes[place.second][std::set<int>(records.begin(), records.end())];
  std::map<unsigned, std::set<int>> expected;
  for (const auto& [head, sets] : votes)
    expected[head] = std::max_element(sets.begin(), sets.end(), [](auto& a, auto& b) {
                       return a.second < b.second;
                     })->first;
  std::size_t most = 0;
  for (unsigned c = 0; c < p.cylinders; ++c)
    for (unsigned h = 0; h < p.heads; ++h) {
      Track track{c, h, {}};
      // find, unlike [], adds no entry for a position the map does not list; such a position
      // counts as having no records.
      const auto at = found.find({c, h});
      const std::vector<int> none;
      const std::vector<int>& records = at == found.end() ? none : at->second;
      // The found sectors come first, in the scan's order, and the missing ones after them by
      // number, so a missing cell's place says nothing of where it lay. A number found twice gives
      // two cells. For a side without any ID, expected[h] is an empty set and the track has no
      // cells.
      for (const int r : records) track.cells.push_back({CellState::Good, r, 0});
      for (const int r : expected[h])
        if (std::find(records.begin(), records.end(), r) == records.end())
          track.cells.push_back({CellState::Missing, r, 0});
      most = std::max(most, track.cells.size());
      p.tracks.push_back(std::move(track));
    }
  p.title = "Sector IDs of " + std::to_string(p.cylinders) + " cylinders, " +
            std::to_string(p.heads) + (p.heads == 1 ? " side" : " sides") + ", up to " +
            std::to_string(most) + " sectors a track";
  p.legend = {CellState::Good, CellState::Missing};
  return p;
}

std::optional<DiskPicture> PictureOfFile(const std::string& path, std::string& error) {
  const auto bytes = ReadSource(path, error);
  if (!bytes) return std::nullopt;
  const std::string name = BaseName(path);
  // Must be at the very start, whereas the rescue map's mark may follow a comment.
  if (bytes->rfind(kImdMagic, 0) == 0) {
    try {
      const auto* data = reinterpret_cast<const std::uint8_t*>(bytes->data());
      return PictureOfImd(imd::ParseImd({data, bytes->size()}, path), name);
    } catch (const imd::ImdError& e) {
      // The parser was given the path, so its text is passed on as it is, without a prefix.
      error = e.what();
      return std::nullopt;
    }
  }
  // A rescue map starts with its comment, then its magic line.
  if (bytes->find(kRescueMagic) != std::string::npos &&
      bytes->find(kRescueMagic) < 1024) {
    std::string why;
    const auto map = rescue::ParseRescueMap(*bytes, why);
    if (!map) {
      error = path + ", " + why;
      return std::nullopt;
    }
    return PictureOfRescueMap(*map, name);
  }
  std::string why;
  // The last kind tried, and the one with the least to know it by. Its reason goes to `why`, so
  // that `error` can be worded by how far it got.
  if (auto p = PictureOfSectorIdMap(*bytes, name, why)) return p;
  if (why != "not a sector-ID map") {
    error = path + ": " + why;
    return std::nullopt;
  }
  error = path + ": neither a rescue map, an ImageDisk image nor a sector-ID map";
  return std::nullopt;
}

std::optional<PictureKind> PictureKindOf(std::string_view path) {
  const std::string ext = platform::PathText(platform::FsPath(path).extension());
  std::string lower;
  // "DISK.PNG" counts as ".png". The cast matters because tolower is undefined for negative values
  // other than EOF.
  for (const char c : ext) lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (lower == ".png") return PictureKind::Png;
  if (lower == ".svg") return PictureKind::Svg;
  return std::nullopt;
}

bool WritePicture(const DiskPicture& picture, const std::string& path, std::string& error) {
  // Settled before anything is drawn, so an unsuitable name costs no work and touches no file.
  const auto kind = PictureKindOf(path);
  if (!kind) {
    error = path + ": a picture is a .png or an .svg file";
    return false;
  }
  std::vector<std::uint8_t> bytes;
  if (*kind == PictureKind::Png) {
    // Empty bytes mean that libpng failed and `error` is already set. The target is replaced only
    // after encoding, so an old file there survives this.
    bytes = EncodePng(DrawPicture(picture), error);
    if (bytes.empty()) return false;
  } else {
    const std::string svg = PictureSvg(picture);
    bytes.assign(svg.begin(), svg.end());
  }
  const platform::Status done = platform::ReplaceFileWith(path, bytes);
  if (!done) error = path + ": " + done.text();
  return done.ok();
}

}  // namespace sx::picture
