// The shared context of sectorix-drive's verbs.
#include "cli/drive/context.h"

#include <algorithm>
#include <ostream>

#include "cli/drive/verbs.h"
#include "emulator/identify.h"

namespace sx::cli::drive {

std::optional<std::string> Parsed::Get(std::string_view name) const {
  std::optional<std::string> v;
  for (const auto& [k, val] : options) {
    if (k == name) v = val;
  }
  return v;
}

Context::Context(const std::vector<std::string>& args, std::ostream& out, std::ostream& err)
    : out(out), err(err), args_(args), path_(DrivesConfigPath()) {}

int Context::Usage(const std::string& why) {
  err << "sectorix-drive: " << why << "\n" << UsageText();
  return kExitUsage;
}

int Context::Fail(const std::string& why) {
  err << "sectorix-drive: " << why << "\n";
  return kExitFailed;
}

bool Context::Load(DrivesConfig& c) {
  if (!lock_) lock_.emplace(path_);
  if (!lock_->Held()) {
    err << "sectorix-drive: " << lock_->Error() << "\n";
    return false;
  }
  std::string error;
  if (!LoadDrivesConfig(path_, c, &error)) {
    err << "sectorix-drive: " << error << "\n";
    return false;
  }
  return true;
}

int Context::Save(const DrivesConfig& c) {
  std::string error;
  if (!SaveDrivesConfig(path_, c, &error)) return Fail(error);
  return kExitOk;
}

std::optional<Parsed> Context::Parse(std::initializer_list<std::string_view> valued,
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

std::optional<char> Context::DriveArg(const Parsed& p, std::size_t count) {
  if (p.positional.size() != count) {
    Usage(args_[0] + " takes " + std::to_string(count) + " argument" + (count == 1 ? "" : "s"));
    return std::nullopt;
  }
  auto d = ParseDriveLetter(p.positional[0]);
  if (!d) Usage("'" + p.positional[0] + "' is not a drive (A: or B:)");
  return d;
}

int Context::FormatArg(const std::string& text, const PhysicalFormat*& f) {
  auto id = ParseNumber(text);
  if (!id) return Usage("'" + text + "' is not a format identifier");
  f = FindPhysicalFormat(*id);
  if (f == nullptr) {
    return Fail("the driver knows no format " + HexText(*id) + " (see 'sectorix-drive formats')");
  }
  return kExitOk;
}

std::optional<DriveArgs> Context::StartOnDrive(std::initializer_list<std::string_view> valued,
                                               std::initializer_list<std::string_view> flags,
                                               std::size_t count, int& code) {
  code = kExitUsage;
  auto p = Parse(valued, flags);
  if (!p) return std::nullopt;
  auto drive = DriveArg(*p, count);
  if (!drive) return std::nullopt;
  DriveArgs a{std::move(*p), *drive, {}};
  code = kExitFailed;
  if (!Load(a.config)) return std::nullopt;
  code = kExitOk;
  return a;
}

bool Context::YesNoOption(const Parsed& p, std::string_view name, bool& value) {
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

std::optional<bool> ParseYesNo(std::string_view s) {
  if (s == "yes" || s == "on") return true;
  if (s == "no" || s == "off") return false;
  return std::nullopt;
}

std::string ShapeText(const PhysicalFormat& f) {
  return std::to_string(f.cylinders) + "/" + std::to_string(f.heads) + "/" +
         std::to_string(f.sectors) + "x" + std::to_string(f.BytesPerSector()) + ", " +
         std::to_string(f.TotalBytes() / 1024) + " kB";
}

const char* ControllerText(ControllerKind controller) {
  return controller == ControllerKind::NEC98 ? "NEC98" : "standard";
}

std::size_t TrackCount(const Medium& m) {
  return static_cast<std::size_t>(
      std::count_if(m.tracks.begin(), m.tracks.end(), [](const Track& t) { return !t.Blank(); }));
}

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

}  // namespace sx::cli::drive
