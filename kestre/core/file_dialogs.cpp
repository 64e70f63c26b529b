/*
 * Lets the user choose image files and keeps what was chosen. ChooseImages and ChooseOutputFile
 * both start their dialog from the settings, filling in defaults where these are empty, and store
 * the chosen folder and name back. An open dialog's answer passes through NamesOf, which puts the
 * folder before the names, and then CollectImageInfo, which analyses the files for the selection.
 * The folder setting may or may not end in a separator, which JoinPath allows for.
 */
#include "kestre/core/file_dialogs.h"


#include <algorithm>
#include <ctime>
#include <system_error>

#include "kestre/core/ti99_names.h"
#include "ti99/image_file.h"
#include "platform/file_names.h"

namespace sx::kestre {
namespace {

namespace fs = std::filesystem;

struct Filter {
  const char* description;
  const char* pattern;
};

// The order matters beyond display: the settings keep the chosen filter as a place in this list,
// counted from 1.
constexpr Filter kFilters[] = {
    {"TI-99/4A File Disk Image - '.dsk' or '.img'", "*.dsk;*.img"},
    {"TI-99/4A File Disk Image - '.img' only", "*.img"},
    {"TI-99/4A File Disk Image - '.dsk' only", "*.dsk"},
    {"All Files", "*.*"},
};
constexpr int kFilterCount = static_cast<int>(std::size(kFilters));
constexpr char kSaveFirstFilter[] = "TI-99/4A File Disk Image - '.dsk' and '*.img'";
constexpr char kNoSettingFolder[] = "C:\\temp";
constexpr char kNoSettingSaveFolder[] = "C:\\TEMP";

// Gives description and pattern pairs in one string, as "A|*.dsk|B|*.img", with no bar at either
// end. `first` replaces the first description but not its pattern; null keeps the table's.
std::string Filters(const char* first) {
  std::string out;
  for (int i = 0; i < kFilterCount; ++i) {
    if (i > 0) out += '|';
    out += i == 0 && first ? first : kFilters[i].description;
    out += '|';
    out += kFilters[i].pattern;
  }
  return out;
}

std::string WithoutTrailingSeparator(std::string folder) {
  if (!folder.empty() && folder.back() == kPathSeparator) folder.pop_back();
  return folder;
}

std::string TimeText(std::time_t t) {
  const std::optional<std::tm> local = platform::LocalTime(t);
  if (!local) return {};
  char text[32];
  // strftime gives 0 when the text does not fit, and the buffer must not be read then.
  return std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &*local) ? text : std::string();
}

// The values follow the field order of ChosenImageInfo. Its fields are strings, so two values in
// the wrong order would still compile.
ChosenImageInfo InfoOf(int index, const std::string& folder, const std::string& name) {
  const std::string path = JoinPath(folder, name);
  const ImageAnalysis a = AnalyseImageFile(path);
  const FileDates dates = DatesOf(path);
  return {std::to_string(index), name,
          a.key,                 a.label,
          std::to_string(a.expectedBytes), std::to_string(a.fileLength),
          a.sizeStatus,          dates.created,
          dates.accessed,        dates.modified};
}

}  // namespace

std::string FolderOf(std::string_view path) {
  const std::size_t at = path.rfind(kPathSeparator);
  if (at == std::string_view::npos) return std::string(path) + kPathSeparator;
  return std::string(path.substr(0, at + 1));
}

std::string FileNameOf(std::string_view path) {
  const std::size_t at = path.rfind(kPathSeparator);
  return std::string(at == std::string_view::npos ? path : path.substr(at + 1));
}

std::string JoinPath(std::string_view folder, std::string_view name) {
  std::string path(folder);
  if (!path.empty() && path.back() != kPathSeparator) path += kPathSeparator;
  return path + std::string(name);
}

std::string OpenFilters() { return Filters(nullptr); }
std::string SaveFilters() { return Filters(kSaveFirstFilter); }

ChosenImages NamesOf(const std::vector<std::string>& paths) {
  ChosenImages chosen;
  if (paths.empty()) return chosen;
  if (paths.size() == 1) {
    chosen.files = {FolderOf(paths[0]), FileNameOf(paths[0])};
    return chosen;
  }
  chosen.files.push_back(WithoutTrailingSeparator(FolderOf(paths[0])));
  for (const std::string& p : paths) chosen.files.push_back(FileNameOf(p));
  return chosen;
}

FileDates DatesOf(const std::string& path) {
  const auto times = platform::TimesOf(path);
  if (!times) return {};
  return {TimeText(times->created), TimeText(times->accessed), TimeText(times->modified)};
}

// Climbs one level at a time: with C:\temp\disks and C:\temp both gone the answer is C:\. A root
// is its own parent, so without the comparison a missing drive would loop forever.
std::string FileDialogs::ExistingFolder() const {
  std::string folder = settings_.folder;
  std::error_code error;
  while (!fs::is_directory(platform::FsPath(folder), error)) {
    const std::string parent = platform::PathText(platform::FsPath(folder).parent_path());
    if (parent.empty() || parent == folder) return kNoSettingsFolder;
    folder = parent;
  }
  return folder;
}

ui::FileDialog FileDialogs::DialogOf(ui::FileDialogKind kind, ui::Parent parent,
                                     const char* title, const std::string& filters) const {
  ui::FileDialog dialog;
  dialog.kind = kind;
  dialog.parent = parent;
  dialog.message = title;
  dialog.folder = settings_.folder;
  dialog.name = settings_.fileName;
  dialog.wildcard = filters;
  dialog.centre = true;
  return dialog;
}

int FileDialogs::ChooseImages(ui::Parent parent) {
  if (settings_.folder.empty()) {
    settings_.folder = kNoSettingFolder;
    settings_.filterIndex = 1;
  }
  // ChooseOutputFile stores the folder with its separator; here it is taken off before the search
  // for a folder that exists.
  settings_.folder = WithoutTrailingSeparator(settings_.folder);
  settings_.folder = ExistingFolder();
  if (settings_.fileName.empty()) settings_.fileName = kDefaultImageName;

  ui::FileDialog dialog = DialogOf(ui::FileDialogKind::Open, parent, kOpenTitle, OpenFilters());
  // A filter index out of the list's range selects the first filter.
  const int filter = settings_.filterIndex;
  // The setting counts from 1 and the dialog from 0: 3 becomes 2, while 0 or 5 becomes 0.
  dialog.filterIndex = filter >= 1 && filter <= kFilterCount ? filter - 1 : 0;
  dialog.flags = ui::kMultiSelect | ui::kFileMustExist;
  const std::optional<ui::FileChoice> choice = ui::Current().ChooseFile(dialog);
  ChosenImages chosen;
  if (choice) {
    settings_.filterIndex = choice->filterIndex + 1;
    chosen = NamesOf(choice->paths.empty() ? std::vector<std::string>{choice->path} : choice->paths);
  }
  // Runs after a cancel too, with an empty list, so the earlier selection is dropped and
  // FirstImagePath gives nothing.
  CollectImageInfo(std::move(chosen));
  SaveSettings(settingsFile_, settings_);
  // The folder is counted as well: one image gives 2, three give 4.
  return chosen_.Count();
}

std::optional<std::string> FileDialogs::ChooseOutputFile(ui::Parent parent) {
  if (settings_.fileName.empty()) settings_.fileName = kDefaultImageName;
  if (settings_.folder.empty()) settings_.folder = kNoSettingSaveFolder;

  ui::FileDialog dialog = DialogOf(ui::FileDialogKind::Save, parent, kSaveTitle, SaveFilters());
  dialog.flags = ui::kOverwritePrompt | ui::kHideReadOnly;
  dialog.defaultExtension = kSaveExtension;
  const std::optional<ui::FileChoice> choice = ui::Current().ChooseFile(dialog);
  if (!choice || choice->path.empty()) return std::nullopt;
  settings_.folder = FolderOf(choice->path);
  settings_.fileName = FileNameOf(choice->path);
  SaveSettings(settingsFile_, settings_);
  // FolderOf ends in a separator, so plain joining is enough.
  return settings_.folder + settings_.fileName;
}

void FileDialogs::CollectImageInfo(ChosenImages chosen) {
  chosen_ = std::move(chosen);
  selection_ = {};
  std::vector<std::string>& files = chosen_.files;
  if (files.empty()) return;
  // A folder with names is taken as it stands; a lone path is split, so after this files[0] is the
  // folder and the names start at 1, as the numbering in the loop below expects.
  if (files.size() > 1 && !files[1].empty()) {
    settings_.folder = files[0];
    settings_.fileName = FileNameOf(files[1]);
  } else {
    // Element 0 alone is one full path.
    const std::string path = files[0];
    settings_.folder = WithoutTrailingSeparator(FolderOf(path));
    settings_.fileName = FileNameOf(path);
    files = {settings_.folder, settings_.fileName};
  }
  selection_.folder = settings_.folder;
  for (std::size_t i = 1; i < files.size(); ++i)
    selection_.files.push_back(InfoOf(static_cast<int>(i), settings_.folder, files[i]));
}

std::string FileDialogs::FirstImagePath() const {
  // One element would be a folder without a name.
  if (chosen_.Count() < 2) return {};
  return JoinPath(chosen_.files[0], chosen_.files[1]);
}

}  // namespace sx::kestre
