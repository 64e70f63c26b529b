// The command line's side of archives: an image file read as the disk it
// holds (an archive of the field through LibDsk, or a plain image of a
// format), that disk matched to the catalog's formats and described, and
// laid out as a plain image of a format.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "archives/archives.h"
#include "imd/imd_file.h"

namespace sx::cli::archive {

// The disk of the archive at `path`; throws archives::ArchiveError with
// words that name the file.
imd::ImdFile ReadArchiveDisk(const std::string& path, archives::ArchiveKind kind);

// "40 cylinders, 2 heads, 9 sectors of 512 bytes a track, MFM at 250 kbit/s".
std::string DiskDescription(const imd::ImdFile& disk);

// The catalog's formats whose tracks are laid out as the disk's are (its
// sector numbers and sizes, density and encoding, cylinders and heads), in
// the catalog's order, TI-99/4A ones first for a disk one of them fits.
std::vector<std::uint32_t> MatchingFormats(const imd::ImdFile& disk);

// A plain image of format `id` (cylinder by cylinder, head 0 then 1,
// sectors in number order) from the disk's sectors.
struct RawImage {
  std::vector<std::uint8_t> bytes;
  std::uint32_t missing = 0;     // sectors of the format the disk has not; 0xE5 bytes
  std::uint32_t dataErrors = 0;  // recorded with a data error; their data as recorded
  std::uint32_t extra = 0;       // sectors of the disk outside the format's places
};
RawImage RawOfDisk(const imd::ImdFile& disk, std::uint32_t id);

// The disk a plain image of format `id` holds, with the format's sector IDs,
// rates and encodings; throws archives::ArchiveError when the image is not
// of that size.
imd::ImdFile DiskOfRaw(std::span<const std::uint8_t> raw, std::uint32_t id);

}  // namespace sx::cli::archive
