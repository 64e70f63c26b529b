// The ImageDisk reader on any bytes, and its round trips: whatever it
// accepts, the writer writes and the reader reads back the same, and the
// medium made of it survives being saved and loaded again.
#include <cstdint>
#include <string>
#include <vector>

#include "emulator/imd.h"
#include "fuzz/fuzz_support.h"
#include "fuzz/media_compare.h"

using namespace sx::emulator;
using sx::fuzz::Check;

namespace {

bool SameSectors(const ImdSector& a, const ImdSector& b) {
  return a.record == b.record && a.cylinder == b.cylinder && a.head == b.head &&
         a.size == b.size && a.type == b.type && a.data == b.data;
}

bool SameTracks(const ImdTrack& a, const ImdTrack& b) {
  if (a.mode != b.mode || a.cylinder != b.cylinder || a.head != b.head ||
      a.cylinderMap != b.cylinderMap || a.headMap != b.headMap || a.sizeCode != b.sizeCode ||
      a.sectors.size() != b.sectors.size())
    return false;
  for (std::size_t i = 0; i < a.sectors.size(); ++i)
    if (!SameSectors(a.sectors[i], b.sectors[i])) return false;
  return true;
}

bool SameFiles(const ImdFile& a, const ImdFile& b) {
  if (a.signature != b.signature || a.comment != b.comment || a.tracks.size() != b.tracks.size())
    return false;
  for (std::size_t i = 0; i < a.tracks.size(); ++i)
    if (!SameTracks(a.tracks[i], b.tracks[i])) return false;
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  ImdFile file;
  try {
    file = ParseImd(sx::fuzz::Bytes(data, size), "fuzz.imd");
  } catch (const ImdError&) {
    return 0;
  }
  // Anything read can be written, and reads back as it was.
  const std::vector<std::uint8_t> written = SerializeImd(file, "fuzz.imd");
  Check(SameFiles(ParseImd(written, "written.imd"), file), "ImageDisk file round trip");

  // The medium of the file, saved as ImageDisk and loaded again, is the
  // same medium to a controller.
  const Medium medium = MediumFromImd(file);
  const ImdFile again = ImdFromMedium(medium, "IMD 1.18: 01/01/2000 00:00:00", "fuzz.imd");
  const Medium back = MediumFromImd(ParseImd(SerializeImd(again, "again.imd"), "again.imd"));
  Check(sx::fuzz::SameAsRead(medium, back), "medium round trip through ImageDisk");
  return 0;
}
