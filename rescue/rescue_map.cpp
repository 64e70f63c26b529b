/*
 * Turns a rescue map into text and back, loads and saves it, and judges whether a map fits a disk.
 * RescueMapText and ParseRescueMap are two sides of one format: a word with the version, the lines
 * for format, geometry and layout, then a line per track and a sum for each track with good
 * sectors, so a change to one needs the other. LoadRescueMap reads a long file within a bound
 * worked out from the geometry it names, and then parses it. SectorSum is shared with the rescue,
 * which XORs its values into a track's sum.
 */
#include "rescue/rescue_map.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <sstream>

#include "formats/catalog.h"
#include "platform/floppy_driver.h"
#include "platform/file_names.h"
#include "platform/replacing_file.h"

namespace sx::rescue {
namespace {

constexpr std::string_view kMagicWord = "sectorix-rescue-map";

// The parser skips lines that start with #, so this wording can change without touching the
// format.
constexpr std::string_view kPreamble =
    "# Sectorix rescue map. One line per disk track: cylinder/head, then one\n"
    "# field per sector in the order the driver numbers them: + read good,\n"
    "# - unreadable, ? not tried yet, . not kept by the layout; each followed\n"
    "# by the number of reads that reached for it so far. Then one \"sum\" line\n"
    "# per track with sectors read good: the checksum of the image's bytes of them.\n";

// What the header of a map may take before its geometry, and the slack a
// map may carry beyond its own lines (comments someone added).
constexpr std::uint64_t kHeaderBytes = 64 * 1024;
constexpr std::uint64_t kSlackBytes = 64 * 1024;

std::string TrackName(std::size_t t, std::uint32_t heads) {
  return std::to_string(t / heads) + "/" + std::to_string(t % heads);
}

std::string SumText(std::uint64_t sum) {
  // Sixteen digits and the closing zero. ParseSum insists on the sixteen, so the leading zeros
  // matter.
  char text[17];
  std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(sum));
  return text;
}

std::optional<std::uint64_t> ParseSum(std::string_view text) {
  std::uint64_t value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value, 16);
  // from_chars stops at the first character it cannot use, so the test of end refuses trailing
  // text, and a 0x in front as well.
  if (text.size() != 16 || ec != std::errc() || end != text.data() + text.size())
    return std::nullopt;
  return value;
}

// A number of the text, all of it: decimal, or hexadecimal after "0x".
template <typename T>
std::optional<T> Number(std::string_view text) {
  int base = 10;
  if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
    text.remove_prefix(2);
    base = 16;
  }
  T value{};
  // For the unsigned types a sign is refused, as are blanks and values too large for T. A lone 0x
  // keeps base 10, reads as 0 and fails on the x left over; 0x1F gives 31.
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value, base);
  if (text.empty() || ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

// "a<sep>b" split at the first `sep`.
std::optional<std::pair<std::string_view, std::string_view>> Split(std::string_view text,
                                                                   char sep) {
  const auto at = text.find(sep);
  if (at == std::string_view::npos) return std::nullopt;
  return std::pair(text.substr(0, at), text.substr(at + 1));
}

std::optional<SectorEntry> ParseEntry(std::string_view field) {
  if (field.empty()) return std::nullopt;
  SectorEntry e;
  switch (field[0]) {
    case '+': e.state = SectorState::Good; break;
    case '-': e.state = SectorState::Unreadable; break;
    case '?': e.state = SectorState::NotTried; break;
    case '.': e.state = SectorState::NotKept; break;
    default: return std::nullopt;
  }
  field.remove_prefix(1);
  if (!field.empty()) {
    const auto reads = Number<std::uint32_t>(field);
    if (!reads) return std::nullopt;
    e.reads = *reads;
  }
  // A sector read good or found unreadable was read at least once.
  const bool read = e.state == SectorState::Good || e.state == SectorState::Unreadable;
  // So +3 and ? pass, while +, +0 and ?2 do not. The rescue keeps its own maps within this rule: a
  // first read broken off by the drive could leave untried sectors with a count, and Track puts
  // the old entries back.
  if (read != (e.reads > 0)) return std::nullopt;
  return e;
}

// The disk track "C/H" names, when the disk has it.
std::optional<std::size_t> TrackIndex(const DISK_GEOMETRY& g, std::string_view name) {
  const auto place = Split(name, '/');
  if (!place) return std::nullopt;
  const auto c = Number<std::uint32_t>(place->first), h = Number<std::uint32_t>(place->second);
  const std::uint32_t heads = g.TracksPerCylinder;
  // With two heads 79/1 gives 79 * 2 + 1 = 159. The bounds on both numbers keep the index inside
  // the track lists, and with no heads at all every name is refused.
  if (!c || !h || *h >= heads || *c >= g.Cylinders.QuadPart) return std::nullopt;
  return std::size_t{*c} * heads + *h;
}

// The words are views into the line, so the text must outlive them. Counting the carriage return
// as a blank lets files with Windows line ends through.
std::vector<std::string_view> Words(std::string_view line) {
  std::vector<std::string_view> words;
  while (!line.empty()) {
    const auto start = line.find_first_not_of(" \t\r");
    if (start == std::string_view::npos) break;
    line.remove_prefix(start);
    const auto end = std::min(line.find_first_of(" \t\r"), line.size());
    words.push_back(line.substr(0, end));
    line.remove_prefix(end);
  }
  return words;
}

}  // namespace

std::uint64_t SectorSum(std::uint32_t sector, const std::uint8_t* bytes, std::size_t size) {
  // FNV-1a over the sector's number and its bytes.
  std::uint64_t h = 0xcbf29ce484222325ull;
  auto add = [&h](std::uint8_t b) { h = (h ^ b) * 0x100000001b3ull; };
  // The number goes in first, lowest byte first, so that two sectors with the same contents get
  // different sums; otherwise a pair of blank sectors would cancel out when a track's sums are
  // XORed. The values stand in saved maps, so another way of summing would make those maps
  // disagree with their images.
  for (int k = 0; k < 4; ++k) add(static_cast<std::uint8_t>(sector >> (8 * k)));
  for (std::size_t i = 0; i < size; ++i) add(bytes[i]);
  return h;
}

std::uint64_t RescueMapBound(const DISK_GEOMETRY& geometry) {
  // A track line: "255/1" and per sector a blank, a state and a count of
  // up to ten digits; a sum line: "sum 255/1 " and sixteen digits.
  const std::uint64_t tracks = formats::TrackCount(geometry);
  // For 80 cylinders, 2 heads and 18 sectors: 8 + 18 * 12 = 224 for the track line and 32 for the
  // sum line, 256 * 160 = 40960 bytes, and with the two fixed parts of 65536 each 172032.
  const std::uint64_t trackLine = 8 + std::uint64_t{geometry.SectorsPerTrack} * 12;
  return kHeaderBytes + kSlackBytes + tracks * (trackLine + 32);
}

MapCounts RescueMap::Counts() const {
  MapCounts n;
  for (const auto& track : tracks) {
    for (const SectorEntry& e : track) {
      if (e.state == SectorState::Good) ++n.good;
      if (e.state == SectorState::Unreadable) ++n.unreadable;
      if (e.state == SectorState::NotTried) ++n.notTried;
    }
  }
  return n;
}

bool operator==(const RescueMap& a, const RescueMap& b) {
  return a.formatId == b.formatId && a.nameIndex == b.nameIndex &&
         formats::GeometryText(a.geometry) == formats::GeometryText(b.geometry) &&
         a.layoutGroup == b.layoutGroup && a.layoutIndex == b.layoutIndex &&
         a.layoutType == b.layoutType && a.tracks == b.tracks && a.sums == b.sums &&
         a.summed == b.summed;
}

RescueMap NewRescueMap(const DISK_GEOMETRY& geometry, std::uint32_t nameIndex,
                       const formats::LayoutChoice& layout) {
  RescueMap map;
  map.formatId = geometry.MediaType;
  map.nameIndex = nameIndex;
  map.geometry = geometry;
  map.layoutGroup = layout.Group();
  map.layoutIndex = layout.Index();
  map.layoutType = layout.Type();
  const std::uint32_t tracks = formats::TrackCount(geometry);
  map.tracks.resize(tracks);
  // 0 leaves any value unchanged under XOR, so sectors can be folded in one by one as they turn
  // good.
  map.sums.assign(tracks, 0);
  for (std::uint32_t t = 0; t < tracks; ++t) {
    for (std::uint32_t s = 0; s < geometry.SectorsPerTrack; ++s) {
      // What the layout keeps is settled once, here; MapMismatch asks the same question again when
      // a map is resumed.
      const bool kept = formats::SectorPlaceIn(geometry, layout.Type(), t, s).has_value();
      map.tracks[t].push_back({kept ? SectorState::NotTried : SectorState::NotKept, 0});
    }
  }
  return map;
}

std::string RescueMapText(const RescueMap& map) {
  std::ostringstream o;
  // Without its sums a map is still one of the first version.
  o << kPreamble << kMagicWord << " " << (map.summed ? kRescueMapVersion : 1) << "\n";
  o << "format " << platform::floppy::HexText(map.formatId) << ":" << map.nameIndex << "\n";
  o << "geometry " << formats::GeometryText(map.geometry) << "\n";
  o << "layout " << map.layoutGroup << ":" << map.layoutIndex << " type " << map.layoutType << "\n";
  const std::uint32_t heads = map.geometry.TracksPerCylinder;
  for (std::size_t t = 0; t < map.tracks.size(); ++t) {
    o << t / heads << "/" << t % heads;
    for (const SectorEntry& e : map.tracks[t]) {
      // The values of the enumerators are the characters in the file, and the switch in ParseEntry
      // has to agree with them. A count of 0 is left out and read back as 0.
      o << ' ' << static_cast<char>(e.state);
      if (e.reads > 0) o << e.reads;
    }
    o << "\n";
  }
  for (std::size_t t = 0; t < map.tracks.size() && map.summed; ++t) {
    const bool good = std::any_of(map.tracks[t].begin(), map.tracks[t].end(),
                                  [](const SectorEntry& e) { return e.state == SectorState::Good; });
    // Tracks with nothing good get no sum line, and the parser refuses one for them.
    if (good) o << "sum " << TrackName(t, heads) << " " << SumText(map.sums[t]) << "\n";
  }
  return o.str();
}

std::optional<RescueMap> ParseRescueMap(std::string_view text, std::string& error) {
  RescueMap map;
  bool magic = false, format = false, geometry = false, layout = false;
  std::vector<bool> seen, summed;
  int lineNo = 0;
  auto fail = [&](const std::string& why) -> std::optional<RescueMap> {
    error = "line " + std::to_string(lineNo) + ": " + why;
    return std::nullopt;
  };
  while (!text.empty()) {
    // Blank lines and comments count too, so the number in an error is the one an editor shows.
    ++lineNo;
    const auto nl = text.find('\n');
    const std::string_view line = text.substr(0, nl);
    text.remove_prefix(nl == std::string_view::npos ? text.size() : nl + 1);
    const std::vector<std::string_view> w = Words(line);
    if (w.empty() || w[0][0] == '#') continue;
    if (!magic) {
      if (w.size() != 2 || w[0] != kMagicWord) return fail("not a rescue map");
      if (w[1] != "1" && w[1] != "2")
        return fail("a rescue map of another version (" + std::string(w[1]) + ")");
      // Version 1 has no sums; a sum line in such a map ends as an unknown line.
      map.summed = w[1] != "1";
      magic = true;
    } else if (w[0] == "format" && w.size() == 2) {
      const auto parts = Split(w[1], ':');
      const auto id = parts ? Number<std::uint32_t>(parts->first) : std::nullopt;
      const auto index = parts ? Number<std::uint32_t>(parts->second) : std::nullopt;
      if (!id || !index) return fail("bad format " + std::string(w[1]));
      map.formatId = *id;
      map.nameIndex = *index;
      format = true;
    } else if (w[0] == "geometry" && w.size() == 2 && !geometry) {
      const auto g = formats::ParseGeometryText(w[1]);
      if (!g) return fail("bad geometry " + std::string(w[1]));
      // Sizes the lists that track and sum lines index, which is why those must come later. A
      // second geometry line would empty them again, so it is not matched here and ends as an
      // unknown line.
      map.geometry = *g;
      map.tracks.assign(formats::TrackCount(*g), {});
      map.sums.assign(map.tracks.size(), 0);
      seen.assign(map.tracks.size(), false);
      summed.assign(map.tracks.size(), false);
      geometry = true;
    } else if (w[0] == "layout" && w.size() == 4 && w[2] == "type") {
      const auto parts = Split(w[1], ':');
      const auto group = parts ? Number<int>(parts->first) : std::nullopt;
      const auto index = parts ? Number<std::size_t>(parts->second) : std::nullopt;
      const auto type = Number<int>(w[3]);
      if (!group || !index || !type || *type < 0 || *type >= formats::kLayoutTypeCount)
        return fail("bad layout " + std::string(line));
      map.layoutGroup = *group;
      map.layoutIndex = *index;
      map.layoutType = *type;
      layout = true;
    } else if (w[0] == "sum" && w.size() == 3 && map.summed) {
      if (!geometry) return fail("a sum before the geometry");
      const auto t = TrackIndex(map.geometry, w[1]);
      if (!t) return fail("no track " + std::string(w[1]) + " on the disk");
      const auto sum = ParseSum(w[2]);
      if (!sum) return fail("bad sum " + std::string(w[2]));
      if (summed[*t]) return fail("a second sum of track " + std::string(w[1]));
      map.sums[*t] = *sum;
      summed[*t] = true;
    } else if (w[0].find('/') != std::string_view::npos) {
      if (!geometry) return fail("a track before the geometry");
      const auto track = TrackIndex(map.geometry, w[0]);
      if (!track) return fail("no track " + std::string(w[0]) + " on the disk");
      const std::size_t t = *track;
      if (seen[t]) return fail("track " + std::string(w[0]) + " a second time");
      // The first word is the name, so 18 sectors make 19 words. This gives each track exactly
      // SectorsPerTrack entries, which the rescue indexes without testing bounds.
      if (w.size() - 1 != map.geometry.SectorsPerTrack)
        return fail("track " + std::string(w[0]) + " has " + std::to_string(w.size() - 1) +
                    " sectors, not " + std::to_string(map.geometry.SectorsPerTrack));
      for (std::size_t k = 1; k < w.size(); ++k) {
        const auto e = ParseEntry(w[k]);
        if (!e) return fail("bad sector field " + std::string(w[k]));
        map.tracks[t].push_back(*e);
      }
      seen[t] = true;
    } else {
      return fail("unknown line " + std::string(line));
    }
  }
  if (!magic) return fail("not a rescue map (it is empty)");
  // Tested at the end, because the three lines may stand in any order after the first.
  if (!format || !geometry || !layout) return fail("the map ends before its format, geometry and layout");
  const std::uint32_t heads = map.geometry.TracksPerCylinder;
  for (std::size_t t = 0; t < seen.size(); ++t) {
    if (!seen[t]) return fail("the map ends without track " + TrackName(t, heads));
    const bool good = std::any_of(map.tracks[t].begin(), map.tracks[t].end(),
                                  [](const SectorEntry& e) { return e.state == SectorState::Good; });
    // Both ways round: good sectors without a sum could not be checked against the image, and a
    // sum without good sectors belongs to nothing.
    if (map.summed && good != summed[t])
      return fail(good ? "track " + TrackName(t, heads) + " has sectors read good but no sum"
                       : "a sum of track " + TrackName(t, heads) + ", which has no sector read good");
  }
  // The media type is taken from the format line, so that the two agree as they do in a map from
  // NewRescueMap.
  map.geometry.MediaType = static_cast<MEDIA_TYPE>(map.formatId);
  return map;
}

namespace {

// Up to `limit` more bytes of `in` onto `text`; false when there were more.
bool ReadUpTo(std::istream& in, std::string& text, std::uint64_t limit) {
  const std::size_t start = text.size();
  // One byte beyond the limit is asked for: getting it tells a longer file from one that ends
  // right at the limit. That byte stays in the text, so the caller can read on from there.
  text.resize(start + static_cast<std::size_t>(limit) + 1);
  in.read(text.data() + start, static_cast<std::streamsize>(limit + 1));
  text.resize(start + static_cast<std::size_t>(in.gcount()));
  return text.size() - start <= limit;
}

// The geometry a map's header names, looked for in what was read of it.
std::optional<DISK_GEOMETRY> HeaderGeometry(std::string_view text) {
  while (!text.empty()) {
    const auto nl = text.find('\n');
    if (nl == std::string_view::npos) return std::nullopt;  // the line may go on
    const std::vector<std::string_view> w = Words(text.substr(0, nl));
    text.remove_prefix(nl + 1);
    if (w.size() == 2 && w[0] == "geometry") return formats::ParseGeometryText(w[1]);
  }
  return std::nullopt;
}

}  // namespace

bool LoadRescueMap(const std::string& path, RescueMap& map, std::string& error) {
  std::ifstream in(platform::FsPath(path), std::ios::binary);
  if (!in) {
    error = path + ": cannot be read";
    return false;
  }
  // Read no more than the map's disk can need: a map comes from anywhere.
  std::string text;
  if (!ReadUpTo(in, text, kHeaderBytes)) {
    const auto g = HeaderGeometry(text);
    if (!g) {
      error = path + ": not a rescue map (no disk geometry in its first " +
              std::to_string(kHeaderBytes / 1024) + " kB)";
      return false;
    }
    const std::uint64_t bound = RescueMapBound(*g);
    // The bound is 131072 at least and text holds 65537 bytes here, so the difference does not
    // wrap. The first read got all it asked for, so the stream is still good for another.
    if (!ReadUpTo(in, text, bound - text.size())) {
      error = path + ": larger than a rescue map of a " + formats::GeometryText(*g) +
              " disk can be (" + std::to_string(bound) + " bytes at most)";
      return false;
    }
  }
  std::string why;
  auto parsed = ParseRescueMap(text, why);
  if (!parsed) {
    error = path + ", " + why;
    return false;
  }
  // The caller's map is touched last, so a file that fails to load leaves it as it was.
  map = std::move(*parsed);
  return true;
}

bool SaveRescueMap(const std::string& path, const RescueMap& map, std::string& error) {
  const std::string text = RescueMapText(map);
  const platform::Status done = platform::ReplaceFileWith(path, text);
  if (!done) error = path + ": " + done.text();
  return done.ok();
}

// Gives the start of a sentence that Prepare finishes, or nothing when the map fits.
std::string MapMismatch(const RescueMap& map, const DISK_GEOMETRY& geometry,
                        formats::LayoutType layout) {
  if (map.formatId != geometry.MediaType)
    return "the map is of format " + platform::floppy::HexText(map.formatId) + ", not " +
           platform::floppy::HexText(geometry.MediaType);
  if (formats::GeometryText(map.geometry) != formats::GeometryText(geometry))
    return "the map is of a disk of " + formats::GeometryText(map.geometry) + ", not " +
           formats::GeometryText(geometry);
  if (map.layoutType != layout)
    return "the map is of an image of layout type " + std::to_string(map.layoutType) +
           ", not " + std::to_string(layout);
  for (std::uint32_t t = 0; t < map.tracks.size(); ++t) {
    for (std::uint32_t s = 0; s < map.tracks[t].size(); ++s) {
      const bool kept = formats::SectorPlaceIn(geometry, layout, t, s).has_value();
      // Kept and NotKept must be opposites. A kept sector marked as not kept would be passed over
      // by every pass and still not show as missing; the reverse would set the rescue on a sector
      // without a place in the image.
      if (kept == (map.tracks[t][s].state == SectorState::NotKept))
        return "the map's sectors kept and not kept are not those of its layout";
    }
  }
  return {};
}

}  // namespace sx::rescue
