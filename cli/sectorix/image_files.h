// The image files `sectorix` reads and makes, taken for what they are: a
// file read is told by its content, a file made by its extension (unless a
// layout is named), and an extension the command cannot write is refused
// with those it can.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "kinds/image_kind.h"

namespace sx::cli {

// ".imd (ImageDisk), .img, .dsk, ...": what a file of a format of layout
// group `group` may be named to say what to write.
std::string WritableExtensions(int group);
// Why the extension of `file`, which names no one layout of `group`, is
// refused for a file made: it names several (the layouts' names), or none.
// `option` is the option that names one.
std::string UnwritableExtension(int group, std::uint32_t id, const std::string& file,
                                const char* option);

// Why a file named `file` cannot be made: its extension names an archive
// kind that sectorix does not write. None otherwise.
std::optional<std::string> UnwritableKind(const std::string& file);

// Why `file`, of kind `kind`, cannot be read as an image for `what` ("writing
// onto a disk"): an archive kind the suite does not read. None otherwise.
std::optional<std::string> UnreadableKind(const std::string& file, kinds::ImageKind kind);

// "'x.imd' is named as an ImageDisk file but holds no ImageDisk signature".
std::string NotImageDisk(const std::string& file);

}  // namespace sx::cli
