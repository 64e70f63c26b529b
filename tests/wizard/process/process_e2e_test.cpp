// The built sectorix-wizard as a separate process, driven from outside with
// xdotool like a keyboard user would, on TI-99/4A disks in emulated drive A:
// reads and writes, the keys that must not start one, and what the image
// files, the disks and the settings store hold afterwards. Arguments: the
// wizard's and sectorix-drive's paths, or --wine and those of a Windows
// build with emulated drives, which then run in a fresh Wine prefix
// (scripts/wine-checks.sh) and keep their settings in its registry.
#include "formats/ids.h"
#include "formats/layouts.h"

#include "tests/support/gui_process.h"
#include "tests/support/wine.h"

#include <gtest/gtest.h>

#include <stdlib.h>
#include <sys/wait.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/floppy_driver.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;
using namespace sx::support;

std::string gWizard;
std::string gDrive;
bool gWine = false;
constexpr std::size_t kCylinders = 40, kHeads = 2, kSectors = 9, kSectorBytes = 256;
constexpr std::size_t kTrackBytes = kSectors * kSectorBytes;
constexpr const char* kWizardTitle = "^Sectorix Wizard$";
constexpr const char* kV9T9Text = "TI-99/4A V9T9 dsk format (*.dsk)";
std::vector<std::uint8_t> ReadBytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::string ReadText(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// The store is an INI file: "[group/path]" then "key=value" lines.
std::map<std::string, std::string> ReadIni(const fs::path& path) {
  std::map<std::string, std::string> values;
  std::istringstream in(ReadText(path));
  std::string line, group;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.size() >= 2 && line.front() == '[' && line.back() == ']') {
      group = line.substr(1, line.size() - 2);
      continue;
    }
    const auto eq = line.find('=');
    if (eq == std::string::npos) continue;
    std::string value = line.substr(eq + 1);
    if (value.size() >= 2 && value.front() == '"' && value.back() == '"') {
      value = value.substr(1, value.size() - 2);
    }
    std::string plain;
    for (std::size_t i = 0; i < value.size(); ++i) {
      if (value[i] == '\\' && i + 1 < value.size()) ++i;
      plain += value[i];
    }
    values[group + "/" + line.substr(0, eq)] = plain;
  }
  return values;
}

// Sector number in its first two bytes, a running pattern after: every
// sector differs, so a track out of place cannot go unnoticed; disks of
// other variants differ in every sector.
std::vector<std::uint8_t> DiskPattern(unsigned variant = 0) {
  std::vector<std::uint8_t> disk(kCylinders * kHeads * kTrackBytes);
  for (std::size_t i = 0; i < disk.size(); ++i) {
    const std::size_t sector = i / kSectorBytes, offset = i % kSectorBytes;
    const std::size_t fill = sector * 7 + offset * 3 + 0x5A + variant * 41;
    disk[i] = offset == 0   ? static_cast<std::uint8_t>(sector & 0xFF)
              : offset == 1 ? static_cast<std::uint8_t>(sector >> 8)
                            : static_cast<std::uint8_t>(fill & 0xFF);
  }
  return disk;
}

bool WriteBytes(const fs::path& path, const std::vector<std::uint8_t>& bytes) {
  std::ofstream f(path, std::ios::binary | std::ios::trunc);
  f.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  return f.good();
}

class WizardProcessTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (auto missing = DisplayMissing()) GTEST_SKIP() << *missing;

    std::string pattern = (fs::temp_directory_path() / "sxproc-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr) << std::strerror(errno);
    root_ = pattern;
    home_ = root_ / "home";
    out_ = root_ / "out";
    cwd_ = root_ / "cwd";
    for (const fs::path& folder : {home_, out_, cwd_}) fs::create_directories(folder);
    drivesFile_ = (root_ / "drives.cfg").string();
    if (gWine) {
      wine_ = std::make_unique<WinePrefix>();
      if (auto failure = wine_->Create(root_)) FAIL() << *failure;
    }
  }

  void TearDown() override {
    if (HasFailure()) Diagnose();
    program_.Stop();
    wine_.reset();
    std::error_code ec;
    if (!root_.empty()) fs::remove_all(root_, ec);
  }

  // What was on the screen and what the program said, for a failed run.
  void Diagnose() {
    std::cerr << "visible windows:\n" << VisibleWindows();
    const fs::path shot = fs::current_path() / "wizard_process_failure.png";
    if (Picture("root", shot.string())) std::cerr << "screenshot: " << shot.string() << "\n";
    std::cerr << "sectorix-wizard output:\n" << ReadText(root_ / "wizard.log") << "\n";
  }

  // The command line that runs `program`.
  std::vector<std::string> Command(const std::string& program,
                                   const std::vector<std::string>& args = {}) const {
    if (wine_) return wine_->Command(program, args);
    std::vector<std::string> argv = {program};
    argv.insert(argv.end(), args.begin(), args.end());
    return argv;
  }

  // A path as the programs see it.
  std::string Seen(const fs::path& path) const {
    return wine_ ? WinePrefix::WindowsPath(path) : path.string();
  }

  // The environment of both programs: everything of theirs in the scratch folder.
  Env ProgramEnv() const {
    if (wine_) {
      Env env = wine_->Environment();
      env["SECTORIX_DRIVES"] = Seen(drivesFile_);
      return env;
    }
    Env env = CurrentEnv();
    env.erase("LANGUAGE");
    env["HOME"] = home_.string();
    env["SECTORIX_DRIVES"] = drivesFile_;
    env["XDG_CONFIG_HOME"] = (home_ / ".config").string();
    env["XDG_DATA_HOME"] = (home_ / ".local" / "share").string();
    env["XDG_CACHE_HOME"] = (home_ / ".cache").string();
    env["GSETTINGS_BACKEND"] = "memory";
    env["NO_AT_BRIDGE"] = "1";
    env["GTK_OVERLAY_SCROLLING"] = "0";
    // Untranslated labels, so that the mnemonics below are the ones shown.
    env["LANG"] = "C.UTF-8";
    env["LC_ALL"] = "C.UTF-8";
    return env;
  }

  ::testing::AssertionResult DriveTool(const std::vector<std::string>& args) {
    const std::vector<std::string> argv = Command(gDrive, args);
    const Env env = ProgramEnv();
    const Result r = RunCommand(argv, &env);
    if (r.status == 0) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << Describe(argv, r);
  }

  ::testing::AssertionResult WaitForWindow(const std::string& title,
                                           const std::set<std::string>& seen, std::string& id) {
    return sx::support::WaitForWindow(title, seen, id, program_);
  }
  ::testing::AssertionResult Settle(const std::string& window, Shot& shot) {
    return sx::support::Settle(window, program_, shot);
  }
  ::testing::AssertionResult TurnPage(const std::string& window, const std::string& key,
                                      Shot& page) {
    return sx::support::TurnPage(window, key, program_, page);
  }

  // `bytes` as a raw image of the TI format in a 40-track drive A:.
  ::testing::AssertionResult InsertTiDisk(const fs::path& raw,
                                          const std::vector<std::uint8_t>& bytes) {
    if (!WriteBytes(raw, bytes)) return ::testing::AssertionFailure() << "cannot write " << raw;
    auto kind = DriveTool({"drive", "A:", "--kind", "5.25dd"});
    if (!kind) return kind;
    return DriveTool({"insert", "A:", Seen(raw), "--format",
                      sx::platform::floppy::HexText(sx::formats::kTiDsSd40)});
  }

  // Starts the program on an empty store, answers the introduction warning
  // and waits for the welcome page.
  ::testing::AssertionResult StartWizard(std::string& wizard, Shot& page) {
    if (!fs::is_empty(home_) || !StoredSettings().empty()) {
      return ::testing::AssertionFailure() << "the settings store is not empty";
    }
    // Still pictures: no blinking caret, no animations, no fading scroll bars.
    fs::create_directories(home_ / ".config" / "gtk-3.0");
    {
      std::ofstream ini(home_ / ".config" / "gtk-3.0" / "settings.ini");
      ini << "[Settings]\ngtk-cursor-blink = false\ngtk-enable-animations = false\n";
      if (!ini.good()) return ::testing::AssertionFailure() << "cannot write the GTK settings";
    }
    std::string intro;
    auto step = ::testing::AssertionFailure();
    // On a busy machine the toolkit now and then cannot reach the display it
    // reached a moment before; that start is tried once more.
    for (int attempt = 0; attempt < 2 && !step; ++attempt) {
      const fs::path log = root_ / "wizard.log";
      if (!program_.Start(Command(gWizard), ProgramEnv(), log.string(), cwd_.string())) {
        return ::testing::AssertionFailure() << "cannot start " << gWizard;
      }
      Note("started");
      step = WaitForWindow("^Welcome to Sectorix$", {}, intro);
      if (!step && program_.Ended() &&
          ReadText(log).find("Unable to initialize GTK") != std::string::npos) {
        Note("the toolkit could not open the display");
        program_.Reset();
        continue;
      }
      break;
    }
    if (step) step = Keys(intro, {"Return"});
    if (step) step = WaitGone("^Welcome to Sectorix$", intro);
    if (step) step = WaitForWindow(kWizardTitle, {}, wizard);
    if (step) step = Settle(wizard, page);
    Note("welcome page");
    return step;
  }

  // Sends `key` and watches for a while: no window opens, the program goes
  // on and the page stays where it was.
  ::testing::AssertionResult NothingHappens(const std::string& window, const std::string& key,
                                            Shot& page) {
    const std::vector<std::string> before = Visible(".");
    const std::string heading = page.Heading();
    auto sent = Keys(window, {key});
    if (!sent) return sent;
    const auto until = Clock::now() + 2s;
    do {
      for (const std::string& w : Visible(".")) {
        if (std::find(before.begin(), before.end(), w) == before.end()) {
          return ::testing::AssertionFailure() << key << " opened window " << w;
        }
      }
      if (program_.Ended()) return ::testing::AssertionFailure() << key << " ended the program";
      std::this_thread::sleep_for(50ms);
    } while (Clock::now() < until);
    auto settled = Settle(window, page);
    if (!settled) return settled;
    if (page.Heading() != heading) return ::testing::AssertionFailure() << key << " left the page";
    return ::testing::AssertionSuccess();
  }

  // Cancel on the wizard ends the program cleanly.
  ::testing::AssertionResult CancelEnds(const std::string& window) {
    auto sent = Keys(window, {"alt+c"});
    if (!sent) return sent;
    const std::optional<int> status = program_.WaitEnd(kWindowLimit);
    Note("ended");
    if (!status) return ::testing::AssertionFailure() << "sectorix-wizard did not end after Cancel";
    if (!WIFEXITED(*status) || WEXITSTATUS(*status) != 0) {
      return ::testing::AssertionFailure() << "sectorix-wizard ended with wait status " << *status;
    }
    return ::testing::AssertionSuccess();
  }

  // The settings the wizard keeps, by their path below "Sectorix/v2.2"
  // ("Defaults/Drive"), numbers in decimal: from the store's file under HOME,
  // or from the registry of the Wine prefix once its programs have ended.
  std::map<std::string, std::string> StoredSettings() const {
    if (wine_) {
      wine_->WaitIdle();
      std::map<std::string, std::string> values;
      for (const auto& [key, value] :
           wine_->UserValues("Software\\Marvista Consulting Ltd.\\Sectorix\\v2.2")) {
        const bool number = value.rfind("dword:", 0) == 0;
        values[key] = number ? std::to_string(static_cast<std::int32_t>(
                                   std::stoul(value.substr(6), nullptr, 16)))
                             : value.substr(value.find(':') + 1);
      }
      return values;
    }
    std::vector<fs::path> stores;
    for (const auto& entry : fs::recursive_directory_iterator(home_)) {
      if (entry.is_regular_file() &&
          ReadText(entry.path()).find("[Sectorix/v2.2/Defaults]") != std::string::npos) {
        stores.push_back(entry.path());
      }
    }
    std::map<std::string, std::string> values;
    if (stores.size() > 1) ADD_FAILURE() << stores.size() << " settings stores under HOME";
    if (stores.empty()) return values;
    for (const auto& [key, value] : ReadIni(stores[0])) {
      if (key.rfind("Sectorix/v2.2/", 0) == 0) values[key.substr(14)] = value;
    }
    return values;
  }

  // Progress in the test's output, to see where a slow or failed run stood.
  void Note(const std::string& what) const {
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - started_);
    std::cerr << "[" << ms.count() << " ms] " << what << std::endl;
  }

  Clock::time_point started_ = Clock::now();
  fs::path root_, home_, out_, cwd_;
  std::string drivesFile_;
  std::unique_ptr<WinePrefix> wine_;
  Program program_{"sectorix-wizard"};
};

TEST_F(WizardProcessTest, ReadsTiDiskIntoV9T9ImageAndKeepsTheChoices) {
  // Which entry of the file page's layout list is V9T9, counted from the top.
  namespace formats = sx::formats;
  const formats::LayoutGroup layouts =
      formats::LayoutGroupAt(formats::LayoutGroupFor(formats::kTiDsSd40, kHeads));
  std::size_t v9t9 = layouts.size();
  for (std::size_t i = 0; i < layouts.size(); ++i) {
    if (formats::LayoutText(layouts[i]) == kV9T9Text) v9t9 = i;
  }
  ASSERT_LT(v9t9, layouts.size()) << "the TI format offers no V9T9 layout";

  const std::vector<std::uint8_t> disk = DiskPattern();
  const fs::path raw = root_ / "ti-disk.raw";
  ASSERT_TRUE(InsertTiDisk(raw, disk));

  // First run: each page starts with the focus on its first control.
  std::string wizard;
  Shot page;
  ASSERT_TRUE(StartWizard(wizard, page));
  ASSERT_TRUE(TurnPage(wizard, "alt+n", page));  // function page
  ASSERT_TRUE(Keys(wizard, {"Down", "Up"}));     // "Write disk", back to "Read disk"
  ASSERT_TRUE(TurnPage(wizard, "alt+n", page));  // drive page
  Note("drive page");
  ASSERT_TRUE(Keys(wizard, {"Home"}));           // drive A:; detection stays on
  ASSERT_TRUE(TurnPage(wizard, "alt+n", page));  // format page, after detection
  Note("format page");
  ASSERT_TRUE(Keys(wizard, {"Tab", "Home"}));    // the list: the detected format
  ASSERT_TRUE(TurnPage(wizard, "alt+n", page));  // file page
  Note("file page");
  const fs::path image = out_ / "disk.img";
  ASSERT_TRUE(Keys(wizard, {"ctrl+a"}));  // the name field
  ASSERT_TRUE(Type(wizard, Seen(image)));
  std::vector<std::string> layoutKeys = {"Tab", "Home"};  // the layout list, from the top
  layoutKeys.insert(layoutKeys.end(), v9t9, "Down");
  layoutKeys.push_back("alt+f");  // Finish
  ASSERT_TRUE(Keys(wizard, layoutKeys));

  // The read runs; its final message carries the wizard's title.
  std::string message;
  ASSERT_TRUE(WaitForWindow(kWizardTitle, {wizard}, message));
  Note("final message");
  ASSERT_TRUE(Keys(message, {"Return"}));
  ASSERT_TRUE(WaitGone(kWizardTitle, message));

  // The next run, at the function page: Cancel ends the program.
  std::string second;
  ASSERT_TRUE(WaitForWindow(kWizardTitle, {wizard, message}, second));
  Note("second run");
  ASSERT_TRUE(Settle(second, page));
  ASSERT_TRUE(CancelEnds(second));

  // Choosing the layout gave the typed name the layout's extension.
  const fs::path dsk = out_ / "disk.dsk";
  EXPECT_FALSE(fs::exists(image));
  ASSERT_TRUE(fs::exists(dsk));
  const std::vector<std::uint8_t> file = ReadBytes(dsk);
  ASSERT_EQ(file.size(), disk.size());
  // V9T9: head 0 from cylinder 0 outwards, then head 1 from the last
  // cylinder inwards; the raw image holds cylinder by cylinder, head by head.
  for (std::size_t n = 0; n < kCylinders * kHeads; ++n) {
    const std::size_t cylinder = n < kCylinders ? n : 2 * kCylinders - 1 - n;
    const std::size_t head = n < kCylinders ? 0 : 1;
    const auto from =
        disk.begin() + static_cast<std::ptrdiff_t>((cylinder * kHeads + head) * kTrackBytes);
    const auto at = file.begin() + static_cast<std::ptrdiff_t>(n * kTrackBytes);
    ASSERT_TRUE(std::equal(from, from + kTrackBytes, at))
        << "file track " << n << " is not cylinder " << cylinder << " head " << head;
  }
  // The read left the disk as it was.
  EXPECT_EQ(ReadBytes(raw), disk);

  // The store the program wrote at exit.
  const auto stored = StoredSettings();
  auto value = [&](const std::string& key) {
    const auto it = stored.find(key);
    return it == stored.end() ? std::string("(missing)") : it->second;
  };
  EXPECT_EQ(value("Defaults/Function"), "0");
  EXPECT_EQ(value("Defaults/Drive"), "0");
  EXPECT_EQ(value("Defaults/FormatID"), std::to_string(sx::formats::kTiDsSd40));
  EXPECT_EQ(value("Defaults/FormatDescrIndex"), "0");
  EXPECT_EQ(value("Defaults/FileFormat"), kV9T9Text);
  EXPECT_EQ(value("Defaults/Filename"), Seen(dsk));
  EXPECT_EQ(value("Defaults/AutoDetectFormat"), "1");
  EXPECT_EQ(value("Options/DisplayIntroWarning"), "0");
}

// A first read as offered: Enter leaves the welcome page, the default name
// puts the image in the home folder. In the next run, with another disk in
// A:, Back on the welcome page must not run the read again.
TEST_F(WizardProcessTest, DefaultReadLandsInTheHomeFolderAndBackOnTheWelcomePageRunsNothing) {
  if (gWine) GTEST_SKIP() << "on Windows the name offered is C:\\Temp\\Drive.img, not in the home folder";
  const std::vector<std::uint8_t> first = DiskPattern(1), second = DiskPattern(2);
  const fs::path firstRaw = root_ / "first.raw", secondRaw = root_ / "second.raw";
  ASSERT_TRUE(WriteBytes(secondRaw, second));
  ASSERT_TRUE(InsertTiDisk(firstRaw, first));

  std::string wizard;
  Shot page;
  ASSERT_TRUE(StartWizard(wizard, page));
  ASSERT_TRUE(TurnPage(wizard, "Return", page));  // function page, not the About box
  EXPECT_TRUE(Visible("^About Sectorix Wizard$").empty());
  ASSERT_TRUE(TurnPage(wizard, "alt+n", page));   // drive page, "Read disk"
  ASSERT_TRUE(TurnPage(wizard, "alt+n", page));   // format page, after detection
  ASSERT_TRUE(TurnPage(wizard, "alt+n", page));   // file page
  ASSERT_TRUE(Keys(wizard, {"alt+f"}));           // Finish with the name offered
  std::string message;
  ASSERT_TRUE(WaitForWindow(kWizardTitle, {wizard}, message));
  ASSERT_TRUE(Keys(message, {"Return"}));
  ASSERT_TRUE(WaitGone(kWizardTitle, message));

  const fs::path image = home_ / "Drive.img";
  ASSERT_TRUE(fs::exists(image));
  EXPECT_EQ(ReadBytes(image), first);  // the first layout keeps the disk's order
  EXPECT_TRUE(fs::is_empty(cwd_)) << "a file landed in the current folder";

  // Another disk, and the next run: Back to the welcome page, Back again.
  ASSERT_TRUE(InsertTiDisk(secondRaw, second));
  std::string again;
  ASSERT_TRUE(WaitForWindow(kWizardTitle, {wizard, message}, again));
  Note("second run");
  ASSERT_TRUE(Settle(again, page));
  ASSERT_TRUE(TurnPage(again, "alt+b", page));  // welcome page
  ASSERT_TRUE(NothingHappens(again, "alt+b", page));
  ASSERT_TRUE(CancelEnds(again));

  EXPECT_EQ(ReadBytes(image), first);
  EXPECT_EQ(ReadBytes(firstRaw), first);
  EXPECT_EQ(ReadBytes(secondRaw), second);
}

// A read that fails on a bad sector costs no image that was there: the one
// of the name offered stays byte for byte, and what was read lies beside it.
TEST_F(WizardProcessTest, AFailedReadKeepsTheImageThatWasThere) {
  if (gWine) GTEST_SKIP() << "on Windows the name offered is C:\\Temp\\Drive.img, not in the home folder";
  const std::vector<std::uint8_t> disk = DiskPattern(1);
  const fs::path raw = root_ / "disk.raw";
  ASSERT_TRUE(InsertTiDisk(raw, disk));
  ASSERT_TRUE(DriveTool({"fault", "A:", "--bad-sector", "3/0/5"}));

  std::string wizard;
  Shot page;
  ASSERT_TRUE(StartWizard(wizard, page));
  const fs::path image = home_ / "Drive.img";
  const std::vector<std::uint8_t> precious(disk.size(), 0x77);
  ASSERT_TRUE(WriteBytes(image, precious));
  ASSERT_TRUE(TurnPage(wizard, "Return", page));  // function page
  ASSERT_TRUE(TurnPage(wizard, "alt+n", page));   // drive page, "Read disk"
  ASSERT_TRUE(Keys(wizard, {"Tab", "space"}));    // "Skip bad sectors" off
  ASSERT_TRUE(TurnPage(wizard, "alt+n", page));   // format page, after detection
  ASSERT_TRUE(TurnPage(wizard, "alt+n", page));   // file page
  ASSERT_TRUE(Keys(wizard, {"alt+f"}));           // Finish with the name offered
  std::string message;
  ASSERT_TRUE(WaitForWindow("^Reading Failed$", {wizard}, message));
  ASSERT_TRUE(Keys(message, {"Return"}));
  ASSERT_TRUE(WaitGone("^Reading Failed$", message));

  EXPECT_EQ(ReadBytes(image), precious);
  const std::vector<std::uint8_t> partial = ReadBytes(home_ / "Drive.partial.img");
  ASSERT_EQ(partial.size(), 6u * kTrackBytes) << "the tracks before the bad one";
  EXPECT_TRUE(std::equal(partial.begin(), partial.end(), disk.begin()));

  std::string again;
  ASSERT_TRUE(WaitForWindow(kWizardTitle, {wizard, message}, again));
  ASSERT_TRUE(Settle(again, page));
  ASSERT_TRUE(CancelEnds(again));
}

// Enter in the file field, on the read path and then on the write path:
// the page stays and nothing is read or written.
TEST_F(WizardProcessTest, EnterInTheFileFieldStartsNoReadAndNoWrite) {
  const std::vector<std::uint8_t> disk = DiskPattern(1), imageBytes = DiskPattern(2);
  const fs::path raw = root_ / "disk.raw", image = out_ / "image.img", typed = out_ / "typed.img";
  ASSERT_TRUE(WriteBytes(image, imageBytes));
  ASSERT_TRUE(InsertTiDisk(raw, disk));

  std::string wizard;
  Shot page;
  ASSERT_TRUE(StartWizard(wizard, page));
  for (int i = 0; i < 4; ++i) ASSERT_TRUE(TurnPage(wizard, "alt+n", page));  // to the file page
  ASSERT_TRUE(Keys(wizard, {"ctrl+a"}));
  ASSERT_TRUE(Type(wizard, Seen(typed)));
  ASSERT_TRUE(NothingHappens(wizard, "Return", page));
  Note("read path");

  ASSERT_TRUE(TurnPage(wizard, "alt+b", page));  // format page
  ASSERT_TRUE(TurnPage(wizard, "alt+b", page));  // drive page
  // There alt+b reaches "Skip &bad sectors" too; Back is the control
  // before the page's first one.
  ASSERT_TRUE(Keys(wizard, {"shift+Tab"}));
  ASSERT_TRUE(TurnPage(wizard, "Return", page));  // function page
  ASSERT_TRUE(Keys(wizard, {"Down", "space"}));  // "Write disk"
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(TurnPage(wizard, "alt+n", page));  // file page
  ASSERT_TRUE(Keys(wizard, {"ctrl+a"}));
  ASSERT_TRUE(Type(wizard, Seen(image)));
  ASSERT_TRUE(NothingHappens(wizard, "Return", page));
  Note("write path");
  ASSERT_TRUE(CancelEnds(wizard));

  EXPECT_FALSE(fs::exists(typed));
  EXPECT_EQ(ReadBytes(raw), disk);
  EXPECT_EQ(ReadBytes(image), imageBytes);
  EXPECT_TRUE(fs::is_empty(cwd_));
}

}  // namespace

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  std::vector<std::string> args(argv + 1, argv + argc);
  gWine = !args.empty() && args.front() == "--wine";
  if (gWine) args.erase(args.begin());
  if (args.size() != 2) {
    std::cerr << "usage: " << argv[0] << " [--wine] SECTORIX-WIZARD SECTORIX-DRIVE\n";
    return 2;
  }
  gWizard = fs::absolute(args[0]).string();
  gDrive = fs::absolute(args[1]).string();
  return RUN_ALL_TESTS();
}
