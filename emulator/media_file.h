// The files that hold the media of the emulated drives: ImageDisk files
// (".imd", any case), raw sector images of a known format, and blank media.
#pragma once

#include <cstdint>
#include <cstddef>
#include <optional>
#include <span>
#include <string>

#include "emulator/medium.h"
#include "platform/result.h"

namespace sx::emulator {

// An ImageDisk file; else a raw image of `format` (a known identifier), where
// with format 0 an empty file is a blank medium. Nothing, with `error`
// naming the file and the cause, when the file is missing, unreadable or
// does not fit.
std::optional<Medium> LoadMediumFile(const std::string& path, std::uint32_t format,
                                     std::string* error = nullptr);

// Writes `medium` to `path`: an ImageDisk file as such; else a raw image when
// it fits one (of `format` first, then of the medium's own format; `format`
// becomes the one written), an empty file with format 0 when blank. A medium
// no raw image can hold (tracks of several formats, unreadable sectors) goes
// to the ImageDisk file FreeImdPath(`path`) instead, leaving `path` as it
// was: `path` then names that file and `format` is 0. Files are replaced whole or
// not at all; false with `error` when nothing could be written.
bool SaveMediumFile(std::string& path, const Medium& medium, std::uint32_t& format,
                    std::string* error = nullptr);

bool IsImdPath(const std::string& path);
// `path` + ".imd", or, when a file of that name is there already,
// `path` + ".2.imd" and so on: a name no file has.
std::string FreeImdPath(const std::string& path);

// platform::ReadWholeFile, with "`path`: why" in `error` when it fails; `what`
// names the kind of file for a larger one ("too large for `what` ...").
std::optional<std::string> ReadFileWithin(const std::string& path, std::size_t maxBytes,
                                          const std::string& what, std::string* error = nullptr);
// The words for a failed ReadWholeFile within `maxBytes` of a file of kind `what`.
std::string FileFailureText(const platform::Status& failure, std::size_t maxBytes,
                            const std::string& what);

}  // namespace sx::emulator
