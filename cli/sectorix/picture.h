// Pictures for the commands that make what they show: `picture` itself,
// `rescue --picture` and `map --picture`.
#pragma once

#include <CLI/CLI.hpp>
#include <functional>
#include <string>

#include "cli/sectorix/command.h"
#include "picture/disk_picture.h"
#include "rescue/rescue_map.h"

namespace sx::cli {

// "dos-1440 (...), 80/2/18x512: 2878 good, 0 read after retries, 2 unreadable, ...".
std::string PictureSummary(const picture::DiskPicture& drawn);

// A picture file's name: one ending in .png or .svg.
CLI::Validator PictureFile();

// Draws the sector-ID map `mapFile` into `out`, saying what it shows; false,
// with the reason said, when it cannot.
bool DrawMapFile(Env& env, const std::string& mapFile, const std::string& out);

// Redraws `out` from the map each time it is called; a failure is said once
// on the error stream and the rescue goes on.
std::function<void(const rescue::RescueMap&)> PictureFollower(Env& env, const std::string& out,
                                                              const std::string& mapFile);

}  // namespace sx::cli
