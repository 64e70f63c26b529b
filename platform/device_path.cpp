/*
 * Builds and recognises drive paths by fixed length and fixed character positions, with letters
 * brought to upper case so that results compare equal however the user typed them.
 */
#include "platform/device_path.h"

#include <cctype>

namespace sx::platform {
namespace {

bool IsLetter(char c) { return std::isalpha(static_cast<unsigned char>(c)) != 0; }

char Upper(char c) { return static_cast<char>(std::toupper(static_cast<unsigned char>(c))); }

}  // namespace

std::string DevicePath(char letter) { return std::string(kDevicePrefix) + Upper(letter) + ':'; }

std::string DevicePathOfDrive(std::string_view driveName) {
  // An empty name means drive A.
  return DevicePath(driveName.empty() ? 'A' : driveName[0]);
}

std::optional<char> DevicePathLetter(std::string_view name) {
  // The length is tested first, which makes indexes 4 and 5 valid.
  if (name.size() != 6 || (name.substr(0, 4) != kDevicePrefix && name.substr(0, 4) != "\\\\?\\") ||
      !IsLetter(name[4]) || name[5] != ':')
    return std::nullopt;
  return Upper(name[4]);
}

std::optional<std::string> DriveRoot(std::string_view root) {
  // Both "a:" and "a:\" become "A:\".
  if ((root.size() == 2 || (root.size() == 3 && root[2] == '\\')) && IsLetter(root[0]) &&
      root[1] == ':') {
    return std::string(1, Upper(root[0])) + ":\\";
  }
  if (root.size() == 7 && root.substr(0, 4) == kDevicePrefix && IsLetter(root[4]) &&
      root[5] == ':' && root[6] == '\\') {
    std::string normalised(root);
    normalised[4] = Upper(root[4]);
    return normalised;
  }
  return std::nullopt;
}

std::optional<char> DriveRootLetter(std::string_view root) {
  if (const auto letter = DevicePathLetter(root)) return letter;
  const auto normalised = DriveRoot(root);
  if (!normalised) return std::nullopt;
  // DriveRoot gives two forms: the letter is at index 4 in "\\.\A:\" and at 0 in "A:\".
  return (*normalised)[0] == '\\' ? (*normalised)[4] : (*normalised)[0];
}

}  // namespace sx::platform
