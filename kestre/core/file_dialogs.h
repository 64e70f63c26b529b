// How kestre's user picks image files: the open dialog for one or more TI
// disk images (Write, Geometry), the save dialog for the image a Read
// writes, the folder and name rules of their paths, and what is gathered
// about each chosen image for the image mender.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "kestre/core/settings.h"
#include "platform/file_names.h"
#include "ui/ui.h"

namespace sx::kestre {

using platform::kPathSeparator;

// The text up to and including the last separator; the path and a
// separator when it has none.
std::string FolderOf(std::string_view path);
// The text after the last separator; the whole path when it has none.
std::string FileNameOf(std::string_view path);
// Folder and name with one separator between them.
std::string JoinPath(std::string_view folder, std::string_view name);

inline constexpr char kOpenTitle[] = "Kestre Win - Select TI diskimages";
inline constexpr char kSaveTitle[] = "Kestre Win - Select an output file.";
inline constexpr char kDefaultImageName[] = "Kestre.img";
inline constexpr char kSaveExtension[] = "dsk";
// The dialogs' filters, in toolkit form.
std::string OpenFilters();
std::string SaveFilters();

// The names an open dialog returned: element 0 the folder, then the file
// names.
struct ChosenImages {
  std::vector<std::string> files;
  // The number of elements; 0 when nothing was chosen.
  int Count() const { return static_cast<int>(files.size()); }
};

// What is known of one chosen image.
struct ChosenImageInfo {
  std::string index;  // "1", "2", ...
  std::string fileName;
  std::string key;    // "40/2/9x256", or the text of a file that is not one
  std::string label;  // "(DS/SD 40T) 180kB"
  std::string expectedBytes;
  std::string fileLength;
  std::string sizeStatus;
  std::string created, accessed, modified;
};

// The chosen images with their common folder.
struct ImageSelection {
  std::string folder;
  std::vector<ChosenImageInfo> files;
};

// The file dialogs over the settings they start from and remember.
class FileDialogs {
 public:
  FileDialogs(KestreSettings& settings, std::filesystem::path settingsFile)
      : settings_(settings), settingsFile_(std::move(settingsFile)) {}

  // The open dialog for one or more images; the selection is kept and
  // the settings are saved. Returns the number of names (0: cancelled).
  int ChooseImages(ui::Parent parent = {});
  // The save dialog; on OK the folder and name become the settings, which
  // are saved. The full path, or nothing when cancelled.
  std::optional<std::string> ChooseOutputFile(ui::Parent parent = {});

  // Fills the selection from `chosen`; the settings take its folder and
  // first name.
  void CollectImageInfo(ChosenImages chosen);

  const ChosenImages& Chosen() const { return chosen_; }
  const ImageSelection& Selection() const { return selection_; }
  // The first chosen image as one path.
  std::string FirstImagePath() const;

 private:
  // A centred dialog that starts from the settings.
  ui::FileDialog DialogOf(ui::FileDialogKind kind, ui::Parent parent, const char* title,
                          const std::string& filters) const;
  // The folder setting, or the nearest folder above it that exists.
  std::string ExistingFolder() const;

  KestreSettings& settings_;
  std::filesystem::path settingsFile_;
  ChosenImages chosen_;
  ImageSelection selection_;
};

// The names of an open dialog's answer: a single path split into its
// folder (with a separator) and name, several as their folder (without)
// and their names.
ChosenImages NamesOf(const std::vector<std::string>& paths);

// The three dates of a file as local time, "2009-09-14 22:01:33"; empty
// when they cannot be told.
struct FileDates {
  std::string created, accessed, modified;
};
FileDates DatesOf(const std::string& path);

}  // namespace sx::kestre
