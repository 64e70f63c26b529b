// A build without the emulator's format table: archives are recognised, and
// refused in words.
#include "cli/archives/disks.h"

namespace sx::cli::archive {
namespace {

[[noreturn]] void Refuse() {
  throw archives::ArchiveError(
      "this build of Sectorix reads and writes the field's archives only where LibDsk is (not on "
      "Windows): convert the disk on Linux into an ImageDisk (.imd) or a raw image first");
}

}  // namespace

imd::ImdFile ReadArchiveDisk(const std::string& path, archives::ArchiveKind kind) {
  throw archives::ArchiveError(archives::NoLibDskText(path, kind));
}
std::string DiskDescription(const imd::ImdFile&) { return {}; }
std::vector<std::uint32_t> MatchingFormats(const imd::ImdFile&) { return {}; }
RawImage RawOfDisk(const imd::ImdFile&, std::uint32_t) { Refuse(); }
imd::ImdFile DiskOfRaw(std::span<const std::uint8_t>, std::uint32_t) { Refuse(); }

}  // namespace sx::cli::archive
