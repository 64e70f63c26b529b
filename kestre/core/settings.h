// kestre's settings file "Kestre Win.ini": the folder, file name and filter
// of the file dialogs, three lines of text. It lives beside the program;
// where that folder cannot be written (an installed program) it lives in
// the user's configuration folder, and is read from there too.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace sx::kestre {

inline constexpr char kSettingsFileName[] = "Kestre Win.ini";

// The values of a missing or an empty file.
inline constexpr char kNoSettingsFolder[] = "Desktop";
inline constexpr char kEmptySettingsFolder[] = "C:\\TEMP\\";
inline constexpr char kEmptySettingsFileName[] = "KESTRE.IMG";

struct KestreSettings {
  std::string folder;    // initial folder of the file dialogs
  std::string fileName;  // their default file name
  int filterIndex = 0;   // the open dialog's filter, 1 to 4
  friend bool operator==(const KestreSettings&, const KestreSettings&) = default;
};

// The program's own text files are a few lines long; a larger file is a
// stranger's, and is not read.
inline constexpr std::uintmax_t kMaxTextFileBytes = 64 * 1024;
// The lines of the regular file `file` without their line ends; false when
// it is no regular file, cannot be read or holds more than
// kMaxTextFileBytes.
bool ReadTextLines(const std::filesystem::path& file, std::vector<std::string>& lines);

// Reads `file` into `settings`. A missing file sets only the folder; the
// rest keeps its values.
void LoadSettings(const std::filesystem::path& file, KestreSettings& settings);
// Writes the three lines; false when the file cannot be written.
bool SaveSettings(const std::filesystem::path& file, const KestreSettings& settings);

// Writes `text` as the whole of `file`, making its folder when missing; a
// write that fails leaves an earlier file as it was. False on failure.
bool WriteWholeFile(const std::filesystem::path& file, std::string_view text);

// Whether a file can be made in `folder`.
bool FolderWritable(const std::filesystem::path& folder);
using WritableTest = std::function<bool(const std::filesystem::path&)>;
// The settings file of a program in `programFolder`: beside it, or in
// `userFolder` when the program's folder cannot be written.
std::filesystem::path SettingsFile(const std::filesystem::path& programFolder,
                                   const std::filesystem::path& userFolder,
                                   const WritableTest& writable = FolderWritable);
// The file `name` in `folder`, or in `userFolder` when `folder` cannot be
// written: the rule of the settings file, for the program's other files.
std::filesystem::path FileWhereWritable(const std::filesystem::path& name,
                                        const std::filesystem::path& folder,
                                        const std::filesystem::path& userFolder,
                                        const WritableTest& writable = FolderWritable);
// The user's configuration folder for the suite (platform::UserConfigFolder).
std::filesystem::path UserSettingsFolder();

}  // namespace sx::kestre
