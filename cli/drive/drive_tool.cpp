#include "cli/drive/drive_tool.h"

#include <algorithm>
#include <filesystem>
#include <optional>
#include <ostream>
#include <string_view>

#include "emulator/config.h"
#include "emulator/identify.h"
#include "emulator/imd.h"
#include "emulator/install.h"
#include "emulator/requests.h"
#include "platform/device_io.h"
#include "emulator/media_file.h"
#include "emulator/medium.h"
#include "emulator/physical_formats.h"

namespace sx::cli {

namespace {

namespace fs = std::filesystem;
using namespace sx::emulator;

constexpr int kOk = 0;
constexpr int kFailed = 1;
constexpr int kUsage = 2;

constexpr const char* kUsageText =
    "usage: sectorix-drive COMMAND ...\n"
    "  status                              show the driver, the drives and their media\n"
    "  insert A: FILE --format ID          put a raw sector image of format ID in the drive\n"
    "  insert A: FILE.imd                  put an ImageDisk file in the drive\n"
    "                                      (the drive reads and writes FILE itself)\n"
    "  eject A:                            take the medium out\n"
    "  blank A: FILE [--force]             make FILE a blank (unformatted) medium in the drive\n"
    "                                      (an ImageDisk file when FILE ends in .imd)\n"
    "  new FILE --format ID [--force]      write FILE as a freshly formatted raw image of format ID\n"
    "  export A: FILE [--format ID]        write the medium's sectors to FILE as a raw image\n"
    "  export A: FILE --imd                write the whole medium to FILE as an ImageDisk file\n"
    "  driver [--installed yes|no] [--version V] [--controller standard|nec98]\n"
    "  drive A: [--present yes|no] [--kind 3.5hd|3.5dd|5.25hd|5.25dd|8in] [--bios N]\n"
    "           [--clock yes|no]               (simulated rotation and step times, in the trace)\n"
    "  fault A: [--not-ready yes|no] [--write-protect yes|no] [--bad-sector C/H/R[:crc|:missing]]...\n"
    "           [--format-fails C/H]... [--absent yes|no] [--clear]\n"
    "  (no driver: driver --installed no; old driver: driver --version V; no medium: eject)\n"
    "  identify A: [--deduce]              what the driver reports for the disk in the drive\n"
    "                                      (with --deduce: a uniform disk of no known format too)\n"
    "  formats [A:]                        list the formats the driver knows (that the drive takes)\n"
    "Format identifiers are hexadecimal (0x0F101440) or decimal (2).\n";

std::string ShapeText(const PhysicalFormat& f) {
  return std::to_string(f.cylinders) + "/" + std::to_string(f.heads) + "/" +
         std::to_string(f.sectors) + "x" + std::to_string(f.BytesPerSector()) + ", " +
         std::to_string(f.TotalBytes() / 1024) + " kB";
}

// "A:", "a:", "A" or "b" -> 'A' / 'B'.
std::optional<char> ParseDrive(std::string_view s) {
  if (s.size() == 2 && s[1] != ':') return std::nullopt;
  if (s.empty() || s.size() > 2) return std::nullopt;
  const char c = static_cast<char>(s[0] & ~0x20);
  if (c == 'A' || c == 'B') return c;
  return std::nullopt;
}

std::optional<bool> ParseYesNo(std::string_view s) {
  if (s == "yes" || s == "on") return true;
  if (s == "no" || s == "off") return false;
  return std::nullopt;
}

// The format the driver would find on `m` in a drive of `kind`, else in a
// drive of any kind, with every format allowed.
std::optional<PhysicalFormat> IdentifyAnywhere(const Medium& m, DriveKind kind) {
  FormatRules rules{kind, true, true, 0xFFFFFFFFu};
  if (auto f = IdentifyMedium(m, rules)) return f;
  for (DriveKind k : {DriveKind::k35HD, DriveKind::k35DD, DriveKind::k525HD, DriveKind::k525DD40,
                      DriveKind::k8inch}) {
    rules.kind = k;
    if (auto f = IdentifyMedium(m, rules)) return f;
  }
  return std::nullopt;
}

class Tool {
 public:
  Tool(const std::vector<std::string>& args, std::ostream& out, std::ostream& err)
      : args_(args), out_(out), err_(err), path_(DrivesConfigPath()) {}

  int Run() {
    if (args_.empty()) return Usage("no command given");
    const std::string& cmd = args_[0];
    if (cmd == "help" || cmd == "--help" || cmd == "-h") {
      out_ << kUsageText;
      return kOk;
    }
    if (cmd == "status") return Status();
    if (cmd == "insert") return Insert();
    if (cmd == "eject") return Eject();
    if (cmd == "blank") return Blank();
    if (cmd == "export") return Export();
    if (cmd == "new") return New();
    if (cmd == "driver") return Driver();
    if (cmd == "drive") return Drive();
    if (cmd == "fault") return Fault();
    if (cmd == "formats") return Formats();
    if (cmd == "identify") return Identify();
    return Usage("unknown command '" + cmd + "'");
  }

 private:
  int Usage(const std::string& why) {
    err_ << "sectorix-drive: " << why << "\n" << kUsageText;
    return kUsage;
  }
  int Fail(const std::string& why) {
    err_ << "sectorix-drive: " << why << "\n";
    return kFailed;
  }

  bool Load(DrivesConfig& c) {
    std::string error;
    if (!LoadDrivesConfig(path_, c, &error)) {
      err_ << "sectorix-drive: " << error << "\n";
      return false;
    }
    return true;
  }
  int Save(const DrivesConfig& c) {
    std::string error;
    if (!SaveDrivesConfig(path_, c, &error)) return Fail(error);
    return kOk;
  }

  // Positional arguments and --options of the command (after its name);
  // every option takes one value except those in `flags`.
  struct Parsed {
    std::vector<std::string> positional;
    std::vector<std::pair<std::string, std::string>> options;
    std::optional<std::string> Get(std::string_view name) const {
      std::optional<std::string> v;
      for (const auto& [k, val] : options) {
        if (k == name) v = val;
      }
      return v;
    }
  };
  std::optional<Parsed> Parse(std::initializer_list<std::string_view> valued,
                              std::initializer_list<std::string_view> flags) {
    Parsed p;
    for (std::size_t i = 1; i < args_.size(); ++i) {
      const std::string& a = args_[i];
      if (a.rfind("--", 0) != 0) {
        p.positional.push_back(a);
        continue;
      }
      const std::string name = a.substr(2);
      bool isFlag = false, isValued = false;
      for (auto f : flags) isFlag |= name == f;
      for (auto v : valued) isValued |= name == v;
      if (isFlag) {
        p.options.emplace_back(name, "");
      } else if (isValued) {
        if (i + 1 >= args_.size()) {
          Usage("option " + a + " needs a value");
          return std::nullopt;
        }
        p.options.emplace_back(name, args_[++i]);
      } else {
        Usage("unknown option " + a + " for " + args_[0]);
        return std::nullopt;
      }
    }
    return p;
  }

  std::optional<char> DriveArg(const Parsed& p, std::size_t count) {
    if (p.positional.size() != count) {
      Usage(args_[0] + " takes " + std::to_string(count) + " argument" + (count == 1 ? "" : "s"));
      return std::nullopt;
    }
    auto d = ParseDrive(p.positional[0]);
    if (!d) Usage("'" + p.positional[0] + "' is not a drive (A: or B:)");
    return d;
  }

  // The format `text` names into `f`; kUsage or kFailed, said, when there is none.
  int FormatArg(const std::string& text, const PhysicalFormat*& f) {
    auto id = ParseNumber(text);
    if (!id) return Usage("'" + text + "' is not a format identifier");
    f = FindPhysicalFormat(*id);
    if (f == nullptr) {
      return Fail("the driver knows no format " + HexText(*id) + " (see 'sectorix-drive formats')");
    }
    return kOk;
  }

  // Option --`name` (yes or no) into `value` when given; false, said, when it is neither.
  bool YesNoOption(const Parsed& p, std::string_view name, bool& value) {
    auto v = p.Get(name);
    if (!v) return true;
    auto b = ParseYesNo(*v);
    if (!b) {
      Usage("--" + std::string(name) + " takes yes or no");
      return false;
    }
    value = *b;
    return true;
  }

  int Status() {
    auto p = Parse({}, {});
    if (!p) return kUsage;
    if (!p->positional.empty()) return Usage("status takes no arguments");
    DrivesConfig c;
    if (!Load(c)) return kFailed;
    out_ << "Configuration: " << path_ << (fs::exists(path_) ? "" : " (not written yet: defaults)")
         << "\n";
    if (c.driverInstalled) {
      out_ << "Driver: installed, " << VersionText(DriverVersion{c.driverVersion});
      if (DriverVersion{c.driverVersion} < kMinimumDriverVersion) out_ << " (old: no TI-99/4A formats)";
    } else {
      out_ << "Driver: not installed (standard DOS formats only)";
    }
    out_ << ", " << (c.controller == ControllerKind::NEC98 ? "NEC98" : "standard") << " controller\n";
    for (int i = 0; i < 2; ++i) {
      const DriveConfig& d = c.drives[i];
      const char letter = static_cast<char>('A' + i);
      if (!d.present) {
        out_ << letter << ": absent\n";
        continue;
      }
      out_ << letter << ": " << DriveKindName(d.kind) << " drive, BIOS type "
           << static_cast<unsigned>(d.biosType) << "\n";
      if (d.medium.empty()) {
        out_ << "    no medium\n";
      } else {
        const std::string file = ResolveMediumPath(path_, d.medium);
        out_ << "    medium: " << file << "\n";
        std::string error;
        auto m = LoadMediumFile(file, d.format, &error);
        if (!m) {
          out_ << "    unreadable: " << error << "\n";
        } else if (m->Blank()) {
          out_ << "    blank (unformatted)\n";
        } else if (IsImdPath(file)) {
          out_ << "    ImageDisk, " << TrackCount(*m) << " tracks, " << m->Cylinders()
               << " cylinders, " << static_cast<unsigned>(m->Heads()) << " heads";
          if (auto found = IdentifyAnywhere(*m, d.kind)) out_ << ", format " << HexText(found->id);
          out_ << "\n";
          if (!m->comment.empty()) out_ << "    comment: " << FirstLine(m->comment) << "\n";
        } else if (const PhysicalFormat* f = FindPhysicalFormat(d.format)) {
          out_ << "    raw image, format " << HexText(f->id) << " (" << ShapeText(*f) << ")";
          if (!DriveCanHandle(d.kind, *f)) out_ << ", which this drive cannot read";
          out_ << "\n";
        }
      }
      std::string faults;
      auto add = [&](const std::string& s) { faults += (faults.empty() ? "" : ", ") + s; };
      if (d.writeProtected) add("write-protected");
      if (d.notReady) add("not ready");
      for (const auto& b : d.badSectors) add("bad sector " + BadSectorText(b));
      for (const auto& t : d.formatFailures) add("track " + TrackPlaceText(t) + " fails to format");
      if (!faults.empty()) out_ << "    faults: " << faults << "\n";
    }
    return kOk;
  }

  int Insert() {
    auto p = Parse({"format"}, {});
    if (!p) return kUsage;
    auto drive = DriveArg(*p, 2);
    if (!drive) return kUsage;
    const std::string file = p->positional[1];
    auto formatText = p->Get("format");
    const bool imd = IsImdPath(file);
    if (imd && formatText) return Usage("an ImageDisk file says its own format; drop --format");
    if (!imd && !formatText) return Usage("insert needs --format ID for a raw image");
    const PhysicalFormat* f = nullptr;
    if (formatText) {
      if (int r = FormatArg(*formatText, f); r != kOk) return r;
    }
    std::error_code ec;
    if (!fs::is_regular_file(file, ec)) return Fail(file + ": no such file");
    if (f != nullptr) {
      const std::uint64_t size = fs::file_size(file, ec);
      if (ec) return Fail(file + ": " + ec.message());
      if (size != f->TotalBytes()) {
        return Fail(file + " is " + std::to_string(size) + " bytes, but format " + HexText(f->id) +
                    " (" + ShapeText(*f) + ") holds " + std::to_string(f->TotalBytes()));
      }
    }
    std::string error;
    auto medium = LoadMediumFile(file, f ? f->id : 0, &error);
    if (!medium) return Fail(error);
    DrivesConfig c;
    if (!Load(c)) return kFailed;
    DriveConfig& d = c.Drive(*drive);
    if (!d.present) return Fail(std::string(1, *drive) + ": there is no such drive");
    d.medium = fs::absolute(file).lexically_normal().string();
    d.format = f ? f->id : 0;
    if (int r = Save(c); r != kOk) return r;
    out_ << *drive << ": " << d.medium << " inserted";
    if (f) {
      out_ << ", format " << HexText(d.format) << " (" << ShapeText(*f) << ")\n";
      if (!DriveCanHandle(d.kind, *f)) {
        out_ << "note: a " << DriveKindName(d.kind) << " drive cannot read this format\n";
      }
    } else {
      out_ << ", ImageDisk, " << TrackCount(*medium) << " tracks\n";
    }
    return kOk;
  }

  static std::size_t TrackCount(const Medium& m) {
    return static_cast<std::size_t>(
        std::count_if(m.tracks.begin(), m.tracks.end(), [](const Track& t) { return !t.Blank(); }));
  }

  static std::string FirstLine(const std::string& text) {
    std::string line = text.substr(0, text.find_first_of("\r\n"));
    return line.size() > 70 ? line.substr(0, 70) + "..." : line;
  }

  int Eject() {
    auto p = Parse({}, {});
    if (!p) return kUsage;
    auto drive = DriveArg(*p, 1);
    if (!drive) return kUsage;
    DrivesConfig c;
    if (!Load(c)) return kFailed;
    DriveConfig& d = c.Drive(*drive);
    if (d.medium.empty()) {
      out_ << *drive << ": no medium\n";
      return kOk;
    }
    d.medium.clear();
    d.format = 0;
    if (int r = Save(c); r != kOk) return r;
    out_ << *drive << ": ejected\n";
    return kOk;
  }

  int Blank() {
    auto p = Parse({}, {"force"});
    if (!p) return kUsage;
    auto drive = DriveArg(*p, 2);
    if (!drive) return kUsage;
    const std::string file = p->positional[1];
    std::error_code ec;
    if (fs::exists(file, ec) && !p->Get("force")) {
      return Fail(file + " exists; use --force to replace it with a blank medium");
    }
    DrivesConfig c;
    if (!Load(c)) return kFailed;
    DriveConfig& d = c.Drive(*drive);
    if (!d.present) return Fail(std::string(1, *drive) + ": there is no such drive");
    const fs::path parent = fs::absolute(file).parent_path();
    if (!fs::is_directory(parent, ec)) return Fail(parent.string() + ": no such folder");
    std::string error;
    std::string written = file;
    std::uint32_t format = 0;
    if (!SaveMediumFile(written, Medium{}, format, &error)) return Fail(error);
    d.medium = fs::absolute(file).lexically_normal().string();
    d.format = 0;
    if (int r = Save(c); r != kOk) return r;
    out_ << *drive << ": blank medium " << d.medium << " inserted\n";
    return kOk;
  }

  int New() {
    auto p = Parse({"format"}, {"force"});
    if (!p) return kUsage;
    if (p->positional.size() != 1) return Usage("new takes one file");
    const std::string file = p->positional[0];
    auto formatText = p->Get("format");
    if (!formatText) return Usage("new needs --format ID");
    const PhysicalFormat* f = nullptr;
    if (int r = FormatArg(*formatText, f); r != kOk) return r;
    std::error_code ec;
    if (fs::exists(file, ec) && !p->Get("force")) return Fail(file + " exists; use --force to replace it");
    const std::vector<std::uint8_t> raw = RawFromMedium(FormattedMedium(*f), *f);
    std::string error;
    if (!WriteFileAtomically(file, raw.data(), raw.size(), &error)) return Fail(error);
    out_ << file << ": formatted as " << HexText(f->id) << " (" << ShapeText(*f) << ")\n";
    return kOk;
  }

  int Export() {
    auto p = Parse({"format"}, {"imd"});
    if (!p) return kUsage;
    auto drive = DriveArg(*p, 2);
    if (!drive) return kUsage;
    const std::string file = p->positional[1];
    DrivesConfig c;
    if (!Load(c)) return kFailed;
    const DriveConfig& d = c.Drive(*drive);
    if (!d.present) return Fail(std::string(1, *drive) + ": there is no such drive");
    if (d.medium.empty()) return Fail(std::string(1, *drive) + ": no medium");
    const std::string source = ResolveMediumPath(path_, d.medium);
    std::error_code ec;
    if (fs::exists(file, ec) && fs::equivalent(file, source, ec)) {
      return Fail(file + " is the medium itself");
    }
    std::string error;
    auto m = LoadMediumFile(source, d.format, &error);
    if (!m) return Fail(error);
    if (p->Get("imd")) {
      if (p->Get("format")) return Usage("--imd and --format do not go together");
      try {
        SaveImd(*m, file);
      } catch (const ImdError& e) {
        return Fail(e.what());
      }
      out_ << *drive << ": " << TrackCount(*m) << " tracks written to " << file << " (ImageDisk)\n";
      return kOk;
    }
    if (m->Blank()) return Fail(std::string(1, *drive) + ": the medium is blank");
    const PhysicalFormat* f = nullptr;
    if (auto text = p->Get("format")) {
      if (int r = FormatArg(*text, f); r != kOk) return r;
    } else {
      f = FindPhysicalFormat(m->formatId);
      if (f == nullptr) {
        if (auto found = IdentifyAnywhere(*m, d.kind)) f = FindPhysicalFormat(found->id);
      }
      if (f == nullptr) return Fail("the medium's format is unknown; name one with --format ID");
    }
    const std::vector<std::uint8_t> raw = RawFromMedium(*m, *f);
    if (!WriteFileAtomically(file, raw.data(), raw.size(), &error)) return Fail(error);
    out_ << *drive << ": " << raw.size() << " bytes written to " << file << " (format " << HexText(f->id)
         << ", " << ShapeText(*f) << ")\n";
    if (!FitsRaw(*m, *f)) {
      out_ << "note: sectors missing or unreadable in this format were written as 0xE5 bytes\n";
    }
    return kOk;
  }

  int Driver() {
    auto p = Parse({"installed", "version", "controller"}, {});
    if (!p) return kUsage;
    if (!p->positional.empty()) return Usage("driver takes options only");
    DrivesConfig c;
    if (!Load(c)) return kFailed;
    if (!YesNoOption(*p, "installed", c.driverInstalled)) return kUsage;
    if (auto v = p->Get("version")) {
      auto n = ParseNumber(*v);
      if (!n) return Usage("--version takes a number such as 0x02020003");
      c.driverVersion = *n;
    }
    if (auto v = p->Get("controller")) {
      if (*v == "standard") {
        c.controller = ControllerKind::Standard;
      } else if (*v == "nec98") {
        c.controller = ControllerKind::NEC98;
      } else {
        return Usage("--controller takes standard or nec98");
      }
    }
    if (int r = Save(c); r != kOk) return r;
    out_ << "Driver: " << (c.driverInstalled ? "installed, " + VersionText(DriverVersion{c.driverVersion}) : "not installed")
         << ", " << (c.controller == ControllerKind::NEC98 ? "NEC98" : "standard") << " controller\n";
    return kOk;
  }

  int Drive() {
    auto p = Parse({"present", "kind", "bios", "clock"}, {});
    if (!p) return kUsage;
    auto drive = DriveArg(*p, 1);
    if (!drive) return kUsage;
    DrivesConfig c;
    if (!Load(c)) return kFailed;
    DriveConfig& d = c.Drive(*drive);
    if (!YesNoOption(*p, "present", d.present)) return kUsage;
    if (auto v = p->Get("kind")) {
      auto k = ParseDriveKind(*v);
      if (!k) return Usage("--kind takes 3.5hd, 3.5dd, 5.25hd, 5.25dd or 8in");
      d.kind = *k;
      d.biosType = BiosTypeOf(*k);
    }
    if (!YesNoOption(*p, "clock", d.clock)) return kUsage;
    if (auto v = p->Get("bios")) {
      auto n = ParseNumber(*v);
      if (!n || *n > 255) return Usage("--bios takes a number from 0 to 255");
      d.biosType = static_cast<std::uint8_t>(*n);
    }
    if (int r = Save(c); r != kOk) return r;
    if (d.present) {
      out_ << *drive << ": " << DriveKindName(d.kind) << " drive, BIOS type "
           << static_cast<unsigned>(d.biosType) << "\n";
    } else {
      out_ << *drive << ": absent\n";
    }
    return kOk;
  }

  int Fault() {
    auto p = Parse({"not-ready", "write-protect", "bad-sector", "format-fails", "absent"}, {"clear"});
    if (!p) return kUsage;
    auto drive = DriveArg(*p, 1);
    if (!drive) return kUsage;
    DrivesConfig c;
    if (!Load(c)) return kFailed;
    DriveConfig& d = c.Drive(*drive);
    if (p->Get("clear")) {
      d.notReady = false;
      d.writeProtected = false;
      d.badSectors.clear();
      d.formatFailures.clear();
    }
    for (const auto& [key, value] : p->options) {
      if (key == "not-ready" || key == "write-protect" || key == "absent") {
        auto b = ParseYesNo(value);
        if (!b) return Usage("--" + key + " takes yes or no");
        if (key == "absent") {
          d.present = !*b;
        } else {
          (key == "not-ready" ? d.notReady : d.writeProtected) = *b;
        }
      } else if (key == "bad-sector") {
        std::string text = value;
        if (auto colon = text.find(':'); colon != std::string::npos) text[colon] = ' ';
        auto b = ParseBadSector(text);
        if (!b) return Usage("--bad-sector takes C/H/R, C/H/R:crc or C/H/R:missing");
        d.badSectors.push_back(*b);
      } else if (key == "format-fails") {
        auto t = ParseTrackPlace(value);
        if (!t) return Usage("--format-fails takes C/H");
        d.formatFailures.push_back(*t);
      }
    }
    if (int r = Save(c); r != kOk) return r;
    out_ << *drive << ": faults set\n";
    return kOk;
  }

  // Asks the emulated driver through the platform layer, as a program would.
  int Identify() {
    auto p = Parse({}, {"deduce"});
    if (!p) return kUsage;
    auto drive = DriveArg(*p, 1);
    if (!drive) return kUsage;
    InstallEmulatedDrives();
    platform::DeviceIo& io = platform::Io();
    const std::string path = std::string("\\\\.\\") + *drive + ":";
    HANDLE h = io.CreateFileA(path.c_str(), 0, 0, OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN);
    if (h == INVALID_HANDLE_VALUE) return Fail(path + ": " + ErrorText(io.GetLastError()));
    auto ask = [&](const char* how) {
      DISK_GEOMETRY g{};
      DWORD ret = 0;
      out_ << *drive << ": " << how << ": ";
      if (!io.DeviceIoControl(h, IOCTL_DISK_GET_DRIVE_GEOMETRY, nullptr, 0, &g, sizeof g, &ret)) {
        out_ << ErrorText(io.GetLastError()) << "\n";
        return;
      }
      out_ << HexText(g.MediaType) << ", " << g.Cylinders.QuadPart << "/" << g.TracksPerCylinder << "/"
           << g.SectorsPerTrack << "x" << g.BytesPerSector << "\n";
      if (g.MediaType == kCustomFormat) {
        std::uint8_t b[kMediaConstantsSize] = {};
        if (io.DeviceIoControl(h, kIoctlGetMediaConstants, nullptr, 0, b, sizeof b, &ret)) {
          const MediaConstants c = MediaConstants::Decode(b);
          out_ << "    size code " << unsigned{c.sizeCode} << ", rate code " << unsigned{c.dataRate}
               << ", " << (c.encoding == 0 ? "FM" : c.encoding == 1 ? "MFM" : "GCR")
               << (c.cylinderShift ? ", double step" : "") << "\n";
        }
      }
    };
    ask("standard driver view");
    const std::uint32_t tag = 0x53584452;  // "SXDR"
    DWORD ret = 0;
    if (io.DeviceIoControl(h, kIoctlBeginExtendedAccess, &tag, 4, nullptr, 0, &ret)) {
      std::uint8_t on = p->Get("deduce") ? 1 : 0, previous = 0;
      io.DeviceIoControl(h, kIoctlSetFormatDeduction, &on, 1, &previous, 1, &ret);
      ask("in extended access");
      io.DeviceIoControl(h, kIoctlSetFormatDeduction, &previous, 1, &on, 1, &ret);
      io.DeviceIoControl(h, kIoctlEndExtendedAccess, nullptr, 0, nullptr, 0, &ret);
    } else {
      out_ << *drive << ": the driver is not installed\n";
    }
    io.CloseHandle(h);
    return kOk;
  }

  static std::string ErrorText(DWORD error) {
    char text[256] = {};
    std::string s = "error " + std::to_string(error);
    if (platform::Io().FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                                      error, 0, text, sizeof text) > 0) {
      std::string t(text);
      while (!t.empty() && (t.back() == '\n' || t.back() == '\r')) t.pop_back();
      s += " (" + t + ")";
    }
    return s;
  }

  int Formats() {
    auto p = Parse({}, {});
    if (!p) return kUsage;
    if (p->positional.size() > 1) return Usage("formats takes at most a drive");
    std::optional<DriveKind> kind;
    if (p->positional.size() == 1) {
      auto drive = ParseDrive(p->positional[0]);
      if (!drive) return Usage("'" + p->positional[0] + "' is not a drive (A: or B:)");
      DrivesConfig c;
      if (!Load(c)) return kFailed;
      kind = c.Drive(*drive).kind;
    }
    for (const PhysicalFormat& f : PhysicalFormats()) {
      if (kind && !DriveCanHandle(*kind, f)) continue;
      out_ << HexText(f.id) << "  " << ShapeText(f) << "\n";
    }
    return kOk;
  }

  const std::vector<std::string>& args_;
  std::ostream& out_;
  std::ostream& err_;
  std::string path_;
};

}  // namespace

int RunDriveTool(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  return Tool(args, out, err).Run();
}

}  // namespace sx::cli
