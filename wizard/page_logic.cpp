/*
 * Turns the shared Selection into what the wizard's pages show, and writes the user's answers back
 * when a page is left. The logic objects refer to the same data, so later pages build on earlier
 * ones: the operation decides which drive options appear, the drive's device path is what the
 * format and file pages query, and the committed format decides the file layouts offered. A page's
 * leaving method must therefore run before the next page is shown. The drive is reached through
 * DriveAccess, and questions to the user go through the ui and app helpers.
 */
#include "wizard/page_logic.h"

#include <algorithm>
#include <cctype>

#include "app/notices.h"
#include "driver/session.h"
#include "formats/layouts.h"
#include "wizard/notices.h"

namespace sx::wizard {

using formats::Operation;

// The returned `detect` keeps a reference to `settings`, so that object must outlive it. The slow
// step rate is read at each call, so a change made on the drive page later still takes effect.
DriveAccess DriverDriveAccess(const WizardSettings& settings) {
  DriveAccess access;
  access.queryFormats = [](const std::string& path) {
    return formats::QueryDriveFormats(path, kWizardClientTag);
  };
  access.detect = [&settings](const std::string& path,
                              bool allowDeduction) -> std::optional<DISK_GEOMETRY> {
    driver::SessionOptions options;
    options.extendedAccessTag = kWizardClientTag;
    options.allowDeduction = allowDeduction;
    options.slowStepRate = settings.slowStepRate;
    return driver::DetectGeometry(path, options);
  };
  return access;
}

// ---- Function page --------------------------------------------------------

namespace {
// A row's position is its operation's number: Leave casts the chosen index to Operation, and
// ShownChoice casts it back. Reordering the rows without the enum would store the wrong operation.
constexpr FunctionChoice kFunctionChoices[] = {
    {"Read disk", "Read the data off a floppy disk.\nThis extracts all legitimate data off the floppy."},
    {"Write disk",
     "Write data back onto a formatted floppy.\nThis replaces all the existing data on the floppy disk."},
    {"Format disk",
     "Physically format a floppy disk.\nNote that this does not write the filing system to the disk."},
    {"Diagnostics",
     "Diagnostic functions for testing hardware and disks.\nUse this to test an unknown or unusual format."},
};
}  // namespace

std::span<const FunctionChoice> FunctionChoices() { return kFunctionChoices; }

int FunctionPageLogic::ShownChoice() const {
  const auto f = static_cast<int>(sel_.settings.operation);
  // A stored value outside the table, say 9, gives 0, so the result is a valid row.
  return f >= 0 && f < static_cast<int>(std::size(kFunctionChoices)) ? f : 0;
}

std::string FunctionPageLogic::DescriptionOf(int choice) {
  // An index outside the table, such as -1, gets the first description instead of reading beyond
  // the array.
  if (choice < 0 || choice >= static_cast<int>(std::size(kFunctionChoices))) choice = 0;
  return kFunctionChoices[choice].description;
}

// ---- Drive page -----------------------------------------------------------

namespace {
// One bit per operation number. With Read 0 and Write 1, a box for both has the mask 1 | 2 = 3;
// testing it for Format, number 2, gives 3 & 4 = 0, so the box is hidden.
constexpr unsigned For(Operation o) { return 1u << static_cast<int>(o); }
constexpr unsigned kEvery = For(Operation::Read) | For(Operation::Write) |
                            For(Operation::Format) | For(Operation::Diagnostics);
// Rows must follow the order of DriveOption, because Show picks out single boxes by enumerator.
// The member pointers let Show and Leave reach the same setting through the same index.
constexpr DriveCheckBox kDriveOptions[kDriveOptionCount] = {
    {"Skip &bad sectors", &WizardSettings::skipBadSectors,
     For(Operation::Read) | For(Operation::Diagnostics)},
    {"&Write bad sectors as 0xFF", &WizardSettings::markBadSectors,
     For(Operation::Read) | For(Operation::Diagnostics)},
    {"&Automatically detect format", &WizardSettings::autoDetectFormat,
     For(Operation::Read) | For(Operation::Write)},
    {"Use &slow step rate", &WizardSettings::slowStepRate, kEvery},
    {"Verify while formatting", &WizardSettings::verifyWhileFormat, For(Operation::Format)},
};

bool VisibleFor(const DriveCheckBox& box, Operation operation) {
  // An unknown stored operation counts as read, as on the function page.
  const int n = static_cast<int>(operation);
  // Must come before For(), since shifting by a negative or too large count is undefined.
  if (n < 0 || n > static_cast<int>(Operation::Diagnostics)) operation = Operation::Read;
  return (box.visibleFor & For(operation)) != 0;
}
}  // namespace

std::span<const DriveCheckBox> DriveCheckBoxes() { return kDriveOptions; }

std::string DrivePageLogic::InitialHeading(Operation operation) {
  return std::string("Select a drive to ") + OperationWord(operation) + ":\n";
}

std::string DrivePageLogic::InitialBottom(Operation operation) {
  return std::string("Insert the disk to be ") +
         (operation == Operation::Write ? "written" : "read") + " before clicking 'Next'.";
}

std::string DrivePageLogic::Heading(Operation operation) { return InitialHeading(operation); }

std::string DrivePageLogic::Bottom(Operation operation) {
  if (operation == Operation::Diagnostics) return "Click 'Next' to choose a diagnostic function.";
  return std::string("Insert the disk to ") + OperationWord(operation) +
         " before clicking 'Next'.";
}

DriveView DrivePageLogic::Show() const {
  const WizardSettings& s = sel_.settings;
  DriveView view;
  for (int i = 0; i < kDriveOptionCount; ++i) {
    view.ticked[i] = s.*(kDriveOptions[i].setting);
    view.visible[i] = VisibleFor(kDriveOptions[i], s.operation);
    view.enabled[i] = true;
  }
  // Needs the tick the loop has just filled in. With skipping off, the box is disabled but still
  // shows its stored tick.
  view.enabled[kMarkBadSectors] = MarkEnabled(view.ticked[kSkipBadSectors]);
  // The user sees the stored value but cannot change it.
  view.enabled[kVerifyWhileFormat] = false;
  view.heading = Heading(s.operation);
  view.bottom = Bottom(s.operation);
  // The cast turns a negative drive into a huge number, so one comparison rejects both ends: -1
  // and 2 both give row 0.
  view.row = static_cast<unsigned>(s.drive) < kDriveRows.size() ? s.drive : 0;
  return view;
}

// Stores the ticks of hidden and disabled boxes too, so the caller must pass those back as Show
// gave them or their settings change.
void DrivePageLogic::Leave(const std::array<bool, kDriveOptionCount>& ticked, int row) {
  for (int i = 0; i < kDriveOptionCount; ++i) sel_.settings.*(kDriveOptions[i].setting) = ticked[i];
  sel_.settings.drive = row;
  sel_.run.driveName = row != 0 ? "B:" : "A:";
  // Derived from the name, so the name is set first. The format and file pages open the drive by
  // this path.
  sel_.run.devicePath = platform::DevicePathOfDrive(sel_.run.driveName);
}

// ---- Format page ----------------------------------------------------------


std::string FormatPageLogic::Heading() const {
  return std::string("Select a format to ") + OperationWord(sel_.settings.operation) +
         " this disk with (";
}

// Formatting ignores the stored auto-detect setting without changing it.
bool FormatPageLogic::DetectsAutomatically() const {
  return sel_.settings.operation != Operation::Format && sel_.settings.autoDetectFormat;
}

void FormatPageLogic::Detect() {
  if (!DetectsAutomatically()) return;
  ui::BusyCursor busy;
  std::optional<DISK_GEOMETRY> found;
  // An empty `detect` counts as nothing found; calling it would throw std::bad_function_call.
  // Deduction stays off here, while the file page turns it on for a custom format.
  if (access_.detect) found = access_.detect(sel_.run.devicePath, false);
  if (found) {
    sel_.chosen.geometry = *found;
  } else {
    // Identifier 0 tells Fill that detection failed, and Fill then offers the custom format.
    sel_.chosen.SetIdentifier(0);
  }
}

// Collects the rows, filters them into items, then restores the stored selection. In automatic
// mode the rows come from the chosen identifier, which Detect has set when the page is shown, or
// Commit after a filter change.
void FormatPageLogic::Fill(const std::string& filterItem) {
  rows_.clear();
  items_.clear();
  selected_.reset();
  top_ = 0;

  if (DetectsAutomatically()) {
    hintVisible_ = true;
    if (sel_.chosen.Identifier() != 0) {
      formats::AddNameOnlyEntries(rows_, sel_.chosen.Identifier());
      hint_ = kFormatHintDetected;
    } else {
      formats::AddNameOnlyEntries(rows_, formats::CustomFormat);
      hint_ = kFormatHintNotDetected;
    }
  } else {
    std::vector<DISK_GEOMETRY> reported;
    if (access_.queryFormats) reported = access_.queryFormats(sel_.run.devicePath);
    formats::AddDriveEntries(rows_, reported);
    if (sel_.settings.operation == Operation::Format) {
      hintVisible_ = false;
    } else {
      formats::AddNameOnlyEntries(rows_, formats::CustomFormat);
      hint_ = kFormatHintCustom;
      hintVisible_ = true;
    }
  }

  const formats::NameFilter filter(filterItem);
  const auto storedId = static_cast<std::uint32_t>(sel_.settings.formatId);
  const auto storedIndex = static_cast<std::uint32_t>(sel_.settings.formatNameIndex);
  std::optional<std::size_t> remembered;
  std::uint32_t count = 0;
  for (std::size_t i = 0; i < rows_.size(); ++i) {
    const formats::FormatEntry& row = rows_[i];
    // Numbers the rows within a run of one identifier: identifiers 5, 5, 7 get 0, 1, 0. It is done
    // before filtering, so a hidden row still counts and an item's position does not depend on the
    // filter.
    count = (i > 0 && rows_[i - 1].identifier == row.identifier) ? count + 1 : 0;
    if (!filter.Keeps(row.text)) continue;
    if (!remembered && row.identifier == storedId && count == storedIndex) {
      // The size before push_back is the index this item is about to get.
      remembered = items_.size();
    }
    items_.push_back({row.text, row.identifier, count});
  }
  // The filter may hide all rows. Nothing is then selected, and Leaving refuses to go forward.
  if (items_.empty()) return;
  std::size_t pos = remembered.value_or(0);
  if (pos >= items_.size()) pos = items_.size() - 1;
  selected_ = pos;
  // The selection becomes the fourth visible item.
  top_ = pos < 3 ? 0 : pos - 3;
}

void FormatPageLogic::Shown(bool forward, const std::string& filterItem) {
  // Coming back keeps the list and the selection as they were, without touching the drive.
  if (!forward) return;
  Detect();
  Fill(filterItem);
}

void FormatPageLogic::FilterChanged(const std::string& filterItem) {
  // Must precede Fill, which clears the rows and looks for the stored format to select it again.
  Commit(SelectedRow());
  Fill(filterItem);
}

// Items are a filtered subset, so an item's index is not its row. The row is found by identifier
// and position instead.
std::size_t FormatPageLogic::SelectedRow() const {
  if (!selected_ || *selected_ >= items_.size()) return 0;
  const FormatItem& item = items_[*selected_];
  for (std::size_t i = 0; i < rows_.size(); ++i) {
    if (rows_[i].identifier == item.identifier && rows_[i].nameIndex == item.position) return i;
  }
  return 0;
}

// Stores the format twice: in the settings, so that Fill can select it again, and in `chosen`,
// which the later steps use. The bounds check also covers an empty list, where SelectedRow returns
// 0.
void FormatPageLogic::Commit(std::size_t row) {
  if (row >= rows_.size()) return;
  const formats::FormatEntry& entry = rows_[row];
  sel_.settings.formatId = static_cast<std::int32_t>(entry.identifier);
  sel_.settings.formatNameIndex = static_cast<std::int32_t>(entry.nameIndex);
  if (entry.geometry) {
    sel_.chosen.geometry = *entry.geometry;
  } else {
    sel_.chosen.SetIdentifier(entry.identifier);
  }
  sel_.chosen.nameIndex = static_cast<std::int32_t>(entry.nameIndex);
}

// Commits the selection first and asks questions afterwards, so a declined question stops the page
// change but keeps the choice. Going back asks nothing.
bool FormatPageLogic::Leaving(bool forward, ui::Parent parent) {
  const std::size_t row = SelectedRow();
  // SelectedRow gives 0 both for the first row and for no selection; this flag tells them apart.
  const bool anySelected = selected_.has_value();
  if (forward && !anySelected) {
    ui::Refusal(kNoFormatCaption, kNoFormatText, parent);
    return false;
  }
  if (sel_.settings.operation != Operation::Format) {
    Commit(row);
  } else {
    if (anySelected) Commit(row);
    if (forward && sel_.settings.displayFormatWarning &&
        !ui::Confirm("Format " + sel_.run.driveName, kFormatConfirmText, parent,
                     ui::Icon::Exclamation)) {
      return false;
    }
  }
  if (!forward) return true;
  // Tests the format just committed, so it must stay below the Commit calls.
  if (sel_.chosen.Identifier() == formats::CustomFormat &&
      sel_.settings.operation == Operation::Format) {
    app::ShowNotAvailableNotice();
    return false;
  }
  if (const formats::FormatNotice* notice = formats::FormatNoticeFor(sel_.chosen.Identifier())) {
    if (!ui::Confirm(std::string(notice->title), std::string(notice->text), parent,
                     ui::Icon::Exclamation)) {
      return false;
    }
  }
  return true;
}

// ---- File page ------------------------------------------------------------

namespace {
// For a bare file name the result is 0; for a path ending in a separator it is the path's length.
std::size_t BaseNameStart(const std::string& path) {
  const std::size_t sep = path.find_last_of("/\\");
  return sep == std::string::npos ? 0 : sep + 1;
}

// Position of the extension's dot, or npos. A leading dot names a hidden
// file, not an extension.
std::size_t ExtensionDot(const std::string& path) {
  const std::size_t base = BaseNameStart(path);
  const std::size_t dot = path.rfind('.');
  // In "a.b/disk" the last dot, at 1, lies before the base name at 4 and belongs to the folder. In
  // ".img" dot and base are both 0. Neither has an extension.
  if (dot == std::string::npos || dot <= base) return std::string::npos;
  return dot;
}
}  // namespace

// With "dsk", "disk.img" becomes "disk.dsk" and "a.b/disk" becomes "a.b/disk.dsk". An empty
// extension removes the dot as well.
std::string ReplaceExtension(const std::string& path, const std::string& extension) {
  const std::size_t dot = ExtensionDot(path);
  std::string stem = dot == std::string::npos ? path : path.substr(0, dot);
  return extension.empty() ? stem : stem + "." + extension;
}

std::string ExtensionOf(const std::string& path) {
  const std::size_t dot = ExtensionDot(path);
  return dot == std::string::npos ? std::string() : path.substr(dot + 1);
}

std::string FilePageLogic::InitialHeading(Operation operation) {
  // The doubled & appears as a single one in a label, where a lone & would mark a shortcut letter.
  return std::string("Select the name && format of the file ") +
         (operation == Operation::Write ? "to write to" : "read from") + " the disk:\n";
}

std::string FilePageLogic::Heading(Operation operation) {
  return std::string("Select the name && format for the file ") +
         (operation == Operation::Write ? "to write to" : "read from") + " the disk:\n";
}

// Detection has to come first, because it can replace the geometry from which the layouts are
// made.
FileView FilePageLogic::Shown() {
  ChosenFormat& chosen = sel_.chosen;
  if (chosen.Identifier() == formats::CustomFormat && chosen.nameIndex == 0) {
    ui::BusyCursor busy;
    std::optional<DISK_GEOMETRY> found;
    if (access_.detect) found = access_.detect(sel_.run.devicePath, true);
    if (found) {
      chosen.geometry = *found;
    } else {
      chosen.SetIdentifier(formats::CustomFormat);
    }
  }

  // Read before the reset destroys the old set, so that the new set can be given the earlier
  // index.
  const std::size_t kept = sel_.run.layouts ? sel_.run.layouts->Index() : 0;
  sel_.run.layouts.reset();
  // Identifier 0 means no known format, passed to ForFormat as a null geometry.
  const DISK_GEOMETRY* geometry = chosen.Identifier() != 0 ? &chosen.geometry : nullptr;
  sel_.run.layouts =
      std::make_unique<formats::LayoutChoice>(formats::LayoutChoice::ForFormat(geometry, kept));

  FileView view;
  view.heading = Heading(sel_.settings.operation);
  view.fileName = sel_.settings.fileName;
  const formats::LayoutChoice& set = *sel_.run.layouts;
  for (std::size_t i = 0; i < set.Size(); ++i) view.layouts.push_back(set.Text(i));
  // The layout is remembered by its display text, since its index can differ between formats. A
  // text missing from the new set selects the first entry.
  const auto match = std::find(view.layouts.begin(), view.layouts.end(), sel_.settings.fileLayout);
  view.selected = match == view.layouts.end() ? 0 : static_cast<int>(match - view.layouts.begin());
  return view;
}

std::string FilePageLogic::LayoutChanged(const std::string& fileName, int layout) const {
  // The sign is tested before the cast, which would turn -1 into a huge index. Without a usable
  // layout the name stays unchanged.
  if (!sel_.run.layouts || layout < 0 || static_cast<std::size_t>(layout) >= sel_.run.layouts->Size()) {
    return fileName;
  }
  return ReplaceExtension(fileName, std::string(sel_.run.layouts->Layouts()[layout].extension));
}

std::optional<BrowseResult> FilePageLogic::Browse(const std::string& fileName, int layout,
                                                  ui::Parent parent) const {
  if (!sel_.run.layouts) return std::nullopt;
  const formats::LayoutChoice& set = *sel_.run.layouts;
  ui::FileDialog dialog;
  // Writing a disk reads the image file, so an existing one is opened. The other operations get a
  // save dialog that asks before overwriting.
  const bool readsFile = sel_.settings.operation == Operation::Write;
  dialog.kind = readsFile ? ui::FileDialogKind::Open : ui::FileDialogKind::Save;
  dialog.parent = parent;
  dialog.message = kBrowseMessage;
  dialog.folder = ".";
  dialog.name = fileName;
  dialog.wildcard = set.Filter();
  dialog.filterIndex = layout;
  dialog.flags = ui::kHideReadOnly | ui::kChangeDir | (readsFile ? 0u : ui::kOverwritePrompt);
  const std::optional<ui::FileChoice> choice = ui::Current().ChooseFile(dialog);
  if (!choice) return std::nullopt;

  BrowseResult result{choice->path, 0};
  // Without a usable filter index, the first layout with the chosen file's extension is taken, or
  // layout 0 when none matches.
  if (choice->filterIndex >= 0 && static_cast<std::size_t>(choice->filterIndex) < set.Size()) {
    result.layout = choice->filterIndex;
  } else {
    const std::string ext = ExtensionOf(choice->path);
    const formats::LayoutGroup layouts = set.Layouts();
    for (std::size_t i = 0; i < layouts.size(); ++i) {
      if (layouts[i].extension == ext) {
        result.layout = static_cast<int>(i);
        break;
      }
    }
  }
  return result;
}

// Select records the layout for the transfer; the text is what Shown looks for next time. A
// negative `layout` leaves the selected index alone.
void FilePageLogic::Leaving(const std::string& fileName, int layout, const std::string& layoutText) {
  sel_.settings.fileName = fileName;
  if (sel_.run.layouts && layout >= 0) sel_.run.layouts->Select(static_cast<std::size_t>(layout));
  sel_.settings.fileLayout = layoutText;
}

char MnemonicOf(std::string_view label) {
  // Written as i + 1 < size so that an empty label does not underflow and a trailing & is never
  // followed past the end.
  for (std::size_t i = 0; i + 1 < label.size(); ++i) {
    if (label[i] != '&') continue;
    if (label[i + 1] == '&') {
      // Skips the second & too; otherwise "&&x" would yield X.
      ++i;
      continue;
    }
    // std::toupper is undefined for negative values other than EOF, hence the cast to unsigned
    // char. "Skip &bad sectors" gives 'B'.
    return static_cast<char>(std::toupper(static_cast<unsigned char>(label[i + 1])));
  }
  return 0;
}

}  // namespace sx::wizard
