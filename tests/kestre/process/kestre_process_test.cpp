// The real kestre as a separate process under a display: started with
// "/DIR" on an emulated drive holding a TI disk with subdirectories, its
// lists show what `sectorix ti-catalog` prints for that disk; opening a
// directory with the keyboard lists what ti-catalog lists for it. The
// lists are read from the file that KESTRE_LIST_TRACE names.
#include <gtest/gtest.h>

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <cstdlib>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "cli/common.h"
#include "cli/sectorix/sectorix.h"
#include "emulator/testing.h"
#include "formats/ids.h"
#include "tests/kestre/ti_disk.h"
#include "kestre/core/command_line.h"
#include "tests/support/files.h"
#include "tests/support/process.h"

extern char** environ;

namespace sx::kestre {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Json = nlohmann::ordered_json;
using Rows = std::vector<std::vector<std::string>>;

std::string gKestre;

// A program started in the background, ended with the test.
class Child {
 public:
  bool Start(const std::vector<std::string>& argv) {
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    return ::posix_spawn(&pid_, args[0], nullptr, nullptr, args.data(), environ) == 0;
  }
  bool Running() {
    if (pid_ <= 0) return false;
    int status = 0;
    if (::waitpid(pid_, &status, WNOHANG) != pid_) return true;
    pid_ = -1;
    exitCode_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return false;
  }
  pid_t Pid() const { return pid_; }
  // The exit status once it ended; a signal's as 128 and its number.
  int ExitCode() const { return exitCode_; }
  bool WaitEnd(std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (Running() && std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_for(20ms);
    return !Running();
  }
  ~Child() {
    if (!Running()) return;
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
  }

 private:
  pid_t pid_ = -1;
  int exitCode_ = -1;
};

std::string Trimmed(std::string s) {
  s.erase(s.find_last_not_of(' ') + 1);
  return s;
}

// The lists as kestre wrote them: rows by kind, trailing blanks dropped as
// ti-catalog drops them.
struct Lists {
  Rows drive, volume, files;
};

std::optional<Lists> ReadLists(const fs::path& file) {
  const std::string text = support::ReadFileString(file);
  if (text.size() < 4 || text.substr(text.size() - 4) != "end\n") return std::nullopt;
  Lists lists;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line) && line != "end";) {
    std::vector<std::string> cells;
    for (std::size_t at = 0;;) {
      const std::size_t tab = line.find('\t', at);
      cells.push_back(Trimmed(line.substr(at, tab - at)));
      if (tab == std::string::npos) break;
      at = tab + 1;
    }
    const std::string kind = cells.front();
    cells.erase(cells.begin());
    (kind == "drive" ? lists.drive : kind == "volume" ? lists.volume : lists.files).push_back(cells);
  }
  return lists;
}

// Waits for lists that `ready` accepts.
template <class Ready>
std::optional<Lists> WaitForLists(const fs::path& file, Child& kestre, Ready ready) {
  const auto deadline = std::chrono::steady_clock::now() + 60s;
  while (std::chrono::steady_clock::now() < deadline && kestre.Running()) {
    if (auto lists = ReadLists(file); lists && ready(*lists)) return lists;
    std::this_thread::sleep_for(50ms);
  }
  return ReadLists(file);
}

std::string Text(const Json& value) {
  return value.is_string() ? value.get<std::string>() : value.dump();
}

std::vector<std::string> DriveRowOf(const Json& d) {
  return {"Drive " + Text(d["drive"]), Text(d["size"]), Text(d["tracks"]), Text(d["sides"]),
          Text(d["sectorsPerTrack"]), Text(d["bytesPerSector"]), Text(d["mediaType"])};
}

std::vector<std::string> VolumeRowOf(const Json& v) {
  return {Text(v["name"]),      Text(v["size"]),      Text(v["tracks"]),
          Text(v["sides"]),     Text(v["sectorsPerTrack"]), Text(v["densityText"]),
          Text(v["auSectors"]), Text(v["sectors"]),   Text(v["free"]),
          Text(v["used"]),      Text(v["files"])};
}

Rows FileRowsOf(const Json& directory) {
  Rows rows;
  for (const Json& f : directory["files"])
    rows.push_back({Text(f["n"]), Text(f["name"]), f["protected"].get<bool>() ? "P" : "_",
                    Text(f["fileSectors"]), Text(f["fileLength"]), Text(f["fileType"]), ""});
  return rows;
}

// The file rows of a list, without the directory rows above them.
Rows FilesOnly(const Rows& rows) {
  Rows files;
  for (const auto& r : rows)
    if (r.size() > 1 && r[1] != "<DIR>") files.push_back(r);
  return files;
}

bool X(const std::string& args) {
  return std::system(("xdotool " + args + " >/dev/null 2>&1").c_str()) == 0;
}

// The id of the visible window titled `title`, waiting for it.
std::string WindowId(const std::string& title) {
  FILE* pipe = ::popen(("xdotool search --sync --onlyvisible --name '^" + title + "$' 2>/dev/null").c_str(), "r");
  if (!pipe) return {};
  char id[64] = {};
  const bool read = std::fgets(id, sizeof id, pipe) != nullptr;
  ::pclose(pipe);
  std::string text = read ? id : "";
  while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
  return text;
}

// Keys as a keyboard gives them: to the window under the pointer, which
// without a window manager has the focus; `at` pixels into the window.
bool Keys(const std::string& window, const std::string& keys, int at = 300) {
  const std::string where = std::to_string(at) + " " + std::to_string(at);
  return X("mousemove --window " + window + " " + where) && X("key --delay 80 " + keys);
}

// The ids of the visible windows titled `title` now.
std::vector<std::string> VisibleWindows(const std::string& title) {
  std::vector<std::string> ids;
  FILE* pipe = ::popen(("xdotool search --onlyvisible --name '^" + title + "$' 2>/dev/null").c_str(), "r");
  if (!pipe) return ids;
  char line[64];
  while (std::fgets(line, sizeof line, pipe)) ids.push_back(Trimmed(std::string(line, std::strcspn(line, "\n"))));
  ::pclose(pipe);
  return ids;
}

bool Shown(const std::string& title, const std::string& id) {
  const auto ids = VisibleWindows(title);
  return std::find(ids.begin(), ids.end(), id) != ids.end();
}

// Answers the next message box titled `title` with `keys` (its window is
// small, so the pointer stays near its corner) and waits until it is gone.
// A box that has only just been mapped may miss the keys: they are given
// again while that same box stays.
// `other` is a window of the same title that is not the box (the main
// window, whose title the program's plain boxes share).
::testing::AssertionResult AnswerBox(const std::string& title, const std::string& keys,
                                     Child& kestre, const std::string& other = {}) {
  const auto deadline = std::chrono::steady_clock::now() + 60s;
  std::vector<std::string> ids;
  auto boxes = [&] {
    std::vector<std::string> found = VisibleWindows(title);
    std::erase(found, other);
    return found;
  };
  while ((ids = boxes()).empty()) {
    if (!kestre.Running()) return ::testing::AssertionFailure() << "kestre ended before " << title;
    if (std::chrono::steady_clock::now() > deadline)
      return ::testing::AssertionFailure() << "no box " << title;
    std::this_thread::sleep_for(50ms);
  }
  const std::string id = ids.front();
  for (int attempt = 0; attempt < 5 && Shown(title, id); ++attempt) {
    if (!Keys(id, keys, 20)) return ::testing::AssertionFailure() << "xdotool failed";
    for (int wait = 0; wait < 40 && Shown(title, id); ++wait) std::this_thread::sleep_for(50ms);
  }
  if (Shown(title, id)) return ::testing::AssertionFailure() << title << " stayed";
  return ::testing::AssertionSuccess();
}

// The program's message boxes now: its visible windows narrower than its
// main window.
std::vector<std::string> BoxesOf(pid_t pid) {
  std::vector<std::string> boxes;
  FILE* pipe = ::popen(("xdotool search --onlyvisible --pid " + std::to_string(pid) + " 2>/dev/null").c_str(), "r");
  if (!pipe) return boxes;
  char line[64];
  std::vector<std::string> ids;
  while (std::fgets(line, sizeof line, pipe)) ids.push_back(Trimmed(std::string(line, std::strcspn(line, "\n"))));
  ::pclose(pipe);
  for (const std::string& id : ids) {
    FILE* g = ::popen(("xdotool getwindowgeometry --shell " + id + " 2>/dev/null").c_str(), "r");
    if (!g) continue;
    int width = 0;
    while (std::fgets(line, sizeof line, g))
      if (std::strncmp(line, "WIDTH=", 6) == 0) width = std::atoi(line + 6);
    ::pclose(g);
    if (width > 0 && width < 600) boxes.push_back(id);
  }
  return boxes;
}

std::string WindowName(const std::string& id) {
  FILE* pipe = ::popen(("xdotool getwindowname " + id + " 2>/dev/null").c_str(), "r");
  if (!pipe) return {};
  char line[256] = {};
  const bool read = std::fgets(line, sizeof line, pipe) != nullptr;
  ::pclose(pipe);
  return read ? Trimmed(std::string(line, std::strcspn(line, "\n"))) : "";
}

// A box's title and the keys that answer it.
using Answers = std::vector<std::pair<std::string, std::string>>;

// Answers each box the program shows until it ends: the boxes `answers`
// names, in their order, with their keys; every other one with Return.
::testing::AssertionResult AnswerUntilEnd(Child& kestre, const Answers& answers) {
  const auto deadline = std::chrono::steady_clock::now() + 90s;
  std::size_t answered = 0;
  while (kestre.Running()) {
    if (std::chrono::steady_clock::now() > deadline)
      return ::testing::AssertionFailure() << "kestre did not end";
    const pid_t pid = kestre.Pid();
    const std::vector<std::string> boxes = BoxesOf(pid);
    if (boxes.empty()) {
      std::this_thread::sleep_for(50ms);
      continue;
    }
    const std::string id = boxes.front();
    const bool special = answered < answers.size() && WindowName(id) == answers[answered].first;
    if (!Keys(id, special ? answers[answered].second : "Return", 20))
      return ::testing::AssertionFailure() << "xdotool failed";
    for (int wait = 0; wait < 40 && kestre.Running(); ++wait) {
      const auto now = BoxesOf(pid);
      if (std::find(now.begin(), now.end(), id) == now.end()) {
        if (special) ++answered;
        break;
      }
      std::this_thread::sleep_for(50ms);
    }
  }
  return ::testing::AssertionSuccess();
}

void SetProgramEnvironment(const support::TempDir& home) {
  ::setenv("HOME", home.Path().c_str(), 1);
  ::setenv("XDG_CONFIG_HOME", (home.Path() / ".config").c_str(), 1);
  ::setenv("GSETTINGS_BACKEND", "memory", 1);
  ::setenv("NO_AT_BRIDGE", "1", 1);
  ::setenv("LC_ALL", "C.UTF-8", 1);
}

TEST(KestreProcess, DirShowsWhatTiCatalogPrintsAndOpensADirectoryFromTheKeyboard) {
  const char* display = std::getenv("DISPLAY");
  if (!display || !*display) GTEST_SKIP() << "no display";
  if (!X("getdisplaygeometry")) GTEST_SKIP() << "xdotool cannot reach the display";

  emulator::TestDrives drives;  // SECTORIX_DRIVES, which kestre inherits
  drives.SetDriveKind('A', emulator::DriveKind::k525DD40);
  drives.InsertRawFile('A', test::Fixture("subdirs.raw"), formats::kTiDsSd40);
  std::ostringstream out, err;
  std::istringstream none;
  ASSERT_EQ(cli::Main({"ti-catalog", "A:", "--json"}, out, err, none, ui::ConsoleOptions{}), 0)
      << err.str();
  const Json catalog = Json::parse(out.str());
  ASSERT_EQ(catalog["directories"].size(), 3u);

  support::TempDir home;
  const fs::path trace = home.Path() / "lists.txt";
  SetProgramEnvironment(home);
  ::setenv("KESTRE_LIST_TRACE", trace.c_str(), 1);
  Child kestre;
  ASSERT_TRUE(kestre.Start({gKestre, "/DIR"}));

  auto lists = WaitForLists(trace, kestre, [](const Lists& l) { return !l.files.empty(); });
  ASSERT_TRUE(lists) << "kestre showed no catalog";
  ASSERT_EQ(lists->drive.size(), 1u);
  EXPECT_EQ(lists->drive[0], DriveRowOf(catalog["drive"]));
  ASSERT_EQ(lists->volume.size(), 1u);
  EXPECT_EQ(lists->volume[0], VolumeRowOf(catalog["volume"]));
  // The directory rows, then the root's files.
  ASSERT_GE(lists->files.size(), 3u);
  EXPECT_EQ(lists->files[0][0], "<Root>");
  EXPECT_EQ(lists->files[0][3], "<Active Dir>");
  EXPECT_EQ(lists->files[1][0], Text(catalog["directories"][1]["name"]));
  EXPECT_EQ(lists->files[2][0], Text(catalog["directories"][2]["name"]));
  EXPECT_EQ(FilesOnly(lists->files), FileRowsOf(catalog["directories"][0]));

  // The file list has the focus: from the root's row down to the first
  // directory below it, and Return opens it.
  const std::string window = WindowId("Kestre Win");
  ASSERT_FALSE(window.empty());
  ASSERT_TRUE(Keys(window, "Home Down Return"));
  lists = WaitForLists(trace, kestre, [](const Lists& l) {
    return l.files.size() > 1 && l.files[1][3] == "<Active Dir>";
  });
  ASSERT_TRUE(lists);
  ASSERT_GE(lists->files.size(), 2u);
  EXPECT_EQ(lists->files[1][3], "<Active Dir>") << "the keys did not open GAMES";
  EXPECT_EQ(FilesOnly(lists->files), FileRowsOf(catalog["directories"][1]));

  // Ctrl+E ends the program.
  ASSERT_TRUE(Keys(window, "ctrl+e"));
  EXPECT_TRUE(kestre.WaitEnd(60s)) << "kestre did not end";
}

// The round a user makes: an image written onto an unformatted floppy with
// "/WRITE" (kestre offers the format, formats and writes), then the floppy
// read back into another image with "/READ"; the bytes come back the same.
TEST(KestreProcess, WritesAnImageOntoANewFloppyAndReadsItBackToTheSameBytes) {
  const char* display = std::getenv("DISPLAY");
  if (!display || !*display) GTEST_SKIP() << "no display";
  if (!X("getdisplaygeometry")) GTEST_SKIP() << "xdotool cannot reach the display";

  emulator::TestDrives drives;  // SECTORIX_DRIVES, which kestre inherits
  drives.SetDriveKind('A', emulator::DriveKind::k525DD40);
  drives.InsertBlank('A');
  support::TempDir home;
  SetProgramEnvironment(home);
  ::unsetenv("KESTRE_LIST_TRACE");
  const std::vector<std::uint8_t> image = test::StampedDisk(40, 2, 18, 2);
  const fs::path source = home.Path() / "source image.dsk";
  const fs::path back = home.Path() / "back.dsk";
  support::WriteFileBytes(source, image);
  // kestre keeps its formatter's choices in the current folder, which it
  // takes from here.
  const fs::path folder = fs::current_path();
  fs::current_path(home.Path());

  {
    Child kestre;
    ASSERT_TRUE(kestre.Start({gKestre, source.string(), "A:", "/WRITE"}));
    ASSERT_TRUE(AnswerBox("Kestre Win - Write a Floppy", "Return", kestre));  // Yes, format it
    ASSERT_TRUE(AnswerBox("TI Disk Formatter", "Return", kestre));           // formatted: Done
    ASSERT_TRUE(AnswerBox("TI Disk Write", "Return", kestre));               // Yes, overwrite
    ASSERT_TRUE(AnswerBox("TI Disk Write", "Return", kestre));               // written: Done
    ASSERT_TRUE(kestre.WaitEnd(60s)) << "kestre did not end after /WRITE";
  }
  EXPECT_EQ(drives.MediumBytes('A', formats::kTiDsDd40), test::DriveOrder(image, 40, 2, 18));

  {
    Child kestre;
    ASSERT_TRUE(kestre.Start({gKestre, "A:", back.string(), "/READ"}));
    ASSERT_TRUE(AnswerBox("TI Read Disk", "Return", kestre));  // read: Done
    ASSERT_TRUE(kestre.WaitEnd(60s)) << "kestre did not end after /READ";
    EXPECT_EQ(kestre.ExitCode(), kExitCompleted);
  }
  fs::current_path(folder);
  EXPECT_EQ(support::ReadFileBytes(back), image);
  EXPECT_TRUE(fs::exists(home.Path() / "FormatParms.ini"));
}

// "/READ" without the user tells its caller how the read ended: a failure
// and a cancel each by a status of its own.
struct EndCase {
  const char* name;
  char drive;
  bool disk;                      // a TI disk in A:, else no disk
  bool badSector;                 // with a sector that does not read
  Answers answers;                // of the boxes not answered Return
  int exitCode;
};

class KestreCommandLine : public ::testing::TestWithParam<EndCase> {};

TEST_P(KestreCommandLine, ExitsWithHowTheReadEnded) {
  const char* display = std::getenv("DISPLAY");
  if (!display || !*display) GTEST_SKIP() << "no display";
  if (!X("getdisplaygeometry")) GTEST_SKIP() << "xdotool cannot reach the display";
  const EndCase& c = GetParam();
  emulator::TestDrives drives;
  drives.SetDriveKind('A', emulator::DriveKind::k525DD40);
  drives.SetDrivePresent('B', false);
  if (c.disk) drives.InsertRaw('A', test::DriveOrder(test::StampedDisk(40, 2, 18, 2), 40, 2, 18), formats::kTiDsDd40);
  if (c.badSector) drives.AddBadSector('A', 3, 0, 4);
  support::TempDir home;
  SetProgramEnvironment(home);
  ::unsetenv("KESTRE_LIST_TRACE");
  const fs::path out = home.Path() / "out.dsk";

  Child kestre;
  ASSERT_TRUE(kestre.Start({gKestre, std::string(1, c.drive) + ":", out.string(), "/READ"}));
  ASSERT_TRUE(AnswerUntilEnd(kestre, c.answers));
  EXPECT_EQ(kestre.ExitCode(), c.exitCode);
}

INSTANTIATE_TEST_SUITE_P(
    Reads, KestreCommandLine,
    ::testing::Values(EndCase{"Completed", 'A', true, false, {}, kExitCompleted},
                      EndCase{"NoDisk", 'A', false, false, {}, kExitFailed},
                      EndCase{"NoDriveB", 'B', true, false, {}, kExitFailed},
                      EndCase{"CancelledAtABadSector", 'A', true, true, {{"TI Read Disk", "Escape"}}, kExitCancelled}),
    [](const auto& info) { return std::string(info.param.name); });

// SIGTERM in the middle of a read stops it as Abort does: the program ends
// cancelled, and no temporary file of the image is left.
TEST(KestreProcess, SigtermStopsAReadAndLeavesNoTemporaryFile) {
  const char* display = std::getenv("DISPLAY");
  if (!display || !*display) GTEST_SKIP() << "no display";
  if (!X("getdisplaygeometry")) GTEST_SKIP() << "xdotool cannot reach the display";
  emulator::TestDrives drives;
  drives.SetDriveKind('A', emulator::DriveKind::k525DD40);
  drives.InsertRaw('A', test::DriveOrder(test::StampedDisk(40, 2, 18, 2), 40, 2, 18), formats::kTiDsDd40);
  support::TempDir home;
  SetProgramEnvironment(home);
  ::unsetenv("KESTRE_LIST_TRACE");
  support::ProgramTrace trace((home.Path() / "trace.fifo").string());
  ::setenv("SECTORIX_TRACE", (home.Path() / "trace.fifo").c_str(), 1);

  Child kestre;
  ASSERT_TRUE(kestre.Start({gKestre, "A:", (home.Path() / "out.dsk").string(), "/READ"}));
  ::unsetenv("SECTORIX_TRACE");
  ASSERT_TRUE(trace.WaitUntilHeld(kestre.Pid()));
  ::kill(kestre.Pid(), SIGTERM);
  trace.Release();
  ASSERT_TRUE(AnswerUntilEnd(kestre, {}));
  EXPECT_EQ(kestre.ExitCode(), kExitCancelled);
  for (const auto& e : fs::directory_iterator(home.Path()))
    EXPECT_NE(e.path().extension(), ".part") << e.path();
}

// Cancel in the box at the first bad sector: the image the user had is left
// byte for byte, what was read is kept beside it, and the status says so.
TEST(KestreProcess, CancelAtABadSectorKeepsTheImageThatWasThere) {
  const char* display = std::getenv("DISPLAY");
  if (!display || !*display) GTEST_SKIP() << "no display";
  if (!X("getdisplaygeometry")) GTEST_SKIP() << "xdotool cannot reach the display";

  emulator::TestDrives drives;
  drives.SetDriveKind('A', emulator::DriveKind::k525DD40);
  const std::vector<std::uint8_t> disk = test::StampedDisk(40, 1, 9, 1);
  drives.InsertRaw('A', test::DriveOrder(disk, 40, 1, 9), formats::kTiSsSd40);
  drives.AddBadSector('A', 0, 0, 5);
  drives.AddBadSector('A', 1, 0, 2);
  support::TempDir home;
  SetProgramEnvironment(home);
  ::unsetenv("KESTRE_LIST_TRACE");
  const fs::path keep = home.Path() / "keep.dsk";
  const std::vector<std::uint8_t> precious(92160, 0x77);
  support::WriteFileBytes(keep, precious);

  Child kestre;
  ASSERT_TRUE(kestre.Start({gKestre, "A:", keep.string(), "/READ"}));
  const std::string window = WindowId("Kestre Win");
  ASSERT_FALSE(window.empty());
  ASSERT_TRUE(AnswerBox("Kestre Win", "Return", kestre, window));  // the system's text
  ASSERT_TRUE(AnswerBox("TI Read Disk", "Escape", kestre));        // Cancel is suggested
  ASSERT_TRUE(AnswerBox("TI Read Disk", "Return", kestre));        // Done
  ASSERT_TRUE(kestre.WaitEnd(60s)) << "kestre did not end after /READ";
  EXPECT_EQ(support::ReadFileBytes(keep), precious);
  EXPECT_EQ(support::ReadFileBytes(home.Path() / "keep.partial.dsk"),
            std::vector<std::uint8_t>(disk.begin(), disk.begin() + 5 * 256));
}

// An image shorter than its header says is written only after a question
// that says so, and the disk gets every byte the file has: the 80 bytes of
// its last part-filled sector too.
TEST(KestreProcess, AShortImageIsWrittenOnlyAfterTheQuestionAndWithItsLastBytes) {
  const char* display = std::getenv("DISPLAY");
  if (!display || !*display) GTEST_SKIP() << "no display";
  if (!X("getdisplaygeometry")) GTEST_SKIP() << "xdotool cannot reach the display";

  emulator::TestDrives drives;
  drives.SetDriveKind('A', emulator::DriveKind::k525DD40);
  drives.InsertRaw('A', test::DriveOrder(test::StampedDisk(40, 1, 9, 1), 40, 1, 9),
                   formats::kTiSsSd40);
  support::TempDir home;
  SetProgramEnvironment(home);
  ::unsetenv("KESTRE_LIST_TRACE");
  std::vector<std::uint8_t> image = test::StampedDisk(40, 1, 9, 1);
  std::fill(image.begin() + 256, image.end(), 0x6D);
  image.resize(50000);
  const fs::path source = home.Path() / "short.dsk";
  support::WriteFileBytes(source, image);

  Child kestre;
  ASSERT_TRUE(kestre.Start({gKestre, source.string(), "A:", "/WRITE"}));
  ASSERT_TRUE(AnswerBox("TI Disk Write", "Return", kestre));  // 42,160 bytes short: Yes
  ASSERT_TRUE(AnswerBox("TI Disk Write", "Return", kestre));  // overwrite the disk: Yes
  ASSERT_TRUE(AnswerBox("TI Disk Write", "Return", kestre));  // Done
  ASSERT_TRUE(kestre.WaitEnd(60s)) << "kestre did not end after /WRITE";
  std::vector<std::uint8_t> expected = image;
  expected.resize(92160, 0);
  EXPECT_EQ(drives.MediumBytes('A', formats::kTiSsSd40), test::DriveOrder(expected, 40, 1, 9));
}

}  // namespace
}  // namespace sx::kestre

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s KESTRE\n", argv[0]);
    return 2;
  }
  sx::kestre::gKestre = argv[1];
  return RUN_ALL_TESTS();
}
