#include "driver/requests.h"

#include <cstring>
#include <vector>

#include "platform/device_io.h"

namespace sx::driver {
namespace {

using platform::Io;

// MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT): the user's default language.
constexpr DWORD kUserDefaultLanguage = 0x0400;

// The caller's handle, or a query handle opened for one request.
class RequestHandle {
 public:
  RequestHandle(const std::string& path, HANDLE given) : handle_(given) {
    if (!handle_) {
      // Not tested: a failed open makes the request itself fail.
      handle_ = Io().CreateFileA(path.c_str(), 0, 0, OPEN_EXISTING,
                                 FILE_FLAG_SEQUENTIAL_SCAN | FILE_ATTRIBUTE_NORMAL);
      owned_ = true;
    }
  }
  ~RequestHandle() {
    if (owned_ && handle_ != INVALID_HANDLE_VALUE && handle_ != nullptr) Io().CloseHandle(handle_);
  }
  RequestHandle(const RequestHandle&) = delete;
  RequestHandle& operator=(const RequestHandle&) = delete;

  bool Send(DWORD code, const void* in, DWORD inSize, void* out, DWORD outSize,
            DWORD* returned = nullptr) {
    DWORD dummy = 0;
    return Io().DeviceIoControl(handle_, code, in, inSize, out, outSize,
                                returned ? returned : &dummy) != FALSE;
  }

 private:
  HANDLE handle_;
  bool owned_ = false;
};

bool SendOnce(const std::string& path, HANDLE handle, DWORD code, const void* in = nullptr,
              DWORD inSize = 0, void* out = nullptr, DWORD outSize = 0) {
  RequestHandle h(path, handle);
  return h.Send(code, in, inSize, out, outSize);
}

bool Switch(const std::string& path, DWORD code, bool value, HANDLE handle) {
  std::uint8_t in = value ? 1 : 0;
  std::uint8_t previous = 0;
  if (!SendOnce(path, handle, code, &in, 1, &previous, 1)) return false;
  return previous != 0;
}

}  // namespace

MediaConstants DefaultMediaConstants() { return {}; }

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
  std::uint8_t reply[4] = {};
  if (!SendOnce(path, handle, kIoctlGetDriverVersion, nullptr, 0, reply, sizeof reply))
    return std::nullopt;
  return DriverVersion{static_cast<std::uint32_t>(reply[0]) |
                       static_cast<std::uint32_t>(reply[1]) << 8 |
                       static_cast<std::uint32_t>(reply[2]) << 16 |
                       static_cast<std::uint32_t>(reply[3]) << 24};
}

std::uint8_t GetBiosDriveType(const std::string& path, HANDLE handle) {
  std::uint8_t reply = 0;
  if (!SendOnce(path, handle, kIoctlGetBiosDriveType, nullptr, 0, &reply, 1)) return 0;
  return reply;
}

unsigned GetControllerKind(const std::string& path, HANDLE handle) {
  std::uint8_t reply = 0;
  if (!SendOnce(path, handle, kIoctlGetControllerKind, nullptr, 0, &reply, 1)) return 0;
  return static_cast<unsigned>(reply) + 1;
}

bool SetFormatDeduction(const std::string& path, bool value, HANDLE handle) {
  return Switch(path, kIoctlSetFormatDeduction, value, handle);
}

bool SetCustomFormatMode(const std::string& path, bool value, HANDLE handle) {
  return Switch(path, kIoctlSetCustomFormatMode, value, handle);
}

bool SetExtendedAccess(const std::string& path, bool begin, HANDLE handle, std::uint32_t clientTag) {
  if (!begin) return SendOnce(path, handle, kIoctlEndExtendedAccess);
  std::uint8_t tag[4] = {static_cast<std::uint8_t>(clientTag), static_cast<std::uint8_t>(clientTag >> 8),
                         static_cast<std::uint8_t>(clientTag >> 16),
                         static_cast<std::uint8_t>(clientTag >> 24)};
  return SendOnce(path, handle, kIoctlBeginExtendedAccess, tag, sizeof tag);
}

bool SelectFormat(const std::string& path, std::uint32_t formatId, HANDLE handle) {
  RequestHandle h(path, handle);
  std::uint8_t id[4] = {static_cast<std::uint8_t>(formatId), static_cast<std::uint8_t>(formatId >> 8),
                        static_cast<std::uint8_t>(formatId >> 16),
                        static_cast<std::uint8_t>(formatId >> 24)};
  // The driver expects the switch-over whatever became of the identifier.
  h.Send(kIoctlSelectFormat, id, sizeof id, nullptr, 0);
  return h.Send(kIoctlApplySelectedFormat, nullptr, 0, nullptr, 0);
}

bool ReleaseFormat(const std::string& path, HANDLE handle) {
  return SendOnce(path, handle, kIoctlReleaseFormat);
}

bool SetFormatTimeSwitch(const std::string& path, bool value, HANDLE handle) {
  return SetFormatTimeSwitchByte(path, value ? 1 : 0, handle);
}

bool SetFormatTimeSwitchByte(const std::string& path, std::uint8_t value, HANDLE handle) {
  std::uint8_t in = value;
  std::uint8_t reply = 1;  // stays 1 when the request fails
  SendOnce(path, handle, kIoctlSetFormatTimeSwitch, &in, 1, &reply, 1);
  return reply != 0;
}

bool SetStepRate(const std::string& path, std::uint8_t value, HANDLE handle) {
  return SendOnce(path, handle, kIoctlSetStepRate, &value, 1);
}

bool RestoreStepRate(const std::string& path, HANDLE handle) {
  return SendOnce(path, handle, kIoctlRestoreStepRate);
}

bool EmptyTrackReset(const std::string& path, HANDLE handle) {
  return SendOnce(path, handle, kIoctlEmptyTrackReset);
}

bool ReadSectorIds(const std::string& path, std::uint8_t cylinder, std::uint8_t head,
                   SectorId* ids, DWORD& room, HANDLE handle) {
  std::uint8_t in[2] = {cylinder, head};
  DWORD returned = 0;
  RequestHandle h(path, handle);
  if (!h.Send(kIoctlReadSectorIds, in, sizeof in, ids,
              static_cast<DWORD>(room * sizeof(SectorId)), &returned)) {
    room = 0;
    return false;
  }
  room = returned / static_cast<DWORD>(sizeof(SectorId));
  return true;
}

bool GetMediaConstants(const std::string& path, MediaConstants& record, HANDLE handle) {
  return SendOnce(path, handle, kIoctlGetMediaConstants, nullptr, 0, &record, sizeof record);
}

bool SetMediaConstants(const std::string& path, const MediaConstants& record, HANDLE handle) {
  return SendOnce(path, handle, kIoctlSetMediaConstants, &record, sizeof record);
}

void SystemErrorText(char* buffer, std::size_t size) {
  if (size == 0 || buffer == nullptr) return;
  auto& io = Io();
  const DWORD error = io.GetLastError();
  std::vector<char> text(4096, '\0');
  DWORD length = io.FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                                   error, kUserDefaultLanguage, text.data(), static_cast<DWORD>(text.size()));
  if (length >= text.size()) length = static_cast<DWORD>(text.size() - 1);
  text[length] = '\0';
  std::size_t n = std::strlen(text.data());
  while (n > 0 && (text[n - 1] == '\n' || text[n - 1] == '\r')) text[--n] = '\0';

  static constexpr char kTooLong[] = "<Error message too long>";
  const char* chosen = text.data();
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

std::string SystemErrorString(std::size_t size) {
  if (size == 0) return {};
  std::vector<char> buffer(size, '\0');
  SystemErrorText(buffer.data(), buffer.size());
  return buffer.data();
}

}  // namespace sx::driver
