// sectorix-drive identify: what the driver reports for the disk in a drive,
// asked through the platform layer as a program would ask it.
#include <ostream>

#include "cli/drive/verbs.h"
#include "emulator/install.h"
#include "emulator/requests.h"
#include "platform/device_io.h"

namespace sx::cli::drive {

namespace {

constexpr std::uint32_t kClientTag = 0x53584452;  // "SXDR"

std::string ErrorText(DWORD error) {
  char text[256] = {};
  std::string s = "error " + std::to_string(error);
  if (platform::Io().FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                                    error, 0, text, sizeof text) > 0) {
    std::string t(text);
    while (!t.empty() && (t.back() == '\n' || t.back() == '\r')) t.pop_back();
    s += " (" + t + ")";
  }
  return s;
}

const char* EncodingText(std::uint32_t encoding) {
  if (encoding == static_cast<std::uint32_t>(Encoding::FM)) return "FM";
  if (encoding == static_cast<std::uint32_t>(Encoding::MFM)) return "MFM";
  return "GCR";
}

// The custom format's shape, as the media constants give it.
void ShowConstants(Context& c, HANDLE h) {
  platform::DeviceIo& io = platform::Io();
  std::uint8_t b[kMediaConstantsSize] = {};
  DWORD ret = 0;
  if (!io.DeviceIoControl(h, kIoctlGetMediaConstants, nullptr, 0, b, sizeof b, &ret)) return;
  const MediaConstants m = MediaConstants::Decode(b);
  c.out << "    size code " << unsigned{m.sizeCode} << ", rate code " << unsigned{m.dataRate}
        << ", " << EncodingText(m.encoding) << (m.cylinderShift ? ", double step" : "") << "\n";
}

// One geometry request, said as "<how>: <identifier>, <shape>" or its error.
void ShowGeometry(Context& c, char drive, HANDLE h, const char* how) {
  platform::DeviceIo& io = platform::Io();
  DISK_GEOMETRY g{};
  DWORD ret = 0;
  c.out << drive << ": " << how << ": ";
  if (!io.DeviceIoControl(h, IOCTL_DISK_GET_DRIVE_GEOMETRY, nullptr, 0, &g, sizeof g, &ret)) {
    c.out << ErrorText(io.GetLastError()) << "\n";
    return;
  }
  c.out << HexText(g.MediaType) << ", " << g.Cylinders.QuadPart << "/" << g.TracksPerCylinder
        << "/" << g.SectorsPerTrack << "x" << g.BytesPerSector << "\n";
  if (g.MediaType == kCustomFormat) ShowConstants(c, h);
}

// Within extended access, with format deduction as asked and put back after.
void ShowExtended(Context& c, char drive, HANDLE h, bool deduce) {
  platform::DeviceIo& io = platform::Io();
  DWORD ret = 0;
  if (!io.DeviceIoControl(h, kIoctlBeginExtendedAccess, &kClientTag, 4, nullptr, 0, &ret)) {
    c.out << drive << ": the driver is not installed\n";
    return;
  }
  std::uint8_t on = deduce ? 1 : 0, previous = 0;
  io.DeviceIoControl(h, kIoctlSetFormatDeduction, &on, 1, &previous, 1, &ret);
  ShowGeometry(c, drive, h, "in extended access");
  io.DeviceIoControl(h, kIoctlSetFormatDeduction, &previous, 1, &on, 1, &ret);
  io.DeviceIoControl(h, kIoctlEndExtendedAccess, nullptr, 0, nullptr, 0, &ret);
}

int Identify(Context& c) {
  auto p = c.Parse({}, {"deduce"});
  if (!p) return kExitUsage;
  auto drive = c.DriveArg(*p, 1);
  if (!drive) return kExitUsage;
  InstallEmulatedDrives();
  platform::DeviceIo& io = platform::Io();
  const std::string path = std::string("\\\\.\\") + *drive + ":";
  HANDLE h = io.CreateFileA(path.c_str(), 0, 0, OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN);
  if (h == INVALID_HANDLE_VALUE) return c.Fail(path + ": " + ErrorText(io.GetLastError()));
  ShowGeometry(c, *drive, h, "standard driver view");
  ShowExtended(c, *drive, h, p->Get("deduce").has_value());
  io.CloseHandle(h);
  return kExitOk;
}

}  // namespace

const Verb kIdentify{
    "identify",
    "  identify A: [--deduce]              what the driver reports for the disk in the drive\n"
    "                                      (with --deduce: a uniform disk of no known format too)\n",
    Identify};

}  // namespace sx::cli::drive
