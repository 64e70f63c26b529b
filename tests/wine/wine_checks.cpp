// The Windows programs under Wine, as a Windows user without the floppy
// driver meets them: a fresh Wine prefix (an empty registry, no drive A:),
// the command line's help, its format list and its word on drive A:,
// sectorix-ver's not-installed box, the wizard's first and second start
// and the settings it leaves in the registry, kestre's start and end, and
// the installer and its uninstaller.
//
// Arguments: the folder of the Windows programs, optionally --installer
// FILE, --pictures DIR (the windows' pictures go there) and --scale PERCENT
// (the display's scale, 100 by default). Run by
// scripts/wine-checks.sh under Xvfb.
#include "tests/support/files.h"
#include "tests/support/gui_process.h"
#include "tests/support/wine.h"
#include "tests/support/wine_suite.h"

#include <gtest/gtest.h>

#include <stdlib.h>
#include <sys/wait.h>

#include <filesystem>
#include <iostream>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace sx::support;

std::string gPrograms;
std::string gInstaller;
std::string gPictures;
int gScale = 100;

// The share of the pixels (RGB, `bytesPerPixel` each) that are clearly blue.
double BlueShare(const std::string& pixels, std::size_t bytesPerPixel) {
  std::size_t blue = 0, all = 0;
  const std::size_t step = bytesPerPixel / 3;  // 16-bit channels: the high byte first
  for (std::size_t i = 0; i + bytesPerPixel <= pixels.size(); i += bytesPerPixel, ++all) {
    const int r = static_cast<unsigned char>(pixels[i]);
    const int g = static_cast<unsigned char>(pixels[i + step]);
    const int b = static_cast<unsigned char>(pixels[i + 2 * step]);
    if (b > r + 60 && b > g + 30) ++blue;
  }
  return all == 0 ? 0 : static_cast<double>(blue) / static_cast<double>(all);
}

// The shared prefix, at the scale asked for.
class WineTest : public WineSuite {
 protected:
  static void SetUpTestSuite() { MakePrefix(gScale); }

  static std::string Exe(const std::string& name) { return (fs::path(gPrograms) / name).string(); }
  static fs::path Prefix() { return wine_->Path(); }

  ::testing::AssertionResult Start(Program& program, const std::string& exe) {
    return StartIn(program, Exe(exe), {}, wine_->Environment());
  }

  // The window, once settled, as <name>-windows.png when pictures are wanted.
  static ::testing::AssertionResult Keep(const std::string& window, Program& program,
                                         const std::string& name) {
    Shot shot;
    auto settled = Settle(window, program, shot);
    if (!settled || gPictures.empty()) return settled;
    const std::string scale = gScale == 100 ? "" : "-" + std::to_string(gScale);
    return Picture(window, (fs::path(gPictures) / (name + "-windows" + scale + ".png")).string());
  }

  // Waits for the program's end and checks it ended well.
  static ::testing::AssertionResult EndsWell(Program& program) {
    const std::optional<int> status = program.WaitEnd(kWindowLimit);
    if (!status) return ::testing::AssertionFailure() << program.Name() << " did not end";
    if (!WIFEXITED(*status) || WEXITSTATUS(*status) != 0) {
      return ::testing::AssertionFailure() << program.Name() << " ended with wait status " << *status;
    }
    return ::testing::AssertionSuccess();
  }

  // The prefix's registry as Wine keeps it on disk, once its server has
  // written it out and ended.
  static std::map<std::string, std::string> StoredSettings() {
    wine_->WaitIdle();
    return wine_->UserValues("Software\\Marvista Consulting Ltd.\\Sectorix\\v2.2");
  }
};

TEST_F(WineTest, CommandLineShowsItsHelpAndFormatsAndFindsNoDriveA) {
  struct Case {
    std::vector<std::string> args;
    int status;
    std::string out, err;
  };
  const Case cases[] = {
      // Console output in text mode: Windows line ends.
      {{"help"}, 0, "\r\n\r\nUsage: sectorix [OPTIONS] [COMMAND]\r\n", ""},
      {{"formats"}, 0, "\r\nti-dsdd-80              0x0F10995F  80/2/18x256   720kB     TI-99/4A DS/DD 80T\r\n", ""},
      // A fresh prefix has no floppy drive.
      {{"formats", "A:"}, 1, "", "sectorix: there is no drive A:"},
      {{"bogus"}, 2, "", "sectorix: unknown command 'bogus'"},
  };
  for (const Case& c : cases) {
    const std::vector<std::string> args = wine_->Command(Exe("sectorix.exe"), c.args);
    const Result r = RunIn(Exe("sectorix.exe"), c.args, wine_->Environment());
    EXPECT_EQ(r.status, c.status) << Describe(args, r);
    EXPECT_NE(r.out.find(c.out), std::string::npos) << Describe(args, r);
    EXPECT_NE(r.err.find(c.err), std::string::npos) << Describe(args, r);
  }
}

TEST_F(WineTest, DriverProbeFindsNoDriverAndShowsItsBoxUntilClosed) {
  if (auto missing = DisplayMissing()) GTEST_SKIP() << *missing;
  Program probe("sectorix-ver.exe");
  ASSERT_TRUE(Start(probe, "sectorix-ver.exe"));
  std::string box;
  ASSERT_TRUE(WaitForWindow("^Check Sectorix Driver version$", {}, box, probe));
  ASSERT_TRUE(Keep(box, probe, "ver-not-installed"));
  // Its one window: the box is all the user sees.
  EXPECT_EQ(Visible(".").size(), 1u) << VisibleWindows();
  ASSERT_TRUE(Keys(box, {"Return"}));
  EXPECT_TRUE(EndsWell(probe));
  EXPECT_TRUE(Visible(".").empty()) << VisibleWindows();
}

TEST_F(WineTest, WizardWarnsOnceAndKeepsItsSettingsInTheRegistry) {
  if (auto missing = DisplayMissing()) GTEST_SKIP() << *missing;
  ASSERT_TRUE(StoredSettings().empty()) << "the registry holds settings before the first start";

  // First start: the introduction warning, then the welcome page.
  {
    Program wizard("sectorix-wizard.exe");
    ASSERT_TRUE(Start(wizard, "sectorix-wizard.exe"));
    std::string intro;
    ASSERT_TRUE(WaitForWindow("^Welcome to Sectorix$", {}, intro, wizard));
    ASSERT_TRUE(Keep(intro, wizard, "wizard-intro-warning"));
    ASSERT_TRUE(Keys(intro, {"Return"}));
    ASSERT_TRUE(WaitGone("^Welcome to Sectorix$", intro));
    std::string window;
    ASSERT_TRUE(WaitForWindow("^Sectorix Wizard$", {}, window, wizard));
    ASSERT_TRUE(Keep(window, wizard, "wizard-welcome"));
    ASSERT_TRUE(Keys(window, {"alt+c"}));
    ASSERT_TRUE(EndsWell(wizard));
  }
  const std::map<std::string, std::string> expected = {
      {"Options/RestoreSettingsOnStartup", "dword:00000001"},
      {"Options/SaveSettingsOnExit", "dword:00000001"},
      {"Options/DisplayFormatWarning", "dword:00000001"},
      {"Options/DisplayIntroWarning", "dword:00000000"},
      {"Defaults/Function", "dword:00000000"},
      {"Defaults/DiagFunction", "dword:00000000"},
      {"Defaults/Drive", "dword:00000000"},
      {"Defaults/FormatID", "dword:ffffffff"},
      {"Defaults/FormatDescrIndex", "dword:00000000"},
      {"Defaults/Filename", "sz:C:\\Temp\\Drive.img"},
      {"Defaults/FileFormat", "sz:"},
      {"Defaults/SkipBadSectors", "dword:00000001"},
      {"Defaults/MarkBadSectors", "dword:00000001"},
      {"Defaults/SlowStepRate", "dword:00000000"},
      {"Defaults/AutoDetectFormat", "dword:00000001"},
      {"Defaults/VerifyWhileFormat", "dword:00000000"},
  };
  EXPECT_EQ(StoredSettings(), expected);

  // Second start: straight to the welcome page.
  Program wizard("sectorix-wizard.exe");
  ASSERT_TRUE(Start(wizard, "sectorix-wizard.exe"));
  std::string window;
  ASSERT_TRUE(WaitForWindow("^Sectorix Wizard$|^Welcome to Sectorix$", {}, window, wizard));
  ASSERT_TRUE(Visible("^Welcome to Sectorix$").empty()) << "the introduction warning came again";
  Shot page;
  ASSERT_TRUE(Settle(window, wizard, page));
  ASSERT_TRUE(Keys(window, {"alt+c"}));
  ASSERT_TRUE(EndsWell(wizard));
  EXPECT_EQ(StoredSettings(), expected);
}

TEST_F(WineTest, KestreStartsOnItsSplashScreenAndEndsFromItsMenu) {
  if (auto missing = DisplayMissing()) GTEST_SKIP() << *missing;
  Program kestre("kestre.exe");
  ASSERT_TRUE(Start(kestre, "kestre.exe"));
  std::string window;
  ASSERT_TRUE(WaitForWindow("^Kestre Win$", {}, window, kestre));
  // The toolbar's and the splash screen's pictures are PNG files inside
  // the program: a build without wx's PNG support would show none.
  ASSERT_TRUE(Keep(window, kestre, "kestre"));
  // The splash screen's blue title across the window, laid out at the
  // start without waiting for a resize.
  Shot shot;
  ASSERT_TRUE(Settle(window, kestre, shot));
  EXPECT_GT(BlueShare(shot.Part(0.1, 0.36, 0.9, 0.46), shot.bytesPerPixel), 0.5)
      << "no splash screen title";
  // Above the computer's picture: its transparent part, the window's colour.
  EXPECT_LT(BlueShare(shot.Part(0.05, 0.59, 0.25, 0.62), shot.bytesPerPixel), 0.05)
      << "a picture's transparent part shows another picture";
  EXPECT_EQ(Visible(".").size(), 1u) << VisibleWindows();
  // Menu, Program Exit.
  ASSERT_TRUE(Keys(window, {"ctrl+e"}));
  EXPECT_TRUE(EndsWell(kestre));
  // Only the file dialogs write its settings file.
  EXPECT_FALSE(fs::exists(fs::path(gPrograms) / "Kestre Win.ini"));
}

TEST_F(WineTest, InstallerPutsTheProgramsAndShortcutsInPlaceAndTheUninstallerTakesThemAway) {
  if (gInstaller.empty()) GTEST_SKIP() << "no --installer given";
  const fs::path folder = Prefix() / "drive_c" / "Program Files" / "Sectorix";
  const fs::path menu =
      Prefix() / "drive_c" / "ProgramData" / "Microsoft" / "Windows" / "Start Menu" / "Programs" / "Sectorix";
  ASSERT_FALSE(fs::exists(folder));

  // Silent, as a deployment script would run it; the server's end means
  // every process the installer started has ended too.
  Result r = wine_->Run(gInstaller, {"/S"});
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  wine_->WaitIdle();
  for (const char* file : {"sectorix-wizard.exe", "sectorix-ver.exe", "sectorix.exe", "kestre.exe",
                           "ding.wav", "uninstall.exe"}) {
    EXPECT_TRUE(fs::is_regular_file(folder / file)) << file;
  }
  for (const char* link : {"Sectorix Wizard.lnk", "Check Sectorix Driver version.lnk",
                           "Kestre.lnk", "Uninstall Sectorix.lnk"}) {
    EXPECT_TRUE(fs::is_regular_file(menu / link)) << link;
  }
  // The installed command line runs from there, and so does the probe (the
  // release build has no emulated drives to do more with).
  r = wine_->Run("C:\\Program Files\\Sectorix\\sectorix.exe", {"help"});
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  if (!DisplayMissing()) {
    Program probe("sectorix-ver.exe");
    ASSERT_TRUE(StartIn(probe, "C:\\Program Files\\Sectorix\\sectorix-ver.exe", {},
                        wine_->Environment()));
    std::string box;
    ASSERT_TRUE(WaitForWindow("^Check Sectorix Driver version$", {}, box, probe));
    ASSERT_TRUE(Keys(box, {"Return"}));
    EXPECT_TRUE(EndsWell(probe));
  }
  // The settings kestre may leave beside itself go with the programs.
  WriteFileBytes(folder / "Kestre Win.ini", std::vector<std::uint8_t>{'C', ':', '\\', '\r', '\n'});
  WriteFileBytes(folder / "FormatParms.ini", std::vector<std::uint8_t>{'1', '\r', '\n'});

  r = wine_->Run("C:\\Program Files\\Sectorix\\uninstall.exe", {"/S"});
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  wine_->WaitIdle();
  EXPECT_FALSE(fs::exists(folder));
  EXPECT_FALSE(fs::exists(menu));
}

}  // namespace

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  std::vector<std::string> args(argv + 1, argv + argc);
  for (std::size_t i = 0; i < args.size(); ++i) {
    if (args[i] == "--pictures" && i + 1 < args.size()) {
      gPictures = fs::absolute(args[++i]).string();
    } else if (args[i] == "--scale" && i + 1 < args.size()) {
      gScale = std::stoi(args[++i]);
    } else if (args[i] == "--installer" && i + 1 < args.size()) {
      gInstaller = fs::absolute(args[++i]).string();
    } else if (gPrograms.empty()) {
      gPrograms = fs::absolute(args[i]).string();
    } else {
      gPrograms.clear();
      break;
    }
  }
  if (gPrograms.empty()) {
    std::cerr << "usage: " << argv[0]
              << " PROGRAMS-FOLDER [--installer FILE] [--pictures DIR] [--scale PERCENT]\n";
    return 2;
  }
  return RUN_ALL_TESTS();
}
