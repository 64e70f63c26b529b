// The device path of a lettered drive ("\\.\A:"), made and read in one
// place: the programs open drives by it and the providers behind the device
// I/O take it apart.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace sx::platform {

inline constexpr std::string_view kDevicePrefix = "\\\\.\\";

// "\\.\X:" for the drive letter `letter`, in upper case.
std::string DevicePath(char letter);
// The same for a drive name as the user writes it ("a:", "B"): its first
// character is the letter.
std::string DevicePathOfDrive(std::string_view driveName);

// "\\.\X:" exactly (or the "\\?\" spelling Windows also takes), the device
// itself and not a file on it: its letter in upper case.
std::optional<char> DevicePathLetter(std::string_view name);
// Roots of lettered drives: "X:\", "\\.\X:\" and "X:" (which Windows takes
// as the current folder of that drive), in the form with the backslash and
// the letter in upper case.
std::optional<std::string> DriveRoot(std::string_view root);
// The letter of a root DriveRoot takes, or of a device path, in upper case.
std::optional<char> DriveRootLetter(std::string_view root);

}  // namespace sx::platform
