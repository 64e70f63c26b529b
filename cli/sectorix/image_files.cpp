// What sectorix says of the kinds of image file it meets.
#include "cli/sectorix/image_files.h"

#include <algorithm>
#include <vector>

#include "archives/archives.h"
#include "cli/sectorix/names.h"
#include "formats/layouts.h"

namespace sx::cli {

std::string WritableExtensions(int group) {
  std::vector<std::string> seen;
  std::string text = ".imd (ImageDisk)";
  for (const formats::ImageLayout& layout : formats::LayoutGroupAt(group)) {
    const std::string extension = kinds::ExtensionOf("x." + std::string(layout.extension));
    if (std::find(seen.begin(), seen.end(), extension) != seen.end()) continue;
    seen.push_back(extension);
    text += ", ." + extension;
  }
  return text;
}

std::string UnwritableExtension(int group, std::uint32_t id, const std::string& file,
                                const char* option) {
  const std::string extension = kinds::ExtensionOf(file);
  std::string several;
  for (const formats::ImageLayout& layout : formats::LayoutGroupAt(group))
    if (!extension.empty() && kinds::ExtensionOf("x." + std::string(layout.extension)) == extension)
      several += (several.empty() ? "" : ", ") + std::string(layout.name);
  if (several.find(", ") != std::string::npos)
    return "the extension of '" + file + "' names several layouts of " + FormatLabel(id) + " (" +
           several + "): name one with " + option;
  return "the extension of '" + file + "' names nothing sectorix writes for " + FormatLabel(id) +
         "; name it " + WritableExtensions(group) + ", or give " + option;
}

std::optional<std::string> UnwritableKind(const std::string& file) {
  const auto kind = kinds::ArchiveKindOfName(file);
  if (!kind || kinds::InfoOf(*kind).written) return std::nullopt;
  // The archives' own writers take it (or say why this build cannot).
  if (archives::ArchiveKindForFile(file)) return std::nullopt;
  const kinds::KindInfo& info = kinds::InfoOf(*kind);
  return "sectorix does not write " + std::string(info.name) + " files (." +
         std::string(info.extension) + "), as '" + file +
         "' would be; it writes ImageDisk files (.imd) and plain images in the layouts of the "
         "format ('sectorix layouts FORMAT' lists their extensions)";
}

std::optional<std::string> UnreadableKind(const std::string& file, kinds::ImageKind kind) {
  const kinds::KindInfo& info = kinds::InfoOf(kind);
  if (info.read) return std::nullopt;
  // An archive of the field goes to the archives' readers, which say it
  // themselves where the build has none.
  if (archives::ArchiveOfKind(kind)) return std::nullopt;
  return "sectorix does not read " + std::string(info.name) + " files, and '" + file +
         "' is one; it reads " + kinds::ReadableKindsText() +
         " files, plain sector images and the archives of the field (TeleDisk, CopyQM, CPCEMU "
         "and extended DSK, ...)";
}

std::string NotImageDisk(const std::string& file) {
  return "'" + file +
         "' is named as an ImageDisk file but holds no ImageDisk signature; give --layout to "
         "take it as a plain image";
}

}  // namespace sx::cli
