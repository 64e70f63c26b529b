/*
 * Sends each driver request for callers that have a device path and perhaps a handle: a
 * short-lived borrowing Client carries the one request and the plain result comes back. No state
 * lasts between calls. Optional results are turned here into a flag and an out-parameter. Two
 * lookups put names to reply codes, and two functions turn the calling thread's last system error
 * into text, so they must run before another system call on that thread replaces the error.
 */
#include "driver/requests.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "driver/client.h"
#include "platform/device_io.h"

namespace sx::driver {
namespace {

using platform::Io;

// MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT): the user's default language.
constexpr DWORD kUserDefaultLanguage = 0x0400;

// The operations are the client's requests, sent on the caller's handle.
Client On(const std::string& path, HANDLE handle) { return Client::Borrowing(path, handle); }

}  // namespace

MediaConstants DefaultMediaConstants() { return {}; }

// The names stand in the order of the BiosDriveType values: code 4 gives "3.5-inch 1.44 MB", and
// code 6, past the table, falls back to the first entry.
const char* BiosDriveTypeName(unsigned code) {
  static const char* const names[] = {"Unknown/Invalid",   "5.25-inch 360 kB", "5.25-inch 1.2 MB",
                                      "3.5-inch 720 kB",   "3.5-inch 1.44 MB", "3.5-inch 2.88 MB"};
  return code < std::size(names) ? names[code] : names[0];
}

const char* ControllerKindName(unsigned kind) {
  static const char* const names[] = {"Unknown", "Standard", "NEC98"};
  return kind < std::size(names) ? names[kind] : names[0];
}

std::optional<DriverVersion> GetDriverVersion(const std::string& path, HANDLE handle) {
  return On(path, handle).Version();
}

std::uint8_t GetBiosDriveType(const std::string& path, HANDLE handle) {
  return On(path, handle).BiosDriveType();
}

unsigned GetControllerKind(const std::string& path, HANDLE handle) {
  return On(path, handle).ControllerKind();
}

bool SetFormatDeduction(const std::string& path, bool value, HANDLE handle) {
  return On(path, handle).SetFormatDeduction(value);
}

bool SetCustomFormatMode(const std::string& path, bool value, HANDLE handle) {
  return On(path, handle).SetCustomFormatMode(value);
}

// The tag goes out with a begin only, which is why the inline EndExtendedAccess can pass 0 for it.
bool SetExtendedAccess(const std::string& path, bool begin, HANDLE handle, std::uint32_t clientTag) {
  const Client client = On(path, handle);
  return begin ? client.BeginExtendedAccess(clientTag) : client.EndExtendedAccess();
}

bool SelectFormat(const std::string& path, std::uint32_t formatId, HANDLE handle) {
  return On(path, handle).SelectFormat(formatId);
}

bool ReleaseFormat(const std::string& path, HANDLE handle) {
  return On(path, handle).ReleaseFormat();
}

bool SetFormatTimeSwitch(const std::string& path, bool value, HANDLE handle) {
  return On(path, handle).SetFormatTimeSwitch(value);
}

bool SetFormatTimeSwitchByte(const std::string& path, std::uint8_t value, HANDLE handle) {
  return On(path, handle).SetFormatTimeSwitchByte(value);
}

bool SetStepRate(const std::string& path, std::uint8_t value, HANDLE handle) {
  return On(path, handle).SetStepRate(value);
}

bool RestoreStepRate(const std::string& path, HANDLE handle) {
  return On(path, handle).RestoreStepRate();
}

bool EmptyTrackReset(const std::string& path, HANDLE handle) {
  return On(path, handle).EmptyTrackReset();
}

bool ReadSectorIds(const std::string& path, std::uint8_t cylinder, std::uint8_t head,
                   SectorId* ids, DWORD& room, HANDLE handle) {
  // The client gives back at most `room` IDs, so the copy below stays inside `ids` as long as the
  // caller's array has space for the `room` it asked for.
  const std::optional<std::vector<SectorId>> found =
      On(path, handle).ReadSectorIds(cylinder, head, room);
  // With `room` at 0 a caller that loops over the IDs touches none; `ids` itself is left as it
  // was.
  if (!found) {
    room = 0;
    return false;
  }
  std::copy(found->begin(), found->end(), ids);
  room = static_cast<DWORD>(found->size());
  return true;
}

bool GetMediaConstants(const std::string& path, MediaConstants& record, HANDLE handle) {
  const std::optional<MediaConstants> found = On(path, handle).GetMediaConstants();
  // After a failure the caller's record keeps the values it came with.
  if (found) record = *found;
  return found.has_value();
}

bool SetMediaConstants(const std::string& path, const MediaConstants& record, HANDLE handle) {
  return On(path, handle).SetMediaConstants(record);
}

void SystemErrorText(char* buffer, std::size_t size) {
  if (size == 0 || buffer == nullptr) return;
  auto& io = Io();
  // Read first, because FormatMessageA may replace the error.
  const DWORD error = io.GetLastError();
  std::vector<char> text(4096, '\0');
  DWORD length = io.FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                                   error, kUserDefaultLanguage, text.data(), static_cast<DWORD>(text.size()));
  // A call that fails returns 0, which leaves an empty text; the cap keeps the terminator inside
  // the 4096 bytes.
  if (length >= text.size()) length = static_cast<DWORD>(text.size() - 1);
  text[length] = '\0';
  std::size_t n = std::strlen(text.data());
  while (n > 0 && (text[n - 1] == '\n' || text[n - 1] == '\r')) text[--n] = '\0';

  static constexpr char kTooLong[] = "<Error message too long>";
  const char* chosen = text.data();
  // `n` leaves out the terminator, so 255 characters fit a buffer of 256 and 256 do not. The
  // replacement text is 24 characters long and needs a buffer of 25 or more; sizes 2 to 24 get
  // "?", and size 1 gets only the terminator.
  if (n >= size) {
    if (sizeof kTooLong - 1 < size)
      chosen = kTooLong;
    else if (size >= 2)
      chosen = "?";
    else
      chosen = "";
  }
  std::memcpy(buffer, chosen, std::strlen(chosen) + 1);
}

// `size` counts the terminator too, so the string has at most `size` - 1 characters.
std::string SystemErrorString(std::size_t size) {
  if (size == 0) return {};
  std::vector<char> buffer(size, '\0');
  SystemErrorText(buffer.data(), buffer.size());
  return buffer.data();
}

}  // namespace sx::driver
