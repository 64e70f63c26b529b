// What a picture of a disk is drawn from: a rescue map, an ImageDisk image,
// or a sector-ID map (the text `sectorix map` and the diagnostics write),
// each told apart by its content, whatever its name.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "imd/imd_file.h"
#include "picture/disk_picture.h"
#include "rescue/rescue_map.h"

namespace sx::picture {

// Every sector in the driver's order, as the map keeps them: read good
// (after retries where it took more than its track's read and its own),
// unreadable, not tried.
DiskPicture PictureOfRescueMap(const rescue::RescueMap& map, const std::string& source);
// Every sector in the order the file keeps it, which is the order it passed
// the head: a record without data is unreadable, one with a data error so.
DiskPicture PictureOfImd(const imd::ImdFile& file, const std::string& source);
// The IDs found on each track in the order they passed the head; a sector
// number the other tracks of the side have and this one lacks is missing.
// Nothing, with `error`, for a text that is no sector-ID map.
std::optional<DiskPicture> PictureOfSectorIdMap(std::string_view text, const std::string& source,
                                                std::string& error);

// The picture of the file at `path`, whichever of the three it holds.
// Nothing, with `error` naming the file, when it cannot be read or is none
// of them; a damaged map or image gives its own reader's error.
std::optional<DiskPicture> PictureOfFile(const std::string& path, std::string& error);

enum class PictureKind { Png, Svg };
// The kind a picture file's name asks for (".png", ".svg", in any case).
std::optional<PictureKind> PictureKindOf(std::string_view path);

// Draws `picture` into `path` as its extension says, replacing the file
// whole, so that a viewer reloading it never finds half a picture. False,
// with `error`, the old file kept, when it cannot.
bool WritePicture(const DiskPicture& picture, const std::string& path, std::string& error);

}  // namespace sx::picture
