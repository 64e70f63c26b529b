// An archive of the field on any bytes: recognised by its signature, read by
// LibDsk in its contained child, and whatever comes back is a disk within
// ImageDisk's bounds or an error in words, never a crash of this process;
// a disk read back is written as extended DSK and recognised as such.
#include <cstdint>
#include <fstream>
#include <string>

#include "archives/archives.h"
#include "fuzz/fuzz_support.h"

using namespace sx::archives;
using sx::fuzz::Check;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto input = sx::fuzz::Bytes(data, size);
  const auto kind = RecogniseArchive(input);
  if (!kind) return 0;
  const std::string path = (sx::fuzz::ScratchFolder() / "archive").string();
  {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  }
  Containment limits;
  limits.wallSeconds = 10;
  limits.cpuSeconds = 5;
  try {
    const sx::imd::ImdFile disk = ReadArchive(path, *kind, limits);
    std::size_t bytes = 0;
    for (const auto& t : disk.tracks)
      for (const auto& s : t.sectors) bytes += s.data.size();
    Check(bytes <= sx::imd::kImdMaxMediumBytes, "a read disk is within ImageDisk's bounds");
    try {
      const auto edsk = SerializeEdsk(disk, "fuzz");
      Check(RecogniseArchive(edsk) == ArchiveKind::ExtendedDsk, "the suite's EDSK is one");
    } catch (const ArchiveError&) {
      // A disk an extended DSK cannot hold is said so.
    }
  } catch (const ArchiveError& e) {
    Check(e.what()[0] != 0, "a refusal says why");
  }
  return 0;
}
