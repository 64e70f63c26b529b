// A fresh Wine prefix for the Windows programs' tests.
#include "tests/support/wine.h"

#include <fstream>
#include <sstream>
#include <system_error>

namespace sx::support {
namespace {

namespace fs = std::filesystem;

// Drops an escaping backslash and keeps the character after it, so Software\\Maker in the file
// comes out as Software\Maker. A backslash at the very end escapes nothing and is kept.
std::string Unescape(const std::string& s) {
  std::string plain;
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '\\' && i + 1 < s.size()) ++i;
    plain += s[i];
  }
  return plain;
}

}  // namespace

WinePrefix::~WinePrefix() {
  // path_ stays empty until Create runs, so an unused object starts no wineserver here.
  if (!path_.empty()) Kill();
}

std::optional<std::string> WinePrefix::Create(const fs::path& folder) {
  path_ = folder / "prefix";
  env_ = CurrentEnv();
  env_["WINEPREFIX"] = path_.string();
  env_["WINEARCH"] = "win64";
  env_["WINEDEBUG"] = "-all";
  // No Mono or Gecko installer dialogs in a fresh prefix.
  env_["WINEDLLOVERRIDES"] = "mscoree,mshtml=";
  // Untranslated labels, so that the tests' mnemonics are the ones shown.
  env_["LANG"] = "C.UTF-8";
  env_["LC_ALL"] = "C.UTF-8";
  // gettext can rank LANGUAGE above LC_ALL, so an inherited one is removed.
  env_.erase("LANGUAGE");

  const std::vector<std::string> boot = {"wine", "wineboot", "--init"};
  Result r = RunCommand(boot, &env_, 180s);
  if (r.status != 0) return "the Wine prefix could not be made: " + Describe(boot, r);
  WaitIdle();
  // Wine draws the windows' frames and captions itself.
  const std::vector<std::string> frames = {"wine", "reg", "add", "HKCU\\Software\\Wine\\X11 Driver",
                                           "/v", "Managed", "/d", "N", "/f"};
  r = RunCommand(frames, &env_, 60s);
  if (r.status != 0) return Describe(frames, r);
  // The symbols of the captions' buttons (Debian's fonts-wine), which this
  // Wine does not find in its own folder.
  std::error_code ignored;
  // A failed copy neither throws nor fails Create: a host without this font still gets its prefix.
  fs::copy_file("/usr/share/wine/fonts/marlett.ttf",
                path_ / "drive_c" / "windows" / "Fonts" / "marlett.ttf", ignored);
  return std::nullopt;
}

std::optional<std::string> WinePrefix::SetScale(int percent) {
  // Integer arithmetic rounds down: 150 gives 144, 125 gives 120 and 110 gives 105.
  const std::vector<std::string> dpi = {"wine", "reg", "add", "HKCU\\Control Panel\\Desktop", "/v",
                                        "LogPixels", "/t", "REG_DWORD", "/d",
                                        std::to_string(96 * percent / 100), "/f"};
  const Result r = RunCommand(dpi, &env_, 60s);
  if (r.status != 0) return Describe(dpi, r);
  WaitIdle();
  return std::nullopt;
}

std::vector<std::string> WinePrefix::Command(const std::string& exe,
                                             const std::vector<std::string>& args) const {
  std::vector<std::string> argv = {"wine", exe};
  argv.insert(argv.end(), args.begin(), args.end());
  return argv;
}

Result WinePrefix::Run(const std::string& exe, const std::vector<std::string>& args) const {
  return RunCommand(Command(exe, args), &env_, 120s);
}

Result WinePrefix::Server(const std::string& option) const {
  // env_ carries WINEPREFIX, which picks the server; without it --kill could reach the programs of
  // another prefix.
  return RunCommand({"wineserver", option}, &env_, 120s);
}

void WinePrefix::WaitIdle() const { Server("--wait"); }

void WinePrefix::Kill() const { Server("--kill"); }

std::string WinePrefix::WindowsPath(const fs::path& path) {
  // Made absolute first, since a relative path would not start at the root of Z:. The path
  // /tmp/a.dsk becomes Z:\tmp\a.dsk.
  std::string windows = "Z:" + fs::absolute(path).string();
  for (char& c : windows) {
    if (c == '/') c = '\\';
  }
  return windows;
}

std::map<std::string, std::string> WinePrefix::UserValues(const std::string& key) const {
  std::ifstream file(path_ / "user.reg", std::ios::binary);
  std::map<std::string, std::string> values;
  std::string line, below;
  bool inside = false;
  while (std::getline(file, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (!line.empty() && line.front() == '[') {
      // "[Software\\Maker\\Key] 1797936392"
      const std::string section = Unescape(line.substr(1, line.rfind(']') - 1));
      // The added backslash rules out a mere common beginning: for the key Software\Maker,
      // Software\Maker\Key lies below it and Software\Makers does not. The comparison is
      // case-sensitive.
      inside = section == key || section.rfind(key + "\\", 0) == 0;
      // The + 1 skips the backslash after the key, so that section gives Key/, and the key itself
      // gives nothing.
      below = inside && section.size() > key.size() ? section.substr(key.size() + 1) + "/" : "";
      for (char& c : below) c = c == '\\' ? '/' : c;
      continue;
    }
    // Named values start with a quote; the default value (@=) and lines such as #time= are passed
    // over.
    if (!inside || line.empty() || line.front() != '"') continue;
    const std::size_t eq = line.find("\"=");
    if (eq == std::string::npos) continue;
    std::string value = line.substr(eq + 2);
    // Quoted data is a plain string. Data of other types, such as dword:00000060, goes into the
    // map as written.
    if (value.size() >= 2 && value.front() == '"' && value.back() == '"') {
      value = "sz:" + Unescape(value.substr(1, value.size() - 2));
    }
    values[below + Unescape(line.substr(1, eq - 1))] = value;
  }
  return values;
}

}  // namespace sx::support
