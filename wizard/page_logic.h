// The rules of the wizard pages, kept apart from the windows so that tests
// drive them without a display. Each page window holds one of these, fills
// its controls from it when shown and hands the controls' values back when
// left.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "formats/catalog.h"
#include "formats/layouts.h"
#include "platform/device_path.h"
#include "platform/win32_types.h"
#include "ui/ui.h"
#include "wizard/settings.h"

namespace sx::wizard {

// What the pages share: the stored selection and the chosen format (owned by
// the application), and what belongs to one wizard run.
struct RunState {
  std::string driveName = "A:";
  std::string devicePath = platform::DevicePath('A');
  // The layouts offered for the chosen format and the one selected; made by
  // the file page, read by the transfer engine.
  std::unique_ptr<formats::LayoutChoice> layouts;
};

struct Selection {
  WizardSettings& settings;
  ChosenFormat& chosen;
  RunState& run;
};

// How the pages reach the drive; tests put their own in.
struct DriveAccess {
  std::function<std::vector<DISK_GEOMETRY>(const std::string& devicePath)> queryFormats;
  // A drive session with extended access that lets the driver identify the
  // disk; `allowDeduction` lets it work out a uniform custom format.
  std::function<std::optional<DISK_GEOMETRY>(const std::string& devicePath, bool allowDeduction)>
      detect;
};
// Through the driver: QueryDriveFormats and a DriveSession's geometry query
// (with the slow step rate when the settings ask for it).
DriveAccess DriverDriveAccess(const WizardSettings& settings);

// ---- Function page --------------------------------------------------------

struct FunctionChoice {
  const char* label;
  const char* description;
};
std::span<const FunctionChoice> FunctionChoices();
inline constexpr const char* kFunctionQuestion = "What would you like to do?\n";
inline constexpr const char* kFunctionInitialDescription =
    "Use the Diagnose option if your format is unrecognised.";

class FunctionPageLogic {
 public:
  explicit FunctionPageLogic(Selection selection) : sel_(selection) {}
  // The choice to select when shown: the stored operation, or read. The
  // choices are the operations in their order.
  int ShownChoice() const;
  static std::string DescriptionOf(int choice);
  void Leave(int choice) { sel_.settings.operation = static_cast<formats::Operation>(choice); }

 private:
  Selection sel_;
};

// ---- Drive page -----------------------------------------------------------

enum DriveOption { kSkipBadSectors, kMarkBadSectors, kAutoDetect, kSlowStepRate, kVerifyWhileFormat };
inline constexpr int kDriveOptionCount = 5;

struct DriveCheckBox {
  const char* label;
  bool WizardSettings::*setting;
  unsigned visibleFor;  // bit n: visible for the operation numbered n
};
std::span<const DriveCheckBox> DriveCheckBoxes();

inline constexpr std::array<const char*, 2> kDriveRows = {"Floppy Disk Drive A:",
                                                          "Floppy Disk Drive B:"};

struct DriveView {
  std::array<bool, kDriveOptionCount> ticked{};
  std::array<bool, kDriveOptionCount> visible{};
  std::array<bool, kDriveOptionCount> enabled{};
  std::string heading;
  std::string bottom;
  int row = 0;
};

class DrivePageLogic {
 public:
  explicit DrivePageLogic(Selection selection) : sel_(selection) {}
  // Texts the page is built with, before it is first shown.
  static std::string InitialHeading(formats::Operation operation);
  static std::string InitialBottom(formats::Operation operation);
  static std::string Heading(formats::Operation operation);
  static std::string Bottom(formats::Operation operation);
  // Everything the page shows.
  DriveView Show() const;
  // "&Write bad sectors as 0xFF" follows "Skip &bad sectors".
  static bool MarkEnabled(bool skipTicked) { return skipTicked; }
  // Stores the boxes, the drive, its name and device path.
  void Leave(const std::array<bool, kDriveOptionCount>& ticked, int row);

 private:
  Selection sel_;
};

// ---- Format page ----------------------------------------------------------

inline constexpr const char* kFormatHintDetected =
    "If your format is missing, please contact the author to add it.";
inline constexpr const char* kFormatHintNotDetected =
    "Please try the diagnostic 'Test Disk' first with this format.";
inline constexpr const char* kFormatHintCustom =
    "Try the pre-defined formats before selecting 'custom'.";
inline constexpr const char* kNoFormatCaption = "No Format Chosen";
inline constexpr const char* kNoFormatText = "You must select a disk format to continue.";
using formats::kFormatConfirmText;

// A list item: its text and the record by which its FormatList row is found.
struct FormatItem {
  std::string text;
  std::uint32_t identifier = 0;
  std::uint32_t position = 0;  // within its run of rows with one identifier
};

class FormatPageLogic {
 public:
  FormatPageLogic(Selection selection, DriveAccess access) : sel_(selection), access_(std::move(access)) {}

  static std::string InitialHeading() { return "Select a format to format this disk with ("; }
  std::string Heading() const;

  // Detection before the list is filled (not formatting, auto-detect on).
  void Detect();
  // Rebuilds the rows and the items for the family filter item `filterItem`.
  void Fill(const std::string& filterItem);
  // Page shown: detection and fill only when reached by Next.
  void Shown(bool forward, const std::string& filterItem);
  // Filter changed: commit what is selected, then fill again.
  void FilterChanged(const std::string& filterItem);
  // Page left; false vetoes. Boxes get `parent` (the page).
  bool Leaving(bool forward, ui::Parent parent);

  // The view.
  const formats::FormatList& Rows() const { return rows_; }
  const std::vector<FormatItem>& Items() const { return items_; }
  std::optional<std::size_t> SelectedItem() const { return selected_; }
  void SelectItem(std::optional<std::size_t> item) { selected_ = item; }
  // First item shown at the top of the list after a fill.
  std::size_t TopItem() const { return top_; }
  const std::string& Hint() const { return hint_; }
  bool HintVisible() const { return hintVisible_; }

  // The FormatList row of the selected item; row 0 when none matches.
  std::size_t SelectedRow() const;
  // Makes row `row` the chosen format; nothing when there are no rows.
  void Commit(std::size_t row);

 private:
  bool DetectsAutomatically() const;

  Selection sel_;
  DriveAccess access_;
  formats::FormatList rows_;
  std::vector<FormatItem> items_;
  std::optional<std::size_t> selected_;
  std::size_t top_ = 0;
  std::string hint_;
  bool hintVisible_ = true;
};

// ---- File page ------------------------------------------------------------

inline constexpr const char* kFileBottomText =
    "(Only file formats compatible with the disk format are shown)";
inline constexpr const char* kBrowseMessage = "Select Disk Image File";
inline constexpr std::array<const char*, 6> kFilePlaceholders = {"one",  "two",  "three",
                                                                 "four", "five", "six"};

// `path` with its extension replaced by `extension` (added when it has
// none); folder and base name stay. Both / and \ separate folders.
std::string ReplaceExtension(const std::string& path, const std::string& extension);
// The extension of `path` without the dot; empty when none.
std::string ExtensionOf(const std::string& path);

struct FileView {
  std::string heading;
  std::string fileName;
  std::vector<std::string> layouts;  // display texts
  int selected = 0;
};

struct BrowseResult {
  std::string fileName;
  int layout = 0;
};

class FilePageLogic {
 public:
  FilePageLogic(Selection selection, DriveAccess access) : sel_(selection), access_(std::move(access)) {}

  static std::string InitialHeading(formats::Operation operation);
  static std::string Heading(formats::Operation operation);
  // Page shown: custom-format detection when due, a new layout set.
  FileView Shown();
  // The user chose layout `layout`: the file name with its extension.
  std::string LayoutChanged(const std::string& fileName, int layout) const;
  // The file dialog; nothing when cancelled.
  std::optional<BrowseResult> Browse(const std::string& fileName, int layout, ui::Parent parent) const;
  void Leaving(const std::string& fileName, int layout, const std::string& layoutText);

 private:
  Selection sel_;
  DriveAccess access_;
};

// ---- Keyboard -------------------------------------------------------------

// The letter a control's label marks with & for Alt, in upper case ("&&" is
// a literal &); 0 when it marks none.
char MnemonicOf(std::string_view label);

}  // namespace sx::wizard
