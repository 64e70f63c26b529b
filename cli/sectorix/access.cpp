// The drives and files a command checks before it starts.
#include "cli/sectorix/access.h"

#include <filesystem>
#include <system_error>

#include "cli/sectorix/command.h"
#include "driver/client.h"
#include "driver/session.h"
#include "formats/catalog.h"
#include "platform/device_io.h"
#include "platform/device_path.h"
#include "platform/file_names.h"

namespace sx::cli {
namespace {

namespace fs = std::filesystem;

// The drives FormatGeometry asks, in this order: when both offer a format, the geometry from A is
// used.
constexpr char kDriveLetters[] = {'A', 'B'};

// The system's words for the last error of the platform layer.
std::string Reason() { return driver::SystemErrorString(); }

}  // namespace

// False also when the drive cannot be opened, so false does not mean that a disk is there.
bool DriveIsEmpty(const std::string& devicePath) {
  driver::Client drive(devicePath);
  if (!drive.Open(driver::OpenMode::ReadShared)) return false;
  // The error counts only after CheckVerify has failed, and is read before another call on the
  // drive can replace it.
  return !drive.CheckVerify() && drive.LastError() == ERROR_NOT_READY;
}

std::optional<DISK_GEOMETRY> DriveGeometry(const std::string& devicePath, std::uint32_t id) {
  // A geometry's MediaType holds the format identifier, so the first entry with that value is the
  // answer.
  for (const DISK_GEOMETRY& g : formats::QueryDriveFormats(devicePath, kClientTag))
    if (static_cast<std::uint32_t>(g.MediaType) == id) return g;
  return std::nullopt;
}

std::optional<DISK_GEOMETRY> FormatGeometry(std::uint32_t id,
                                            const std::optional<DISK_GEOMETRY>& given) {
  if (given) {
    DISK_GEOMETRY g = *given;
    // The given shape is kept, but its media type is replaced by the identifier, which later
    // lookups by MediaType go by.
    g.MediaType = static_cast<MEDIA_TYPE>(id);
    return g;
  }
  for (const char letter : kDriveLetters)
    if (auto g = DriveGeometry(platform::DevicePath(letter), id)) return g;
  return formats::CatalogGeometry(id);
}

std::optional<DISK_GEOMETRY> DetectOnDrive(const std::string& devicePath, bool allowDeduction,
                                           bool slowStep) {
  driver::SessionOptions options;
  options.extendedAccessTag = kClientTag;
  options.allowDeduction = allowDeduction;
  options.slowStepRate = slowStep;
  const auto g = driver::DetectGeometry(devicePath, options);
  // A disk without tracks tells no format.
  if (!g || formats::TrackCount(*g) == 0) return std::nullopt;
  return g;
}

// Tries a real open for writing, so permissions and locks are tested by the system itself.
std::optional<std::string> CannotCreate(const std::string& path) {
  std::error_code ec;
  if (fs::is_directory(platform::FsPath(path), ec)) return "cannot create '" + path + "': it is a folder";
  auto& io = platform::Io();
  // Noted before the open, since afterwards the file exists either way. It picks the open mode and
  // later tells whether the file is ours to remove.
  const bool existed = fs::exists(platform::FsPath(path), ec);
  // Opening for writing without truncating tells what creating would.
  HANDLE h = io.CreateFileA(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ,
                            existed ? OPEN_EXISTING : CREATE_NEW, FILE_ATTRIBUTE_NORMAL);
  if (h == INVALID_HANDLE_VALUE || h == nullptr)
    return "cannot create '" + path + "': " + Reason();
  // Closed before the removal, because Windows does not delete a file held open without delete
  // sharing.
  io.CloseHandle(h);
  if (!existed) fs::remove(platform::FsPath(path), ec);
  return std::nullopt;
}

// Only opens and closes the file: its content is not looked at, so an empty file passes.
std::optional<std::string> CannotRead(const std::string& path) {
  std::error_code ec;
  if (fs::is_directory(platform::FsPath(path), ec)) return "cannot read '" + path + "': it is a folder";
  auto& io = platform::Io();
  // OPEN_EXISTING makes a missing file fail rather than be made.
  HANDLE h = io.CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL);
  if (h == INVALID_HANDLE_VALUE || h == nullptr) return "cannot read '" + path + "': " + Reason();
  io.CloseHandle(h);
  return std::nullopt;
}

}  // namespace sx::cli
