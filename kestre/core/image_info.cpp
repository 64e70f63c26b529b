/*
 * Turns a path into one filled ImageInfo: the dates from the platform layer, then the analysis of
 * the file, then the geometry found by the analysis's key. The sizes come last, computed from the
 * fields copied out of the analysis; a key without a match ends the work with no result.
 */
#include "kestre/core/image_info.h"

#include <ctime>

#include "kestre/core/ti99_names.h"
#include "ti99/geometry.h"
#include "platform/file_names.h"

namespace sx::kestre {
namespace {

std::string DateText(std::time_t t) {
  // An hour the system cannot say reads as the epoch's, as it always has.
  const std::tm local = platform::LocalTime(t).value_or(std::tm{});
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local);
  return text;
}

void ReadDates(const std::string& path, ImageInfo& info) {
  const auto times = platform::TimesOf(path);
  if (!times) return;
  info.created = DateText(times->created);
  info.lastAccessed = DateText(times->accessed);
  info.lastModified = DateText(times->modified);
}

// The products build on the ones above them, so the order matters; bytesPerSector keeps its
// default of 256. With 9 sectors, 40 tracks and 2 sides this gives 2,304 bytes a track, 92,160 a
// side, 184,320 in all, and 720 sectors.
void FillSizes(ImageInfo& i) {
  i.bytesPerTrack = i.bytesPerSector * i.sectorsPerTrack;
  i.bytesPerCylinder = i.bytesPerTrack * i.sides;
  i.bytesPerSide = i.bytesPerTrack * i.tracks;
  i.totalBytes = i.bytesPerSide * i.sides;
  i.sectorsPerCylinder = i.sectorsPerTrack * i.sides;
  i.sectorsPerSide = i.sectorsPerTrack * i.tracks;
  i.totalSectors = i.sectorsPerSide * i.sides;
}

}  // namespace

std::optional<ImageInfo> AnalyseSourceImage(const std::string& path) {
  ImageInfo info;
  ReadDates(path, info);
  info.analysis = AnalyseImageFile(path);
  const GeometryMatch match = LookUpGeometry(info.analysis.key);
  if (!match.found) return std::nullopt;
  // Looked up only after the check above, as the number means something only for a found match.
  const Geometry& g = *GeometryNumber(match.number);
  info.diskName = info.analysis.diskName;
  info.geometry = match.number;
  for (std::size_t k = 0; k < 2; ++k)
    info.formats[k] = {match.formatIndex[k], match.identifier[k], match.description[k]};
  // The key is one of the table's, so its tracks and sides are the row's.
  info.lastCylinder = g.tracks - 1;
  info.lastHead = g.sides - 1;
  info.sectorsPerTrack = info.analysis.sectorsPerTrack;
  info.tracks = info.analysis.tracks;
  info.sides = info.analysis.sides;
  info.density = info.analysis.density;
  FillSizes(info);
  return info;
}

}  // namespace sx::kestre
