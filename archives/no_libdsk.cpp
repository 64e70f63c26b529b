// A build without LibDsk: archives are recognised, and refused in words
// that say why.
#include "archives/libdsk_archives.h"

namespace sx::archives {

bool LibDskAvailable() { return false; }

namespace detail {

imd::ImdFile LibDskRead(const std::string& path, const ArchiveFormat& format, const Containment&) {
  throw ArchiveError(NoLibDskText(path, format.kind));
}

std::vector<std::uint8_t> LibDskWrite(const imd::ImdFile&, const ArchiveFormat& format,
                                      const Containment&) {
  throw ArchiveError(std::string("this build of Sectorix writes ") + format.title +
                     " archives only where LibDsk is (not on Windows); 'sectorix read' writes "
                     "extended DSK (edsk) everywhere");
}

}  // namespace detail
}  // namespace sx::archives
