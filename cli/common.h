// What the suite's command-line programs share: their exit codes and the
// way a drive is named on their command lines.
#pragma once

#include <optional>
#include <string_view>

namespace sx::cli {

// Exit statuses. A command that fails changes nothing it was not done with.
inline constexpr int kExitOk = 0;
inline constexpr int kExitFailed = 1;  // failed or cancelled
inline constexpr int kExitUsage = 2;   // bad arguments, nothing touched
inline constexpr int kExitWarnings = 3;

// "A:", "a:", "B" ... : the drive letter in upper case, 'A' or 'B'.
std::optional<char> ParseDriveLetter(std::string_view text);

}  // namespace sx::cli
