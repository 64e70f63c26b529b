#include "kestre/core/settings.h"

#include <cstdlib>
#include <fstream>
#include <random>
#include <system_error>
#include <vector>

#include "platform/device_io.h"
#include "platform/file_names.h"
#include "platform/replacing_file.h"
#include "platform/whole_file.h"

namespace sx::kestre {
namespace {

namespace fs = std::filesystem;

// The leading number of a text, as a line of digits is read: 0 for none.
int LeadingNumber(const std::string& text) {
  std::size_t i = text.find_first_not_of(' ');
  int value = 0;
  // The bound is checked before each digit, so the value stays at or below 999999 and cannot
  // overflow. " 12x" gives 12; a text of blanks gives 0, as npos fails the size test.
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9' && value < 100000; ++i)
    value = value * 10 + (text[i] - '0');
  return value;
}

}  // namespace

bool ReadTextLines(const fs::path& file, std::vector<std::string>& lines) {
  // Not a device or a pipe, which could be endless or keep the open waiting.
  std::error_code error;
  if (!fs::is_regular_file(file, error)) return false;
  const platform::Result<std::string> read =
      platform::ReadWholeFile(platform::PathText(file), kMaxTextFileBytes);
  if (!read) return false;
  const std::string& text = *read;
  lines.clear();
  for (std::size_t at = 0; at < text.size();) {
    std::size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(at, end - at);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(std::move(line));
    at = end + 1;
  }
  return true;
}

void LoadSettings(const fs::path& file, KestreSettings& s) {
  std::error_code error;
  if (!fs::is_regular_file(file, error)) {
    s.folder = kNoSettingsFolder;
    return;
  }
  std::vector<std::string> lines;
  // When the size cannot be found, file_size does not return 0 and ReadTextLines decides. A file
  // it refuses, such as one over the limit, gets the same values as an empty one.
  if (fs::file_size(file, error) == 0 || !ReadTextLines(file, lines) || lines.empty()) {
    s = {kEmptySettingsFolder, kEmptySettingsFileName, 1};
    return;
  }
  s.folder = lines[0];
  if (lines.size() < 2) {
    s.fileName = kEmptySettingsFileName;
    s.filterIndex = 1;
    return;
  }
  s.fileName = lines[1];
  s.filterIndex = lines.size() < 3 ? 1 : LeadingNumber(lines[2]);
}

bool SaveSettings(const fs::path& file, const KestreSettings& s) {
  // The file keeps the line ends it has always had.
  return WriteWholeFile(file, s.folder + "\r\n" + s.fileName + "\r\n" +
                                  std::to_string(s.filterIndex) + "\r\n");
}

bool WriteWholeFile(const fs::path& file, std::string_view text) {
  std::error_code error;
  if (file.has_parent_path()) fs::create_directories(file.parent_path(), error);
  return platform::ReplaceFileWith(platform::PathText(file), text).ok();
}

bool FolderWritable(const fs::path& folder) {
  std::error_code error;
  if (!fs::is_directory(folder, error)) return false;
  const fs::path probe =
      folder / (".kestre-probe-" + std::to_string(std::random_device{}()));
  {
    // The inner block closes the probe before it is removed; Windows would refuse to delete it
    // while open.
    std::ofstream out(probe, std::ios::binary);
    if (!out) return false;
  }
  fs::remove(probe, error);
  return true;
}

fs::path SettingsFile(const fs::path& programFolder, const fs::path& userFolder,
                      const WritableTest& writable) {
  return FileWhereWritable(kSettingsFileName, programFolder, userFolder, writable);
}

fs::path FileWhereWritable(const fs::path& name, const fs::path& folder,
                           const fs::path& userFolder, const WritableTest& writable) {
  return (writable(folder) ? folder : userFolder) / name;
}

fs::path UserSettingsFolder() { return platform::FsPath(platform::UserConfigFolder()); }

}  // namespace sx::kestre
