// Whole files: read within a bound, and replaced in one step. Each caller
// says its own bound and words its own messages from the Status.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "platform/result.h"

namespace sx::platform {

// The code of a file past the bound of ReadWholeFile (ERROR_FILE_TOO_LARGE).
inline constexpr ErrorCode kFileTooLarge = 223;

// The whole file when it holds at most `maxBytes`: a regular file says its
// size first, devices and pipes are read until they pass the bound. Past it
// the code is kFileTooLarge; else the system's code and words.
Result<std::string> ReadWholeFile(const std::string& path, std::size_t maxBytes);

// Replaces `path` with `bytes` through a temporary file of an unguessable
// name beside it, created by this call alone, and a rename; the file and
// its folder are synced. A symbolic link at `path` stays: its target is
// replaced. A replaced file keeps its permissions; a new one gets them from
// the umask. A failure changes nothing.
Status ReplaceWholeFile(const std::string& path, std::string_view bytes);
Status ReplaceWholeFile(const std::string& path, std::span<const std::uint8_t> bytes);

// Windows' words for a Win32 code, without the line end ("The system cannot
// find the file specified."), as Io() gives them.
std::string ErrorText(ErrorCode code);

}  // namespace sx::platform
