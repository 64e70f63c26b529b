// What the write path knows of the image it writes: AnalyseImageFile's
// findings, the geometry with its one or two formats, the cylinders and
// heads, and the sizes derived from them.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "kestre/core/ti99_names.h"
#include "ti99/image_file.h"

namespace sx::kestre {

// One format of the image's geometry: its index in the format table, its
// identifier and its name text.
struct FormatSet {
  int index = 0;
  std::uint32_t identifier = 0;
  std::string description;
};

struct ImageInfo {
  std::string diskName;  // 10 characters, as stored
  // The file's dates as text, kept for whoever wants them.
  std::string created, lastAccessed, lastModified;
  ImageAnalysis analysis;  // key, label, expected bytes, file length, size status
  int geometry = 0;        // 1 to 16
  // For a 40-track geometry the single-step format first; the second set
  // is empty for an 80-track one. The write may swap them.
  std::array<FormatSet, 2> formats;
  std::int32_t firstCylinder = 0, lastCylinder = 0;
  std::int32_t firstHead = 0, lastHead = 0;
  // As the header stores them.
  std::int32_t sectorsPerTrack = 0, tracks = 0, sides = 0, density = 0;
  std::int32_t bytesPerSector = 256, bytesPerTrack = 0, bytesPerCylinder = 0, bytesPerSide = 0;
  std::int32_t totalBytes = 0, sectorsPerCylinder = 0, sectorsPerSide = 0, totalSectors = 0;

  void SwapFormats() { std::swap(formats[0], formats[1]); }
};

// Nothing when the file's geometry key is not one of the sixteen.
std::optional<ImageInfo> AnalyseSourceImage(const std::string& path);

}  // namespace sx::kestre
