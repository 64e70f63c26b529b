/*
 * Carries the emulated drives' settings between their text form and DrivesConfig, and names the
 * files kept beside the configuration. Loading reads the file whole, then goes line by line over a
 * set of defaults, handing values to small parsers that return nothing on bad input, so one bad
 * line rejects the whole text. Saving writes text the same parsers accept and replaces the file in
 * one go. Neither takes the lock: a program that changes the settings holds a DrivesConfigLock
 * from before its load until after its save, or another program's change in between is lost.
 */
#include "emulator/config.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <cstdlib>
#include <filesystem>
#include <sstream>

#include "emulator/host_files.h"
#include "emulator/media_file.h"
#include "platform/file_names.h"
#include "platform/floppy_driver.h"
#include "platform/whole_file.h"

namespace sx::emulator {

namespace {

// Returns a view into the caller's characters, so it lives no longer than they do. Dropping '\r'
// lets a file with CRLF line ends read like any other.
std::string_view Trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t' || s.front() == '\r')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
  return s;
}

// A few hundred bytes in practice; a larger file is not one of ours.
constexpr std::size_t kMaxDrivesConfigBytes = 1u << 20;

// Matches lower case only; "Yes" gives nothing, which the caller reports as a bad value.
std::optional<bool> ParseYesNo(std::string_view s) {
  if (s == "yes" || s == "on" || s == "true" || s == "1") return true;
  if (s == "no" || s == "off" || s == "false" || s == "0") return false;
  return std::nullopt;
}

const char* YesNo(bool b) { return b ? "yes" : "no"; }

// A value that would not read back as written goes in double quotes with C
// escapes: leading or trailing blanks (which the reader trims), control
// characters (a line break would end the line and could start another key)
// and a leading quote.
bool NeedsQuotes(std::string_view v) {
  // An empty value reads back as empty without quotes, and front() and back() below need at least
  // one character.
  if (v.empty()) return false;
  if (v.front() == ' ' || v.front() == '\t' || v.back() == ' ' || v.back() == '\t' || v.front() == '"')
    return true;
  return std::any_of(v.begin(), v.end(), [](char c) {
    // Where char is signed, a byte from 0x80 up (part of a UTF-8 name) is negative and would pass
    // for a control character without this cast.
    const auto b = static_cast<unsigned char>(c);
    return b < 0x20 || b == 0x7F;
  });
}

// The escapes written here are exactly those Unquoted decodes; one added on this side alone would
// make the saved file unreadable.
std::string Quoted(std::string_view v) {
  std::string out = "\"";
  for (char c : v) {
    const auto b = static_cast<unsigned char>(c);
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default:
        if (b < 0x20 || b == 0x7F) {
          char hex[8];
          // Two digits at all times, since Unquoted takes exactly two: 0x1B followed by the letter
          // A is written \x1BA and reads back as those two characters.
          std::snprintf(hex, sizeof hex, "\\x%02X", b);
          out += hex;
        } else {
          out += c;
        }
    }
  }
  return out + "\"";
}

// A backslash alone does not call for quotes: disks\work.img is written as it stands, and Unquoted
// decodes escapes only in a value that begins with a quote.
std::string ValueText(std::string_view v) { return NeedsQuotes(v) ? Quoted(v) : std::string(v); }

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// A value as written: quoted with escapes, else as it stands. Nothing for a
// quoted value that is cut short or bears an unknown escape, and for a NUL
// byte, which no file name holds.
std::optional<std::string> Unquoted(std::string_view v) {
  if (v.find('\0') != std::string_view::npos) return std::nullopt;
  if (v.empty() || v.front() != '"') return std::string(v);
  std::string out;
  for (std::size_t i = 1; i < v.size(); ++i) {
    const char c = v[i];
    // The closing quote must be the last character, so text after it spoils the value.
    if (c == '"') return i + 1 == v.size() ? std::optional(out) : std::nullopt;
    if (c != '\\') {
      out += c;
      continue;
    }
    // Steps on to the character after the backslash; a value that ends there is cut short.
    if (++i == v.size()) return std::nullopt;
    switch (v[i]) {
      case '"': out += '"'; break;
      case '\\': out += '\\'; break;
      case 'n': out += '\n'; break;
      case 'r': out += '\r'; break;
      case 't': out += '\t'; break;
      case 'x': {
        // Both digits must lie within the value, and lo is looked up only once hi is good. For
        // \x1B hi is 1 and lo is 11, giving 27; \x00 is refused like a bare NUL.
        const int hi = i + 2 < v.size() ? HexDigit(v[i + 1]) : -1;
        const int lo = hi >= 0 ? HexDigit(v[i + 2]) : -1;
        if (lo < 0 || (hi == 0 && lo == 0)) return std::nullopt;
        out += static_cast<char>(hi * 16 + lo);
        i += 2;
        break;
      }
      default: return std::nullopt;
    }
  }
  // Reached when the value ran out with no closing quote.
  return std::nullopt;
}

// Splits "a/b/c" into up to `n` numbers.
bool ParseSlashed(std::string_view s, unsigned* out, int n) {
  // All `n` numbers must be there. The last pass looks for no slash and takes the rest, so with n
  // = 3 "0/0/3/4" ends in the part "3/4", which ParseNumber refuses. On failure `out` may be
  // partly filled.
  for (int i = 0; i < n; ++i) {
    auto slash = i + 1 < n ? s.find('/') : std::string_view::npos;
    if (i + 1 < n && slash == std::string_view::npos) return false;
    auto part = Trim(s.substr(0, slash));
    auto v = ParseNumber(part);
    // The limit lets callers narrow a cylinder to 16 bits without loss; heads and records they
    // check further themselves.
    if (!v || *v > 0xFFFF) return false;
    out[i] = *v;
    if (slash != std::string_view::npos) s.remove_prefix(slash + 1);
  }
  return true;
}

}  // namespace

DrivesConfig DefaultDrivesConfig() {
  DrivesConfig c;
  c.drives[0].kind = DriveKind::k35HD;
  c.drives[0].biosType = BiosTypeOf(DriveKind::k35HD);
  c.drives[1].kind = DriveKind::k525HD;
  c.drives[1].biosType = BiosTypeOf(DriveKind::k525HD);
  return c;
}

std::uint8_t BiosTypeOf(DriveKind kind) {
  switch (kind) {
    case DriveKind::k525DD40: return 1;
    case DriveKind::k525HD: return 2;
    case DriveKind::k35DD: return 3;
    case DriveKind::k35HD: return 4;
    case DriveKind::k8inch: return 0;
  }
  // For a kind the switch does not list; 0 is also what the 8-inch drive reports.
  return 0;
}

std::string_view DriveKindToken(DriveKind kind) {
  switch (kind) {
    case DriveKind::k35HD: return "3.5hd";
    case DriveKind::k35DD: return "3.5dd";
    case DriveKind::k525HD: return "5.25hd";
    case DriveKind::k525DD40: return "5.25dd";
    case DriveKind::k8inch: return "8in";
  }
  return "?";
}

// Compares against DriveKindToken, so the spellings exist in one place. A new kind must join this
// list as well as that switch, or its token is written but not read back.
std::optional<DriveKind> ParseDriveKind(std::string_view token) {
  for (DriveKind k : {DriveKind::k35HD, DriveKind::k35DD, DriveKind::k525HD, DriveKind::k525DD40,
                      DriveKind::k8inch}) {
    if (token == DriveKindToken(k)) return k;
  }
  return std::nullopt;
}

std::optional<std::uint32_t> ParseNumber(std::string_view text) {
  text = Trim(text);
  int base = 10;
  // "0x" alone is too short to count as a prefix; it is then read as decimal and fails at the 'x'.
  if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
    text.remove_prefix(2);
    base = 16;
  }
  if (text.empty()) return std::nullopt;
  std::uint32_t v = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v, base);
  // from_chars stops quietly at the first character it cannot use, so "12ab" would give 12 without
  // the check of `end`. A number beyond 32 bits, such as 4294967296, comes back in `ec`. Signs are
  // not accepted.
  if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return v;
}

std::optional<BadSector> ParseBadSector(std::string_view text) {
  text = Trim(text);
  BadSector b;
  auto space = text.find(' ');
  // The first space parts the place from the fault, so "0/0/3 crc" is taken and "0 / 0 / 3" is
  // not. With no space the fault stays the DataError that BadSector starts with.
  if (space != std::string_view::npos) {
    auto kind = Trim(text.substr(space + 1));
    if (kind == "crc") {
      b.fault = SectorFault::DataError;
    } else if (kind == "missing") {
      b.fault = SectorFault::Missing;
    } else {
      return std::nullopt;
    }
    text = text.substr(0, space);
  }
  unsigned v[3];
  if (!ParseSlashed(text, v, 3) || v[1] > 1 || v[2] > 255) return std::nullopt;
  b.cylinder = static_cast<std::uint16_t>(v[0]);
  b.head = static_cast<std::uint8_t>(v[1]);
  b.record = static_cast<std::uint8_t>(v[2]);
  return b;
}

std::optional<TrackPlace> ParseTrackPlace(std::string_view text) {
  unsigned v[2];
  if (!ParseSlashed(Trim(text), v, 2) || v[1] > 1) return std::nullopt;
  return TrackPlace{static_cast<std::uint16_t>(v[0]), static_cast<std::uint8_t>(v[1])};
}

std::optional<WeakSector> ParseWeakSector(std::string_view text) {
  text = Trim(text);
  const auto space = text.find(' ');
  if (space == std::string_view::npos) return std::nullopt;
  unsigned v[3];
  // Unlike the fault of a bad sector, the count is required, and 0 is refused because such a
  // sector would never fail. In "0/0/4 2" the place is 0/0/4 and the count 2.
  const auto failures = ParseNumber(text.substr(space + 1));
  if (!ParseSlashed(text.substr(0, space), v, 3) || v[1] > 1 || v[2] > 255 || !failures ||
      *failures == 0)
    return std::nullopt;
  return WeakSector{static_cast<std::uint16_t>(v[0]), static_cast<std::uint8_t>(v[1]),
                    static_cast<std::uint8_t>(v[2]), *failures};
}

std::string WeakSectorText(const WeakSector& w) {
  return std::to_string(w.cylinder) + "/" + std::to_string(w.head) + "/" +
         std::to_string(w.record) + " " + std::to_string(w.failures);
}

std::string BadSectorText(const BadSector& b) {
  return std::to_string(b.cylinder) + "/" + std::to_string(b.head) + "/" +
         std::to_string(b.record) + (b.fault == SectorFault::Missing ? " missing" : " crc");
}

std::string TrackPlaceText(const TrackPlace& p) {
  return std::to_string(p.cylinder) + "/" + std::to_string(p.head);
}

std::optional<DrivesConfig> ParseDrivesConfig(std::string_view text, std::string* error) {
  // Settings the text does not name keep their defaults, so an empty text is valid and gives the
  // defaults whole.
  DrivesConfig c = DefaultDrivesConfig();
  enum { kNone, kDriver, kDriveA, kDriveB } section = kNone;
  // By drive: whether a `bios` line has been seen.
  bool biosSet[2] = {false, false};
  int lineNo = 0;
  // Captures lineNo by reference, so the message names the line being read when it is called,
  // counted from 1 with blank and comment lines included.
  auto fail = [&](const std::string& why) -> std::optional<DrivesConfig> {
    if (error) *error = "line " + std::to_string(lineNo) + ": " + why;
    return std::nullopt;
  };
  while (!text.empty()) {
    ++lineNo;
    auto nl = text.find('\n');
    auto line = Trim(text.substr(0, nl));
    // The last line may lack its line break; then the whole rest is consumed, which ends the loop.
    // Only the view moves, so `line` stays valid.
    text.remove_prefix(nl == std::string_view::npos ? text.size() : nl + 1);
    // '#' starts a comment only at the head of a line; after a value it is part of the value.
    if (line.empty() || line.front() == '#') continue;
    if (line.front() == '[') {
      if (line == "[driver]") {
        section = kDriver;
      } else if (line == "[A:]") {
        section = kDriveA;
      } else if (line == "[B:]") {
        section = kDriveB;
      } else {
        return fail("unknown section " + std::string(line));
      }
      continue;
    }
    // The first '=' splits the line, so a medium's file name may hold others.
    auto eq = line.find('=');
    if (eq == std::string_view::npos) return fail("expected key = value");
    auto key = Trim(line.substr(0, eq));
    auto value = Trim(line.substr(eq + 1));
    auto bad = [&] { return fail("bad value for " + std::string(key) + ": " + std::string(value)); };
    if (section == kDriver) {
      if (key == "installed") {
        auto b = ParseYesNo(value);
        if (!b) return bad();
        c.driverInstalled = *b;
      } else if (key == "version") {
        auto v = ParseNumber(value);
        if (!v) return bad();
        c.driverVersion = *v;
      } else if (key == "controller") {
        if (value == "standard") {
          c.controller = ControllerKind::Standard;
        } else if (value == "nec98") {
          c.controller = ControllerKind::NEC98;
        } else {
          return bad();
        }
      } else {
        return fail("unknown key " + std::string(key));
      }
    } else if (section == kDriveA || section == kDriveB) {
      const int index = section == kDriveA ? 0 : 1;
      DriveConfig& d = c.drives[index];
      // write-protected is the last, unconditional arm of the choice below: a key added to this
      // test without an arm of its own would set writeProtected.
      if (key == "present" || key == "write-protected" || key == "not-ready" || key == "clock") {
        auto b = ParseYesNo(value);
        if (!b) return bad();
        (key == "present"     ? d.present
         : key == "not-ready" ? d.notReady
         : key == "clock"     ? d.clock
                              : d.writeProtected) = *b;
      } else if (key == "kind") {
        auto k = ParseDriveKind(value);
        if (!k) return bad();
        d.kind = *k;
        // The kind brings its BIOS type along unless the file set one, whichever line comes first:
        // "kind = 5.25dd" alone gives 1, but with "bios = 2" above or below it the type is 2.
        if (!biosSet[index]) d.biosType = BiosTypeOf(*k);
      } else if (key == "bios") {
        auto v = ParseNumber(value);
        if (!v || *v > 255) return bad();
        d.biosType = static_cast<std::uint8_t>(*v);
        biosSet[index] = true;
      } else if (key == "medium") {
        auto path = Unquoted(value);
        if (!path) return bad();
        d.medium = std::move(*path);
      } else if (key == "format") {
        auto v = ParseNumber(value);
        if (!v) return bad();
        d.format = *v;
      } else if (key == "bad-sector") {
        auto b = ParseBadSector(value);
        if (!b) return bad();
        // Repeated lines add up here, as for weak-sector and format-fails; for the single-valued
        // keys the last line wins.
        d.badSectors.push_back(*b);
      } else if (key == "turnaround") {
        auto v = ParseNumber(value);
        if (!v) return bad();
        d.turnaroundMicros = *v;
      } else if (key == "weak-sector") {
        auto w = ParseWeakSector(value);
        if (!w) return bad();
        d.weakSectors.push_back(*w);
      } else if (key == "format-fails") {
        auto p = ParseTrackPlace(value);
        if (!p) return bad();
        d.formatFailures.push_back(*p);
      } else {
        return fail("unknown key " + std::string(key));
      }
    } else {
      return fail("setting outside a section");
    }
  }
  return c;
}

// Reads back through ParseDrivesConfig to the same settings. The keys left out below are those
// whose value equals the default the reader starts from, so a new optional key must be skipped
// only at its default.
std::string FormatDrivesConfig(const DrivesConfig& c) {
  std::ostringstream o;
  o << "# Sectorix emulated drives (written by sectorix-drive)\n\n";
  o << "[driver]\n";
  o << "installed = " << YesNo(c.driverInstalled) << "\n";
  o << "version = " << platform::floppy::HexText(c.driverVersion) << "\n";
  o << "controller = " << (c.controller == ControllerKind::NEC98 ? "nec98" : "standard") << "\n";
  for (int i = 0; i < 2; ++i) {
    const DriveConfig& d = c.drives[i];
    o << "\n[" << static_cast<char>('A' + i) << ":]\n";
    o << "present = " << YesNo(d.present) << "\n";
    o << "kind = " << DriveKindToken(d.kind) << "\n";
    o << "bios = " << static_cast<unsigned>(d.biosType) << "\n";
    if (!d.medium.empty()) o << "medium = " << ValueText(d.medium) << "\n";
    if (d.format != 0) o << "format = " << platform::floppy::HexText(d.format) << "\n";
    o << "write-protected = " << YesNo(d.writeProtected) << "\n";
    o << "not-ready = " << YesNo(d.notReady) << "\n";
    for (const auto& b : d.badSectors) o << "bad-sector = " << BadSectorText(b) << "\n";
    for (const auto& w : d.weakSectors) o << "weak-sector = " << WeakSectorText(w) << "\n";
    for (const auto& p : d.formatFailures) o << "format-fails = " << TrackPlaceText(p) << "\n";
    if (d.clock) o << "clock = yes\n";
    if (d.turnaroundMicros != kDefaultTurnaroundMicros)
      o << "turnaround = " << d.turnaroundMicros << "\n";
  }
  return o.str();
}

std::string DrivesConfigPath() {
  // A variable that is set but empty counts as not set.
  if (const char* p = std::getenv("SECTORIX_DRIVES"); p && *p) return p;
  return platform::PathText(platform::FsPath(platform::UserConfigFolder()) / "drives.conf");
}

bool LoadDrivesConfig(const std::string& path, DrivesConfig& config, std::string* error) {
  std::error_code ec;
  // Only a file known to be absent gives the defaults. When the check itself fails, `ec` is set
  // and the read below is tried, so that an unreachable file is not taken for a missing one and
  // later overwritten with defaults.
  if (!std::filesystem::exists(path, ec) && !ec) {
    config = DefaultDrivesConfig();
    return true;
  }
  std::string why;
  const auto text = ReadFileWithin(path, kMaxDrivesConfigBytes, "a drives configuration", &why);
  if (!text) {
    if (error) *error = why;
    return false;
  }
  auto parsed = ParseDrivesConfig(*text, &why);
  if (!parsed) {
    if (error) *error = path + ": " + why;
    return false;
  }
  // Assigned only after the whole text has parsed; on failure the caller's settings are untouched.
  config = std::move(*parsed);
  return true;
}

bool SaveDrivesConfig(const std::string& path, const DrivesConfig& config, std::string* error) {
  namespace fs = std::filesystem;
  std::error_code ec;
  fs::path p(path);
  // A bare file name has no folder to create. The error code goes unread because a folder that
  // could not be made shows as the failure of the write.
  if (p.has_parent_path()) fs::create_directories(p.parent_path(), ec);
  const std::string text = FormatDrivesConfig(config);
  const platform::Status done = platform::ReplaceWholeFile(path, text);
  if (!done && error) *error = path + ": " + done.text();
  return done.ok();
}

DrivesConfigLock::DrivesConfigLock(const std::string& configPath) {
  namespace fs = std::filesystem;
  const std::string path = configPath + ".lock";
  std::error_code ec;
  const fs::path folder = fs::path(configPath).parent_path();
  // The lock is often wanted before the first save, when the folder may not exist yet and the lock
  // file could not be opened in it.
  if (!folder.empty()) fs::create_directories(folder, ec);
  lock_ = std::make_unique<FileLock>(path, true);
  // A lock file that cannot be opened is told apart from one that opened but was not locked, as
  // only the first calls for the hint about the folder. The constructor does not throw for either:
  // callers ask Held() before they load, and Error() is empty when it is held.
  if (lock_->OpenFailed()) {
    error_ = path + ": " + lock_->Failure() +
             " (the folder of the drives configuration must be writable)";
  } else if (!lock_->Held()) {
    error_ = path + ": " + lock_->Failure();
  }
}

// Defined here, where FileLock is complete; the header only declares it, and unique_ptr needs the
// full type to delete it.
DrivesConfigLock::~DrivesConfigLock() = default;

bool DrivesConfigLock::Held() const { return lock_->Held(); }

std::string WeakReadsPath(const std::string& configPath, char letter) {
  // Clearing bit 0x20 makes the letter upper case ('a' 0x61 becomes 'A' 0x41), so both spellings
  // share a file: drives.conf and 'a' give drives.conf.A.weak.
  return configPath + "." + static_cast<char>(letter & ~0x20) + ".weak";
}

std::string VolumeLockPath(const std::string& configPath, char letter) {
  // The letter keeps this apart from the lock on the configuration itself: drives.conf.B.lock
  // beside drives.conf.lock.
  return configPath + "." + static_cast<char>(letter & ~0x20) + ".lock";
}

void ForgetWeakReads(const std::string& configPath, char letter) {
  std::error_code ignored;
  // With no count file there is nothing to forget, and the error code form keeps other failures
  // from throwing.
  std::filesystem::remove(WeakReadsPath(configPath, letter), ignored);
}

std::string ResolveMediumPath(const std::string& configPath, const std::string& medium) {
  namespace fs = std::filesystem;
  // Empty means no medium; joined to the folder it would become the folder's own path and the
  // drive would seem to hold something.
  if (medium.empty()) return medium;
  fs::path m(medium);
  if (m.is_absolute()) return medium;
  fs::path base = fs::path(configPath).parent_path();
  // Normalised by text alone, without looking at the disk: for conf/drives.conf, "../disks/a.img"
  // becomes disks/a.img. A relative configPath gives a relative result.
  return (base / m).lexically_normal().string();
}

}  // namespace sx::emulator
