// What sectorix says of the kinds of image file it meets.
#include "cli/sectorix/image_files.h"

#include <algorithm>
#include <vector>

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

std::optional<std::string> UnwritableKind(const std::string& file) {
  const auto kind = kinds::ArchiveKindOfName(file);
  if (!kind || kinds::InfoOf(*kind).written) return std::nullopt;
  const kinds::KindInfo& info = kinds::InfoOf(*kind);
  return "sectorix does not write " + std::string(info.name) + " files (." +
         std::string(info.extension) + "), as '" + file +
         "' would be; it writes ImageDisk files (.imd) and plain images in the layouts of the "
         "format ('sectorix layouts FORMAT' lists their extensions)";
}

std::optional<std::string> UnreadableKind(const std::string& file, kinds::ImageKind kind) {
  const kinds::KindInfo& info = kinds::InfoOf(kind);
  if (info.read) return std::nullopt;
  return "sectorix does not read " + std::string(info.name) + " files, and '" + file +
         "' is one; it reads " + kinds::ReadableKindsText() + " files and plain sector images";
}

std::string NotImageDisk(const std::string& file) {
  return "'" + file +
         "' is named as an ImageDisk file but holds no ImageDisk signature; give --layout to "
         "take it as a plain image";
}

}  // namespace sx::cli
