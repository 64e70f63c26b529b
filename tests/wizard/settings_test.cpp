/*
 * Exercises how the wizard's settings are loaded from a settings file and saved back to it. The
 * fixture puts values into a file in a temporary folder, a test builds WizardSettings over that
 * file, and new store handles then read what was left there. Saving happens when the object is
 * destroyed or on an explicit Save, so most checks of the file stand after the brace that ends the
 * object's life. Other tests cover the default image name, construction without a store, and files
 * that are too large or damaged.
 */
#include "wizard/settings.h"

#include "app/wx/config_store.h"

#include <gtest/gtest.h>

#include <stdlib.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>

#include "formats/ids.h"
#include "tests/support/files.h"

#include <wx/log.h>

namespace sx::wizard {
namespace {

using formats::Operation;
// Fourteen number keys; with the texts Defaults/Filename and Defaults/FileFormat they make the
// sixteen of the first test's name. A key added here also needs an entry in that test's expected
// map, since at() throws for an absent key.
constexpr const char* kNumberKeys[] = {
    "Options/RestoreSettingsOnStartup", "Options/SaveSettingsOnExit",
    "Options/DisplayFormatWarning",     "Options/DisplayIntroWarning",
    "Defaults/Function",                "Defaults/DiagFunction",
    "Defaults/Drive",                   "Defaults/FormatID",
    "Defaults/FormatDescrIndex",        "Defaults/SkipBadSectors",
    "Defaults/MarkBadSectors",          "Defaults/SlowStepRate",
    "Defaults/AutoDetectFormat",        "Defaults/VerifyWhileFormat",
};

class SettingsTest : public ::testing::Test {
 protected:
  // Opens a new handle on the same path at each call, so seeding, the settings object and the
  // read-back don't share one store object.
  std::unique_ptr<app::SettingsStore> Store() { return app::OpenFileStore(file_); }

  // Puts values straight into the store, as an earlier run would have.
  void Seed(const std::map<std::string, std::int32_t>& numbers,
            const std::map<std::string, std::string>& texts = {}) {
    auto store = Store();
    store->SetPath(kSettingsPath);
    for (const auto& [k, v] : numbers) store->WriteNumber(k, v);
    for (const auto& [k, v] : texts) store->WriteText(k, v);
    // The test opens its own handle right after seeding, so the values have to be in the file by
    // then.
    store->Flush();
  }

  // Returns nullopt when the read fails, so a test can tell a key that was not written from a
  // stored 0.
  std::optional<std::int32_t> Number(const std::string& key) {
    auto store = Store();
    store->SetPath(kSettingsPath);
    std::int32_t v = 0;
    if (!store->ReadNumber(key, v)) return std::nullopt;
    return v;
  }
  std::optional<std::string> Text(const std::string& key) {
    auto store = Store();
    store->SetPath(kSettingsPath);
    std::string v;
    if (!store->ReadText(key, v)) return std::nullopt;
    return v;
  }

  sx::support::TempDir dir_;
  // Initialised through dir_, so it must stay declared after it: members are built in the order of
  // declaration.
  std::string file_ = dir_.File("settings.ini");
};

TEST_F(SettingsTest, EmptyStoreGivesDefaultsAndSavesAllSixteenKeys) {
  {
    WizardSettings s(Store());
    EXPECT_TRUE(s.restoreOnStartup);
    EXPECT_TRUE(s.saveOnExit);
    EXPECT_TRUE(s.displayFormatWarning);
    EXPECT_TRUE(s.displayIntroWarning);
    EXPECT_EQ(s.operation, Operation::Read);
    EXPECT_EQ(s.diagFunction, 0);
    EXPECT_EQ(s.drive, 0);
    EXPECT_EQ(s.formatId, -1);
    EXPECT_EQ(s.formatNameIndex, 0);
    EXPECT_EQ(s.fileName, DefaultFileName());
    EXPECT_EQ(s.fileLayout, "");
    EXPECT_TRUE(s.skipBadSectors);
    EXPECT_TRUE(s.markBadSectors);
    EXPECT_FALSE(s.slowStepRate);
    EXPECT_TRUE(s.autoDetectFormat);
    EXPECT_FALSE(s.verifyWhileFormat);
    s.displayIntroWarning = false;  // what the start-up routine does
  }
  // These are the defaults checked above with one difference: DisplayIntroWarning is 0, because
  // the block cleared it before the object was destroyed. Flags are stored as 1 or 0, and the
  // format ID -1 is stored as it is.
  const std::map<std::string, std::int32_t> expected = {
      {"Options/RestoreSettingsOnStartup", 1}, {"Options/SaveSettingsOnExit", 1},
      {"Options/DisplayFormatWarning", 1},     {"Options/DisplayIntroWarning", 0},
      {"Defaults/Function", 0},                {"Defaults/DiagFunction", 0},
      {"Defaults/Drive", 0},                   {"Defaults/FormatID", -1},
      {"Defaults/FormatDescrIndex", 0},        {"Defaults/SkipBadSectors", 1},
      {"Defaults/MarkBadSectors", 1},          {"Defaults/SlowStepRate", 0},
      {"Defaults/AutoDetectFormat", 1},        {"Defaults/VerifyWhileFormat", 0},
  };
  for (const char* key : kNumberKeys) EXPECT_EQ(Number(key), expected.at(key)) << key;
  EXPECT_EQ(Text("Defaults/Filename"), DefaultFileName());
  EXPECT_EQ(Text("Defaults/FileFormat"), "");
}

// Off Windows the offered name is a full path in the home folder, so that a
// first read never leaves a file named C:\Temp\Drive.img in the current folder.
TEST(DefaultFileNameTest, IsDriveImgInTheHomeFolder) {
  const char* saved = std::getenv("HOME");
  // Copied into a string because the pointer from getenv may no longer be valid once setenv has
  // changed the variable.
  const std::optional<std::string> home = saved ? std::optional<std::string>(saved) : std::nullopt;
  // The second case must not give a double slash, and the third must keep its space unquoted.
  const std::pair<const char*, const char*> cases[] = {
      {"/home/ann", "/home/ann/Drive.img"},
      {"/home/ann/", "/home/ann/Drive.img"},
      {"/srv/disks archive", "/srv/disks archive/Drive.img"},
  };
  for (const auto& [folder, expected] : cases) {
    ::setenv("HOME", folder, 1);
    EXPECT_EQ(DefaultFileName(), expected) << folder;
    EXPECT_EQ(WizardSettings(nullptr).fileName, expected) << folder;
  }
  // Without HOME, the user's home folder from the system.
  ::unsetenv("HOME");
  // The folder depends on the account running the test, so only its being absolute and the file
  // name can be checked.
  const std::filesystem::path fallback = DefaultFileName();
  EXPECT_TRUE(fallback.is_absolute()) << fallback;
  EXPECT_EQ(fallback.filename(), "Drive.img");
  // If HOME was unset at the start, the unsetenv above has already left it that way.
  if (home) ::setenv("HOME", home->c_str(), 1);
}

TEST_F(SettingsTest, StoredValuesAreRestoredAndAnyNonZeroFlagReadsTrue) {
  // SlowStepRate is seeded with 7 to show that a flag is true for more than 1. Function 2 must
  // come back as Format.
  Seed({{"Options/DisplayFormatWarning", 0}, {"Defaults/Function", 2}, {"Defaults/Drive", 1},
        {"Defaults/FormatID", formats::kTiSsSd40}, {"Defaults/FormatDescrIndex", 3},
        {"Defaults/SlowStepRate", 7}, {"Defaults/SkipBadSectors", 0}},
       {{"Defaults/Filename", "disk.dsk"}, {"Defaults/FileFormat", "TI-99/4A V9T9 dsk format (*.dsk)"}});
  WizardSettings s(Store());
  EXPECT_FALSE(s.displayFormatWarning);
  EXPECT_EQ(s.operation, Operation::Format);
  EXPECT_EQ(s.drive, 1);
  EXPECT_EQ(s.formatId, formats::kTiSsSd40);
  EXPECT_EQ(s.formatNameIndex, 3);
  EXPECT_TRUE(s.slowStepRate);
  EXPECT_FALSE(s.skipBadSectors);
  EXPECT_EQ(s.fileName, "disk.dsk");
  EXPECT_EQ(s.fileLayout, "TI-99/4A V9T9 dsk format (*.dsk)");
}

TEST_F(SettingsTest, UnreadableValueKeepsTheDefault) {
  // Both numbers are seeded as text. "three" is no number and leaves the default Read, while "1"
  // still reads as drive 1.
  Seed({}, {{"Defaults/Function", "three"}, {"Defaults/Drive", "1"}});
  WizardSettings s(Store());
  EXPECT_EQ(s.operation, Operation::Read);
  EXPECT_EQ(s.drive, 1);
}

TEST_F(SettingsTest, SaveOnExitZeroWritesNothing) {
  Seed({{"Options/SaveSettingsOnExit", 0}});
  // Size before the run; it is compared after the object is gone, to show that its destruction
  // left the file alone.
  const auto before = std::filesystem::file_size(file_);
  {
    WizardSettings s(Store());
    EXPECT_FALSE(s.saveOnExit);
    s.displayIntroWarning = false;
    s.displayFormatWarning = false;
    s.operation = Operation::Write;
  }
  EXPECT_EQ(std::filesystem::file_size(file_), before);
  EXPECT_EQ(Number("Options/DisplayIntroWarning"), std::nullopt);
  EXPECT_EQ(Number("Options/DisplayFormatWarning"), std::nullopt);
  EXPECT_EQ(Number("Defaults/Function"), std::nullopt);
  EXPECT_EQ(Number("Options/SaveSettingsOnExit"), 0);
}

TEST_F(SettingsTest, RestoreZeroStartsWithDefaultsButStillSavesTheSelection) {
  Seed({{"Options/RestoreSettingsOnStartup", 0}, {"Options/DisplayIntroWarning", 0},
        {"Defaults/Function", 2}, {"Defaults/Drive", 1}},
       {{"Defaults/Filename", "old.img"}});
  {
    WizardSettings s(Store());
    EXPECT_FALSE(s.restoreOnStartup);
    EXPECT_FALSE(s.displayIntroWarning);  // Options are read all the same
    EXPECT_EQ(s.operation, Operation::Read);
    // Drive was seeded as 1 but starts at the default 0, and that 0 then replaces the stored 1 on
    // saving.
    EXPECT_EQ(s.drive, 0);
    EXPECT_EQ(s.fileName, DefaultFileName());
    s.operation = Operation::Diagnostics;
    s.fileName = "new.img";
  }
  EXPECT_EQ(Number("Options/RestoreSettingsOnStartup"), 0);
  EXPECT_EQ(Number("Defaults/Function"), 3);
  EXPECT_EQ(Number("Defaults/Drive"), 0);
  EXPECT_EQ(Text("Defaults/Filename"), "new.img");
}

TEST_F(SettingsTest, SaveHappensOnce) {
  WizardSettings s(Store());
  s.operation = Operation::Write;
  s.Save();
  EXPECT_EQ(Number("Defaults/Function"), 1);
  s.operation = Operation::Format;
  s.Save();  // the store is closed: no second write
  // Still 1 for Write, although the operation was Format (2) at the second Save.
  EXPECT_EQ(Number("Defaults/Function"), 1);
  EXPECT_FALSE(s.HasStore());
}

TEST_F(SettingsTest, StoredTextsAreExpanded) {
  ::setenv("SXWIZ_TEST_DIR", "/scratch", 1);
  // The variable is given in Windows form, between percent signs. Only that part is replaced: the
  // backslash after it stays as it is, even off Windows.
  Seed({}, {{"Defaults/Filename", "%SXWIZ_TEST_DIR%\\Drive.img"}});
  {
    WizardSettings s(Store());
    EXPECT_EQ(s.fileName, "/scratch\\Drive.img");
  }
  ::unsetenv("SXWIZ_TEST_DIR");
}

// A settings file larger than any the wizard writes, or one that never ends,
// is not read: the wizard starts with its defaults, says why, and leaves the
// file as it is.
TEST_F(SettingsTest, AnOversizeOrEndlessFileIsNotReadNorReplaced) {
  // The content is valid and would select Format if it were read, so finding Read below shows that
  // it was not.
  support::WriteFileBytes(file_, std::string("[Sectorix/v2.2/Defaults]\nFunction=2\n"));
  // Extends the file to one byte beyond the limit, the smallest size that must be refused.
  std::filesystem::resize_file(file_, app::kMaxSettingsFileBytes + 1);
  // /dev/zero stands for the endless file: reading it never reaches an end.
  for (const std::string& path : {file_, std::string("/dev/zero")}) {
    SCOPED_TRACE(path);
    std::string problem;
    WizardSettings s(app::OpenFileStore(path, &problem));
    EXPECT_FALSE(s.HasStore());
    EXPECT_EQ(s.operation, formats::Operation::Read);
    EXPECT_NE(problem.find(path), std::string::npos) << problem;
    EXPECT_NE(problem.find("not read"), std::string::npos) << problem;
  }
  // Checked after the loop, when the settings objects are gone and could have written on
  // destruction.
  EXPECT_EQ(std::filesystem::file_size(file_), app::kMaxSettingsFileBytes + 1);
  std::string problem;
  EXPECT_NE(app::OpenFileStore(file_ + ".new", &problem), nullptr) << "a missing file is a new store";
  EXPECT_TRUE(problem.empty());
}

// Records what the toolkit would show of a file it cannot parse: log
// messages and failed assertions, each a window in the wizard.
class ToolkitComplaints {
 public:
  // log_ is declared before previous_, so it is already built when it becomes the active target
  // here. The counter is reset because it is static and outlasts each object.
  ToolkitComplaints() : previous_(wxLog::SetActiveTarget(&log_)) {
    handler_ = wxSetAssertHandler(&ToolkitComplaints::Assert);
    asserts_ = 0;
  }
  // Puts the earlier handler and log target back while log_ still exists; members are destroyed
  // only after this body.
  ~ToolkitComplaints() {
    wxSetAssertHandler(handler_);
    wxLog::SetActiveTarget(previous_);
  }
  bool Any() const { return asserts_ > 0 || !log_.GetBuffer().empty(); }

 private:
  // Tests run without an application object, which the toolkit asserts on
  // when it looks up the standard folders; that one is the test's own.
  static void Assert(const wxString& file, int, const wxString&, const wxString&, const wxString&) {
    if (!file.Contains("stdpbase")) ++asserts_;
  }
  wxLogBuffer log_;
  wxLog* previous_;
  wxAssertHandler_t handler_;
  // Static because the assert handler is a plain function with no object to count in. Two of these
  // objects alive at once would share the count.
  static inline int asserts_ = 0;
};

// A damaged file (stray bytes, lines without "=" or a key) keeps what reads
// and shows nothing of the toolkit's own complaints about it.
TEST_F(SettingsTest, ADamagedFileKeepsWhatReadsAndRaisesNoToolkitWindows) {
  // The literal is split after \xff because a hex escape would otherwise take in the following 0
  // as another digit.
  support::WriteFileBytes(file_, std::string("[Sectorix/v2.2/Defaults]\xff\xff" "0\nFunction=2\n"
                                             "no equals here\n=3\n[\n[Sectorix/v2.2/Options]\n"
                                             "SaveSettingsOnExit=0\n"));
  // Must be in place before the store is opened, as parsing is what could raise the complaints.
  ToolkitComplaints complaints;
  {
    WizardSettings s(Store());
    EXPECT_EQ(s.operation, formats::Operation::Format);
    EXPECT_FALSE(s.saveOnExit);
  }
  EXPECT_FALSE(complaints.Any());
}

TEST(WizardSettingsNoStore, DefaultsAndNothingSaved) {
  WizardSettings s(nullptr);
  EXPECT_FALSE(s.HasStore());
  EXPECT_EQ(s.formatId, -1);
  s.Save();  // must not crash
}

}  // namespace
}  // namespace sx::wizard
